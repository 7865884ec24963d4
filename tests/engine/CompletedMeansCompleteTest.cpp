// A task says "Completed" only when its output holds what was asked for.
#include "RunnerFixture.h"
#include "engine/process/MediaProbe.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace tessaly::test;

namespace {

// The output is probed again after the run, so the handling the task reports is held against the
// streams really written. The first track must be the stereo AAC one in all three formats, which
// rules out a copy decision made on one stream and carried out on another.
TEST_F(RunnerTest, TheStreamCopiedIsTheStreamJudged)
{
  // Stereo AAC first, 5.1 AC3 second: left alone, the encoder would take the 5.1 one.
  struct Case {
    const char* format;
    const char* extension;
    size_t tracks;  // MP4 keeps both, each judged on its own
    int handling;
    // The status detail of a completed run: it names the track that was left out, and is empty
    // where both were kept.
    const char* note;
  } cases[] = {
      {"AF_m4a", ".m4a", 1, CConvertTask::kStreamCopied, "1 of 2 audio tracks kept"},
      {"AF_aac", ".aac", 1, CConvertTask::kStreamCopied, "1 of 2 audio tracks kept"},
      {"VF_mp4", ".mp4", 2, CConvertTask::kStreamCopiedAndEncoded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto task = ConvertTask(FixturePath(QStringLiteral("two_audio.ts")), c.format);
    task->options.streamCopy = true;
    ASSERT_EQ(Run(*task), RunOutcome::Completed)
        << task->GetStatus().detail.toStdString() << task->EncoderErrorTail().toStdString();
    EXPECT_TRUE(task->OutputPath().endsWith(QString::fromLatin1(c.extension)));
    EXPECT_EQ(task->audioHandling.load(), c.handling);
    EXPECT_EQ(task->GetStatus().detail, QString::fromLatin1(c.note));
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
    ASSERT_EQ(output.audioStreams.size(), c.tracks);
    EXPECT_EQ(output.audioStreams[0]->codecName, QStringLiteral("aac"));
    EXPECT_EQ(output.audioStreams[0]->channels, 2);
    // In MP4 the 5.1 track comes second and keeps its six channels; a downmix to stereo would fail
    // here.
    if (c.tracks == 2) {
      EXPECT_EQ(output.audioStreams[1]->channels, 6);
    }
  }
}

// Only seg002 is spoiled, in the folder or in the list, while the other three segments stay good.
// The run must fail by naming that segment and leave no output, since a join of the remaining
// three would look like a success.
TEST_F(RunnerTest, SegmentsTheToolsWouldSkipFailLikeAMissingOne)
{
  struct Case {
    const char* what;
    // Gets the folder on disk and the playlist's bytes before they are written, so a case can
    // damage either one.
    std::function<void(const QString& folder, QByteArray& playlist)> spoil;
    const char* detail;
  } cases[] = {
      {"empty", [](const QString& folder, QByteArray&) { WriteBytes(folder + QStringLiteral("/seg002.ts"), {}); },
       "segment is empty: seg002.ts"},
      {"itself", [](const QString&, QByteArray& list) { list.replace("seg002.ts", "list.m3u8"); },
       "segment is the playlist itself: list.m3u8"},
      {"remote", [](const QString&, QByteArray& list) { list.replace("seg002.ts", "http://127.0.0.1:9/seg002.ts"); },
       "segment is a remote URL: http://127.0.0.1:9/seg002.ts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps one case's spoiled segment out of the next.
    QTemporaryDir folder;
    for (int i = 0; i < 4; ++i) {
      // The number is padded to three digits: 2 gives seg002.ts.
      const QString name = QStringLiteral("seg%1.ts").arg(i, 3, 10, QLatin1Char('0'));
      ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/") + name), folder.filePath(name)));
    }
    QByteArray list = ReadBytes(FixturePath(QStringLiteral("hls/playlist.m3u8")));
    // Must come after the copying, which would not replace a file that exists, and before the list
    // is written, or a change to its text would be lost.
    c.spoil(folder.path(), list);
    const QString playlist = folder.filePath(QStringLiteral("list.m3u8"));
    WriteBytes(playlist, list);
    auto task = std::make_unique<CConvertTask>();
    task->SetInput(playlist, nullptr);
    task->inputPath = playlist;
    task->options.outputFolder = out;
    task->options.formatKey = QStringLiteral("VF_mp4");
    EXPECT_EQ(Run(*task), RunOutcome::Failed);
    EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed"));
    EXPECT_EQ(task->GetStatus().detail, QString::fromLatin1(c.detail));
    EXPECT_TRUE(FolderEntries(out).isEmpty());
  }
}

// The two halves use different figures so that the detail tells where the length came from: 4.0 s
// is read from the file left behind, 2.0 s from the 2000000 microseconds reported.
TEST_F(RunnerTest, AnEncodedOutputThatFallsShortFailsAsTruncated)
{
  // The encoder ends well but leaves a 4 s file for a 300 s input.
  ScopedFakeEncoder fake("copy");
  ::setenv("FAKE_ENCODER_SOURCE", FixturePath(QStringLiteral("clip.mp4")).toLocal8Bit().constData(), 1);
  auto task = ConvertTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4");
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  ::unsetenv("FAKE_ENCODER_SOURCE");
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed to convert"));
  EXPECT_EQ(task->GetStatus().detail, QStringLiteral("the output is truncated: 4.0 s of 300.0 s"));
  EXPECT_TRUE(FolderEntries(out).isEmpty());

  // When the encoder's last progress block says how long the output is, that decides without a probe.
  ::setenv("FAKE_ENCODER_END_US", "2000000", 1);
  auto told = ConvertTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4");
  EXPECT_EQ(Run(*told), RunOutcome::Failed);
  ::unsetenv("FAKE_ENCODER_END_US");
  EXPECT_EQ(told->GetStatus().detail, QStringLiteral("the output is truncated: 2.0 s of 300.0 s"));
  EXPECT_TRUE(FolderEntries(out).isEmpty());
}

TEST_F(RunnerTest, AnEncodeAfterARefusedCopyStartsFromAnEmptyFile)
{
  // The copy leaves 1 000 000 bytes in the claimed file; the encode that
  // follows writes into it untruncated, so only an emptied file gives a whole output.
  ScopedFakeEncoder fake("copy-refused");
  const QString clip = FixturePath(QStringLiteral("clip.mp4"));
  ::setenv("FAKE_ENCODER_SOURCE", clip.toLocal8Bit().constData(), 1);
  auto task = ConvertTask(clip, "VF_mp4");
  task->options.streamCopy = true;
  EXPECT_EQ(Run(*task), RunOutcome::Completed) << task->GetStatus().detail.toStdString();
  ::unsetenv("FAKE_ENCODER_SOURCE");
  QFile source(clip);
  QFile output(task->OutputPath());
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(output.open(QIODevice::ReadOnly));
  // Guards the test itself: were the clip as long as the 1 000 000 bytes left by the copy, the
  // encode would cover them all and the comparison below would pass without the file having been
  // emptied.
  EXPECT_LT(source.size(), 1000000);
  EXPECT_TRUE(output.readAll() == source.readAll());
}

}  // namespace
