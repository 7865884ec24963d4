// An input with several audio tracks, converted by tessaly-cli as a user runs it.
#include "engine/process/MediaProbe.h"
#include "engine/tools/MediaTools.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Appends args to the shared flags and waits for the encoder to end. Returns true only for a
// normal exit with code 0 within 120 seconds. On failure *error gets the encoder's standard error,
// which "-loglevel error" limits to error messages; on success it is left as it was, so print it
// only after a false return.
bool RunEncoder(const QStringList& args, QString* error)
{
  QProcess process;
  process.start(GetMediaTools().encoderPath, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                                         QStringLiteral("error"), QStringLiteral("-y")} +
                                                 args);
  // waitForFinished() is also false when the process could not start, so an encoder that cannot be
  // launched ends here too. The exit status comes before the exit code because the code means
  // nothing after a crash.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    *error = QString::fromLocal8Bit(process.readAllStandardError());
    return false;
  }
  return true;
}

// Three seconds of video with stereo AAC first and 5.1 AC-3 of another sound
// second: as one MPEG-TS file, and as an HLS playlist of its segments.
class AudioTracks : public ::testing::Test {
 protected:
  // Runs before each test, so each one gets newly built inputs. The playlist is cut from two.ts by
  // stream copy and must come second; both inputs then carry the same encoded tracks. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.isValid());
    QString error;
    // The three -map options fix the stream order: video, then the sine tone as audio 0 (AAC, 2
    // channels), then the noise as audio 1 (AC-3, 6 channels). The different channel counts are
    // how the tests tell the tracks apart. At 25 frames a second, "-g 25" puts a key frame at
    // least once a second, which the 1-second segments below rely on, since a stream copy can only
    // be split at key frames.
    ASSERT_TRUE(RunEncoder({QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("testsrc2=size=160x120:rate=25:duration=3"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            QStringLiteral("anoisesrc=duration=3:sample_rate=48000:amplitude=0.2"),
                            QStringLiteral("-map"),
                            QStringLiteral("0:v"),
                            QStringLiteral("-map"),
                            QStringLiteral("1:a"),
                            QStringLiteral("-map"),
                            QStringLiteral("2:a"),
                            QStringLiteral("-c:v"),
                            QStringLiteral("libx264"),
                            QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"),
                            QStringLiteral("-g"),
                            QStringLiteral("25"),
                            QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p"),
                            QStringLiteral("-c:a:0"),
                            QStringLiteral("aac"),
                            QStringLiteral("-ac:a:0"),
                            QStringLiteral("2"),
                            QStringLiteral("-b:a:0"),
                            QStringLiteral("64k"),
                            QStringLiteral("-c:a:1"),
                            QStringLiteral("ac3"),
                            QStringLiteral("-ac:a:1"),
                            QStringLiteral("6"),
                            QStringLiteral("-b:a:1"),
                            QStringLiteral("192k"),
                            TsPath()},
                           &error))
        << error.toStdString();
    // The folder has to exist before the encoder writes the segments and the list into it.
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("hls")));
    // "-map 0" takes all streams; by default the encoder would pick just one audio track, and the
    // playlist would lose the second. "-hls_list_size 0" keeps every segment in the list instead
    // of a window of the latest ones.
    ASSERT_TRUE(RunEncoder(
        {QStringLiteral("-i"), TsPath(), QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
         QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
         QStringLiteral("1"), QStringLiteral("-hls_list_size"), QStringLiteral("0"),
         QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
         m_folder.filePath(QStringLiteral("hls/s%d.ts")), PlaylistPath()},
        &error))
        << error.toStdString();
  }

  // The base names matter: outputs are named after the input, so this one gives "two" with the
  // format's extension and the playlist gives "list".
  QString TsPath() const { return m_folder.filePath(QStringLiteral("two.ts")); }
  QString PlaylistPath() const { return m_folder.filePath(QStringLiteral("hls/list.m3u8")); }
  QString Out() const { return m_folder.filePath(QStringLiteral("out")); }

  // tessaly-cli convert; its standard output, with the exit code checked.
  QString Convert(const QString& input, const char* format, int exitCode = 0) const
  {
    // All conversions of a test share the one Out() folder, and the overwrite mode settles any
    // name clash without a question.
    const tessaly::test::CliResult run = tessaly::test::RunCli(
        {QStringLiteral("convert"), QStringLiteral("--format"), QString::fromLatin1(format),
         QStringLiteral("--overwrite"), QStringLiteral("overwrite"), QStringLiteral("--output"), Out(), input});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The caller therefore goes on after a wrong exit code, and its own
    // checks run too.
    EXPECT_EQ(run.exitCode, exitCode) << run.out.toStdString() << run.err.toStdString();
    return run.out;
  }

  // Holds inputs and outputs alike and is deleted with the fixture, so nothing passes from one
  // test to the next.
  QTemporaryDir m_folder;
};

// Two inputs by three formats make six conversions. Each output is probed for its track count,
// order, codec and length, not judged by the printed text alone.
TEST_F(AudioTracks, ContainersThatHoldSeveralKeepEveryTrack)
{
  struct Case {
    const char* format;
    const char* extension;
    const char* secondCodec;  // what the 5.1 AC-3 track becomes
  } cases[] = {
      {"VF_mp4", ".mp4", "aac"},
      {"VF_mkv", ".mkv", "aac"},
      {"VF_ts", ".ts", "ac3"},
  };
  for (const bool playlist : {false, true}) {
    const QString input = playlist ? PlaylistPath() : TsPath();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.format) + (playlist ? " from the playlist" : " from MPEG-TS"));
      const QString printed = Convert(input, c.format);
      // completeBaseName() drops only the last suffix: hls/list.m3u8 converted to VF_mkv is looked
      // for at out/list.mkv.
      const QString output =
          Out() + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1String(c.extension);
      CMediaInfo info;
      ASSERT_EQ(ProbeMedia(info, output, nullptr), 0) << printed.toStdString();
      ASSERT_EQ(info.videoStreams.size(), 1u);
      // A fatal check, since the lines below index both tracks and would read past the end of a
      // shorter list.
      ASSERT_EQ(info.audioStreams.size(), 2u) << printed.toStdString();
      EXPECT_EQ(info.audioStreams[0]->channels, 2);
      EXPECT_EQ(info.audioStreams[1]->channels, 6);
      EXPECT_EQ(info.audioStreams[1]->codecName, QString::fromLatin1(c.secondCodec));
      // Each track lasts the whole clip (Matroska does not say per stream).
      EXPECT_GT(info.duration, 2'500'000);
      // Durations are in microseconds, so the limit is 2.5 of the 3 seconds: room for codec
      // padding and rounding, but a track that stops halfway fails. A stream without a duration of
      // its own is covered only by the check on the whole file.
      for (const CMediaStreamInfo* audio : info.audioStreams) {
        if (audio->duration > 0) {
          EXPECT_GT(audio->duration, 2'500'000) << audio->codecName.toStdString();
        }
      }
      // That note is for formats that drop tracks, as the last test shows; here nothing is
      // dropped, so it must not appear.
      EXPECT_FALSE(printed.contains(QStringLiteral("audio tracks kept"))) << printed.toStdString();
    }
  }
}

TEST_F(AudioTracks, TheCopyIsJudgedTrackByTrack)
{
  // The stereo AAC fits MP4 as it is; the AC-3 track is encoded to the preset's AAC.
  const QString printed = Convert(TsPath(), "VF_mp4");
  // One phrase covers both audio tracks: "copied and encoded" appears because one went each way. A
  // single decision for all the audio would name only one of the two.
  EXPECT_TRUE(printed.contains(QStringLiteral("(video copied, audio copied and encoded)"))) << printed.toStdString();
}

TEST_F(AudioTracks, FormatsThatHoldOneTrackSayWhatTheyLeftOut)
{
  struct Case {
    const char* format;
    const char* extension;
  } cases[] = {{"AF_mp3", ".mp3"}, {"AF_m4a", ".m4a"}, {"VF_flv", ".flv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Convert() expects exit code 0 here as well: leaving out a track the format cannot hold is a
    // completed run with a note, not a failure.
    const QString printed = Convert(TsPath(), c.format);
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, Out() + QStringLiteral("/two") + QLatin1String(c.extension), nullptr), 0);
    // The count is checked in the file itself, so the note "1 of 2" has to agree with what was
    // written.
    ASSERT_EQ(info.audioStreams.size(), 1u);
    EXPECT_EQ(info.audioStreams[0]->channels, 2);  // the first track
    EXPECT_TRUE(printed.contains(QStringLiteral("Completed: 1 of 2 audio tracks kept"))) << printed.toStdString();
  }
}

}  // namespace
