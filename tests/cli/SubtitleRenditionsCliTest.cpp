// The text renditions of a master playlist, converted by tessaly-cli as a user
// runs it: kept where the container holds text, named where it does not.
#include "engine/tools/MediaTools.h"
#include "support/CliRun.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::WriteBytes;

namespace {

// Builds a small HLS stream with a text rendition, converts it with tessaly-cli and reads the
// result back with the encoder and the probe. The fixture writes the whole stream into a new
// temporary folder for each test, so a test may damage or delete segments without touching the
// others. Convert puts its output in a subfolder of the same place and replaces what an earlier
// call left there; CuesOf and SubtitleCodecs then inspect that file. Both go through RunTool,
// which blocks until the tool ends and returns its standard output followed by its errors.
QString RunTool(const QString& program, const QStringList& args, bool* ok)
{
  QProcess process;
  process.start(program, args);
  *ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

// The end time isn't kept, because the tests compare only where a cue starts and what it says.
struct Cue {
  int startMs;
  QString text;
};

// The subtitle cues of an output's first text stream, read back by the encoder.
std::vector<Cue> CuesOf(const QString& path)
{
  bool ok = false;
  // The stream is converted to WebVTT on standard output, whatever codec the container uses, so
  // one parser serves all formats. The flag isn't looked at: output without cues gives an empty
  // list, which the caller's size check reports.
  const QString vtt =
      RunTool(GetMediaTools().encoderPath,
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
               QStringLiteral("0:s:0"), QStringLiteral("-f"), QStringLiteral("webvtt"), QStringLiteral("-")},
              &ok);
  std::vector<Cue> cues;
  // The hours are optional, as WebVTT allows. Cue settings after the end time are skipped, and
  // only the first line of a cue's text is captured.
  static const QRegularExpression cue(
      QStringLiteral("(?:(\\d+):)?(\\d\\d):(\\d\\d)\\.(\\d{3}) --> [^\\n]*\\n([^\\n]+)"));
  for (auto it = cue.globalMatch(vtt); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Without hours the first capture is empty and converts to 0, so "00:01.800" gives ((0 * 60 +
    // 0) * 60 + 1) * 1000 + 800 = 1800.
    const int ms = ((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 1000 +
                   m.captured(4).toInt();
    cues.push_back({ms, m.captured(5)});
  }
  return cues;
}

// "mov_text,eng" for each text stream.
QString SubtitleCodecs(const QString& path)
{
  // A file without text streams gives an empty string, which the AVI test relies on.
  bool ok = false;
  return RunTool(GetMediaTools().probePath,
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("s"),
                  QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name:stream_tags=language"),
                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                 &ok)
      .trimmed();
}

// Six seconds of video and sound in three segments, and an English text
// rendition in three WebVTT segments as packagers write them: each mapped to
// the media's clock, the cue that spans a boundary repeated in both.
class SubtitleRenditions : public ::testing::Test {
 protected:
  // The steps depend on each other: the text segments need the start time of v0.ts, so the media
  // must be encoded and probed first. A failed assertion here keeps the test body from running.
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.isValid());
    bool ok = false;
    // At 25 frames a second, a keyframe interval of 50 puts a keyframe every 2 seconds. That
    // matches the segment length asked for, so the 6 seconds split evenly into v0.ts to v2.ts.
    const QString log = RunTool(GetMediaTools().encoderPath,
                                {QStringLiteral("-v"),
                                 QStringLiteral("error"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=160x120:rate=25:duration=6"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("sine=sample_rate=48000:duration=6"),
                                 QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"),
                                 QStringLiteral("-preset"),
                                 QStringLiteral("ultrafast"),
                                 QStringLiteral("-g"),
                                 QStringLiteral("50"),
                                 QStringLiteral("-pix_fmt"),
                                 QStringLiteral("yuv420p"),
                                 QStringLiteral("-c:a"),
                                 QStringLiteral("aac"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("hls"),
                                 QStringLiteral("-hls_time"),
                                 QStringLiteral("2"),
                                 QStringLiteral("-hls_playlist_type"),
                                 QStringLiteral("vod"),
                                 QStringLiteral("-hls_segment_filename"),
                                 m_folder.filePath(QStringLiteral("v%d.ts")),
                                 m_folder.filePath(QStringLiteral("video.m3u8"))},
                                &ok);
    ASSERT_TRUE(ok) << log.toStdString();
    // The clock value where the media starts: cue time 0 of every segment.
    const QString start = RunTool(GetMediaTools().probePath,
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("format=start_time"), QStringLiteral("-of"),
                                   QStringLiteral("csv=p=0"), m_folder.filePath(QStringLiteral("v0.ts"))},
                                  &ok);
    ASSERT_TRUE(ok);
    // MPEG-TS timestamps count 90000 ticks a second, so a start of 1.4 s would be written as
    // 126000. Mapping it to local time 0 lets the cues below use times counted from the start of
    // the picture.
    const QByteArray map =
        "X-TIMESTAMP-MAP=MPEGTS:" + QByteArray::number(qRound64(start.trimmed().toDouble() * 90000)) +
        ",LOCAL:00:00:00.000\n";
    // The first cue has a number and an hours field, the second has neither, so both spellings are
    // read. "Across" runs from 1.8 to 2.6 s, over the segment boundary at 2 s.
    WriteBytes(
        m_folder.filePath(QStringLiteral("s0.vtt")),
        "WEBVTT\n" + map + "\n1\n00:00:00.500 --> 00:00:01.500\nHello there\n\n00:01.800 --> 00:02.600\nAcross\n");
    // The same cue again with the same times, which must come out once. The NOTE block is a WebVTT
    // comment and must not turn into a cue.
    WriteBytes(m_folder.filePath(QStringLiteral("s1.vtt")),
               "WEBVTT\n" + map + "\nNOTE made by hand\n\n00:01.800 --> 00:02.600\nAcross\n");
    // CRLF line ends, except after the map line, and a position setting behind the end time,
    // neither of which may end up in the cue's text.
    WriteBytes(m_folder.filePath(QStringLiteral("s2.vtt")),
               "WEBVTT\r\n" + map + "\r\n00:00:04.500 --> 00:00:05.500 line:90%\r\nThird line\r\n");
    WriteBytes(
        m_folder.filePath(QStringLiteral("subs.m3u8")),
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:2.0,\ns0.vtt\n#EXTINF:2.0,\ns1.vtt\n"
        "#EXTINF:2.0,\ns2.vtt\n#EXT-X-ENDLIST\n");
    // The stream finds its text through the group name "subs", which has to be the same in both
    // tags. The language "en-GB" is expected back as "eng" in the outputs.
    WriteBytes(
        Master(),
        "#EXTM3U\n#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English\",LANGUAGE=\"en-GB\",DEFAULT=YES,"
        "URI=\"subs.m3u8\"\n#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,SUBTITLES=\"subs\"\nvideo.m3u8\n");
  }

  QString Master() const { return m_folder.filePath(QStringLiteral("master.m3u8")); }
  QString Out(const char* name) const { return m_folder.filePath(QStringLiteral("out/") + QLatin1String(name)); }

  // tessaly-cli convert; its standard output, with the exit code checked.
  QString Convert(const QStringList& options, int exitCode = 0) const
  {
    // Overwriting is asked for because several cases of one test write the same name, such as
    // master.mkv. The playlist goes last, after the options of the case.
    const tessaly::test::CliResult run = tessaly::test::RunCli(
        QStringList{QStringLiteral("convert"), QStringLiteral("--overwrite"), QStringLiteral("overwrite"),
                    QStringLiteral("--output"), m_folder.filePath(QStringLiteral("out"))} +
        options + QStringList{Master()});
    EXPECT_EQ(run.exitCode, exitCode) << run.out.toStdString() << run.err.toStdString();
    return run.out;
  }

  // Deleted with everything in it when the fixture is destroyed, outputs included.
  QTemporaryDir m_folder;
};

TEST_F(SubtitleRenditions, KeptInContainersThatHoldText)
{
  struct Case {
    QStringList options;
    const char* output;
    const char* codec;
    int shiftMs;  // a cut moves the cues with the picture
  } cases[] = {
      {{QStringLiteral("--format"), QStringLiteral("VF_mp4")}, "master.mp4", "mov_text,eng", 0},
      {{QStringLiteral("--format"), QStringLiteral("VF_mp4"), QStringLiteral("--no-copy")},
       "master.mp4",
       "mov_text,eng",
       0},
      {{QStringLiteral("--format"), QStringLiteral("VF_mkv")}, "master.mkv", "subrip,eng", 0},
      {{QStringLiteral("--format"), QStringLiteral("VF_mkv"), QStringLiteral("--cut"), QStringLiteral("1.6-")},
       "master.mkv",
       "subrip,eng",
       1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
    const QString out = Convert(c.options);
    EXPECT_FALSE(out.contains(QLatin1String("left out"))) << out.toStdString();
    // One exact string checks the codec, the language and that there is a single text stream,
    // since a second one would add a line.
    EXPECT_EQ(SubtitleCodecs(Out(c.output)), QLatin1String(c.codec));
    // mov_text fills the gaps between cues with empty ones: only cues with text count.
    std::vector<Cue> cues = CuesOf(Out(c.output));
    std::erase_if(cues, [](const Cue& cue) { return cue.text.trimmed().isEmpty(); });
    const std::vector<Cue> expected{
        {500, QStringLiteral("Hello there")}, {1800, QStringLiteral("Across")}, {4500, QStringLiteral("Third line")}};
    // The cut at 1.6 s drops "Hello there", which ends at 1.5 s, so two of the three cues are
    // left.
    ASSERT_EQ(cues.size(), expected.size() - (c.shiftMs > 0 ? 1 : 0));
    // Lines the remaining cues up with the tail of the expected list: after the cut, index 0 is
    // compared with "Across".
    const size_t skipped = expected.size() - cues.size();
    for (size_t i = 0; i < cues.size(); ++i) {
      EXPECT_EQ(cues[i].text, expected[i + skipped].text);
      // Within two frames: the media's own start is rounded to a frame.
      EXPECT_NEAR(cues[i].startMs, expected[i + skipped].startMs - c.shiftMs, 80) << cues[i].text.toStdString();
    }
  }
}

TEST_F(SubtitleRenditions, ContainersWithoutTextSayTheyAreLeftOut)
{
  // Leaving the text out is a notice and not a failure: Convert still expects exit code 0 here.
  const QString out = Convert({QStringLiteral("--format"), QStringLiteral("VF_avi")});
  EXPECT_TRUE(out.contains(QLatin1String("subtitles left out: AVI cannot hold text"))) << out.toStdString();
  EXPECT_EQ(SubtitleCodecs(Out("master.avi")), QString());
  // Sound alone: nothing to say about text.
  const QString mp3 = Convert({QStringLiteral("--format"), QStringLiteral("AF_mp3")});
  EXPECT_FALSE(mp3.contains(QLatin1String("left out"))) << mp3.toStdString();
}

TEST_F(SubtitleRenditions, ADamagedOrMissingTextSegmentFailsNamingIt)
{
  // The playlist still lists the segment and the file exists, but it holds an HTML error page, so
  // only a look at the content can tell that it is wrong.
  WriteBytes(m_folder.filePath(QStringLiteral("s1.vtt")), "<html><body>404 Not Found</body></html>\n");
  QString out = Convert({}, 1);
  EXPECT_TRUE(out.contains(QLatin1String("segment is damaged: s1.vtt (not WebVTT text)"))) << out.toStdString();
  // Now the file itself is gone, which has to be reported with a message different from that for
  // damage.
  ASSERT_TRUE(QFile::remove(m_folder.filePath(QStringLiteral("s1.vtt"))));
  out = Convert({}, 1);
  EXPECT_TRUE(out.contains(QLatin1String("segment missing: s1.vtt"))) << out.toStdString();
  // No conversion in this folder has succeeded, so a master.mp4 here could only be left over from
  // one of the two failed runs.
  EXPECT_FALSE(QFile::exists(Out("master.mp4")));
}

}  // namespace
