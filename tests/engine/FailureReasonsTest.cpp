// Every failure says what went wrong in words a user can act on.
#include "RunnerFixture.h"
#include "engine/container/SegmentFiles.h"
#include "engine/hls/PreparedPlaylist.h"
#include "engine/process/MediaProbe.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace tessaly::test;

namespace {

// The mode tells the fake encoder how to end. The test then checks both status fields: the text is
// the general headline, and the detail names the specific cause, here the number of the signal
// that ended the process.
TEST_F(RunnerTest, EncoderEndingsAreNamed)
{
  struct Case {
    const char* mode;
    const char* detail;
  } cases[] = {
      {"crash", "encoder was killed (signal 6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScopedFakeEncoder fake(c.mode);
    auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_mp4");
    EXPECT_EQ(Run(*task), RunOutcome::Failed);
    EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed to convert"));
    EXPECT_EQ(task->GetStatus().detail, QString::fromLatin1(c.detail));
    // A failed run must leave nothing behind. The listing includes hidden files, so a leftover
    // under a dotted name would show up too.
    EXPECT_TRUE(FolderEntries(out).isEmpty());
  }
}

TEST_F(RunnerTest, AFullDiskIsNamedAndNotRetriedAsAnEncode)
{
  // The cause is far above the last lines of the log; the failed run was a stream copy.
  ScopedFakeEncoder fake("nospace");
  // The fake encoder is told through the environment to log its runs here. The log must not lie
  // directly in the output folder, which has to list as empty at the end.
  const QString log = dir.filePath(QStringLiteral("encoder.log"));
  ::setenv("FAKE_ENCODER_LOG", QFile::encodeName(log).constData(), 1);
  auto task = ConvertTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mp4");
  task->options.streamCopy = true;
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  ::unsetenv("FAKE_ENCODER_LOG");
  EXPECT_EQ(task->GetStatus().detail, QStringLiteral("disk full: %1").arg(QDir::toNativeSeparators(out)));
  QFile runs(log);
  ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
  // Only lines that name the temporary output, marked by its [converting] prefix, count as
  // conversions. Other logged calls do not disturb the count.
  QByteArrayList conversions;
  for (const QByteArray& line : runs.readAll().split('\n')) {
    if (line.contains("[converting]"))
      conversions << line;
  }
  // A second attempt as an encode would add another line, so exactly one line shows that the full
  // disk ended the run at the first attempt.
  ASSERT_EQ(conversions.size(), 1) << conversions.join('\n').toStdString();
  // The leading tab ties the match to the start of an argument, so a path that merely contains the
  // word does not satisfy it.
  EXPECT_TRUE(conversions.first().contains("\tcopy")) << conversions.first().toStdString();
  EXPECT_TRUE(FolderEntries(out).isEmpty());
}

// Removes the destination while the encoder writes into it.
class FolderRemover final : public CountingObserver {
 public:
  explicit FolderRemover(const QString& folder) : m_folder(folder) {}
  void OnTaskProgress(CConvertTask& task) override
  {
    // The base class still gets the call, so its own bookkeeping stays correct.
    CountingObserver::OnTaskProgress(task);
    // Progress may be reported more than once. Removing a folder that is already gone does no
    // harm.
    QDir(m_folder).removeRecursively();
  }

 private:
  QString m_folder;
};

TEST_F(RunnerTest, ADestinationRemovedDuringTheRunIsNamed)
{
  ScopedFakeEncoder fake("success");
  auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_mp4");
  // Declared before the runner that receives its address, so it is destroyed after the runner.
  FolderRemover remover(out);
  CConvertRunner runner(*task, &remover, Environment(), nullptr);
  EXPECT_EQ(runner.Run(), RunOutcome::Failed);
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed to convert"));
  EXPECT_EQ(task->GetStatus().detail,
            QStringLiteral("the destination folder is gone: %1").arg(QDir::toNativeSeparators(out)));
}

TEST(AppendFiles, FailuresNameTheirCause)
{
  QTemporaryDir dir;
  const QString segment = dir.filePath(QStringLiteral("s1.ts"));
  QFile file(segment);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(64 * 1024, 'x'));
  file.close();
  // A folder with a segment's name: the path exists, yet it cannot be read as a file.
  QDir().mkpath(dir.filePath(QStringLiteral("s2.ts")));

  // Each case breaks one step. On Linux /dev/full can be opened but refuses writes for lack of
  // space, s2.ts is a folder, and the last output lies in a folder that was never created.
  struct Case {
    QStringList segments;
    QString output;
    QString failure;
  } cases[] = {
      {{segment}, QStringLiteral("/dev/full"), QStringLiteral("disk full")},
      {{segment, dir.filePath(QStringLiteral("s2.ts"))},
       dir.filePath(QStringLiteral("out.ts")),
       QStringLiteral("cannot read s2.ts")},
      {{segment}, dir.filePath(QStringLiteral("missing/out.ts")), QStringLiteral("cannot write out.ts")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.toStdString());
    QString failure;
    EXPECT_EQ(AppendFiles(c.segments, c.output, 64 * 1024, {}, nullptr, &failure), -1);
    // Only the start is compared, so the message may go on with further detail.
    EXPECT_TRUE(failure.startsWith(c.failure)) << failure.toStdString();
  }
}

}  // namespace

namespace {

TEST(MediaProbe, OnlyRegularFilesAreProbed)
{
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.ts"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  CMediaInfo info;
  EXPECT_EQ(ProbeMedia(info, fifo, nullptr), -1);  // returns instead of waiting for a writer
  EXPECT_EQ(info.failureDetail, QStringLiteral("not a regular file"));

  // Nor is a pipe taken as a segment of a playlist.
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/seg000.ts")), dir.filePath(QStringLiteral("a.ts"))));
  QFile list(dir.filePath(QStringLiteral("list.m3u8")));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The regular file a.ts comes first and the pipe second, so the check has to reach past the
  // first segment to find the fault.
  list.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\na.ts\n#EXTINF:1,\npipe.ts\n#EXT-X-ENDLIST\n");
  list.close();
  EXPECT_EQ(ProbeMedia(info, list.fileName(), nullptr), -1);
  EXPECT_EQ(info.failureDetail, QStringLiteral("segment is not a regular file: pipe.ts"));
}

}  // namespace

namespace {

TEST(PreparedPlaylist, ManyMissingSegmentsAndHugeNamesGiveAShortReason)
{
  QTemporaryDir dir;
  QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  // A name of ten million characters would swamp the message if it were quoted in full.
  const QByteArray huge(10 * 1024 * 1024, 'n');
  text += "#EXTINF:1,\n" + huge + ".ts\n";
  // These 100000 names and the huge one make the 100001 missing files expected below.
  for (int i = 0; i < 100000; ++i)
    text += "#EXTINF:1,\ns" + QByteArray::number(i) + ".ts\n";
  text += "#EXT-X-ENDLIST\n";
  QFile list(dir.filePath(QStringLiteral("list.m3u8")));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(text);
  list.close();
  CPreparedPlaylist prepared;
  EXPECT_EQ(prepared.Prepare(list.fileName()), -1);
  EXPECT_EQ(prepared.MissingFileCount(), 100001);
  // The reason quotes a shortened first name and closes with the totals, so its length depends
  // neither on the name nor on the number of missing files.
  EXPECT_LT(prepared.Error().size(), 300);
  EXPECT_TRUE(prepared.Error().startsWith(QStringLiteral("segment missing: nnn")))
      << prepared.Error().left(80).toStdString();
  EXPECT_TRUE(prepared.Error().endsWith(QStringLiteral("... (100001 of 100001 missing)")));
}

}  // namespace
