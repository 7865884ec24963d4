/*
 * Covers the way from a media file to a CMediaInfo. ProbeMedia has an external tool inspect the
 * file and remembers the result, while ProbeMediaUncached asks the tool every time; the report is
 * JSON that FillFromJson or FillFromReport reads into streams. Finalize then derives what the
 * report does not state outright, such as the lists per type and the media kind. The
 * MediaInfoReport tests feed hand-written JSON and need no tool. The MediaProbe tests use the
 * fixtures with the real tools or a fake one, and the last test looks at how the tools are found.
 */
#include "engine/process/MediaProbe.h"
#include "engine/tools/MediaTools.h"
#include "media/MediaInfo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>

namespace {

Json::Value ParseJson(const char* text)
{
  Json::Value root;
  Json::CharReaderBuilder builder;
  // newCharReader hands over ownership of the reader, so the smart pointer has to release it.
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  const std::string s(text);
  EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &root, &errors)) << errors;
  return root;
}

CMediaInfo Fill(const char* json)
{
  CMediaInfo info;
  EXPECT_EQ(info.FillFromJson(ParseJson(json)), 0);
  // Without this call the fields derived from the streams would not be filled in yet.
  info.Finalize();
  return info;
}

// Restores the real tools after a test swapped in a fake one.
class ToolsGuard {
 public:
  // Keeps a full copy of the settings. The destructor puts them back on every way out of a test,
  // including the early return of a failed ASSERT, so later tests do not run with the fake tool.
  ToolsGuard() : m_saved(GetMediaTools()) {}
  ~ToolsGuard() { SetMediaTools(m_saved); }

 private:
  MediaTools m_saved;
};

}  // namespace

TEST(MediaInfoReport, DurationFromFramesAndRates)
{
  const CMediaInfo info = Fill(R"({"format":{"format_name":"avi"},"streams":[
    {"index":0,"codec_type":"video","nb_frames":"250","avg_frame_rate":"25/1"}]})");
  // The report gives no duration, so it is worked out from the frames: 250 / 25 = 10 s, stored as
  // 10000000 microseconds.
  EXPECT_EQ(info.duration, 10000000);

  const CMediaInfo ntsc = Fill(R"({"format":{},"streams":[
    {"codec_type":"video","avg_frame_rate":"","r_frame_rate":"30000/1001"}]})");
  // The empty average rate is skipped and r_frame_rate is used. It stays a fraction, because
  // 30000/1001 has no exact decimal form.
  EXPECT_EQ(ntsc.streams[0]->frameRateNum, 30000);
  EXPECT_EQ(ntsc.streams[0]->frameRateDen, 1001);
  // A stream without an index gets -1, which cannot be mistaken for the first stream.
  EXPECT_EQ(ntsc.streams[0]->index, -1);
}

TEST(MediaInfoReport, TagsAndFlags)
{
  const CMediaInfo info = Fill(R"({"format":{"duration":"5.5","size":"1234","bit_rate":"64000","nb_streams":3},
    "streams":[
    {"index":0,"codec_type":"audio","tags":{"language":"und"},"is_avc":"TRUE","disposition":{"default":1},
     "sample_rate":"48000","channels":2,"time_base":"1/48000"},
    {"index":1,"codec_type":"audio","tags":{"language":"UND","DURATION":"00:01:23.033000000"}},
    {"index":2,"codec_type":"subtitle","tags":{"language":"fra"}}]})");
  ASSERT_EQ(info.streams.size(), 3u);
  // Seconds written as text become microseconds: 5.5 gives 5500000.
  EXPECT_EQ(info.duration, 5500000);
  EXPECT_EQ(info.size, 1234);
  EXPECT_EQ(info.bitRate, 64000);
  // The tag "und" means undetermined and is stored as no language at all, in either letter case.
  EXPECT_TRUE(info.streams[0]->language.isEmpty());
  // The text "TRUE" and the number 1 both count as set, and the two flags are combined in one bit
  // field.
  EXPECT_EQ(info.streams[0]->flags, kStreamIsAvc | kStreamDefault);
  EXPECT_EQ(info.streams[0]->sampleRate, 48000);
  EXPECT_EQ(info.streams[0]->timeBaseDen, 48000);
  EXPECT_TRUE(info.streams[1]->language.isEmpty());
  // A stream without a duration member takes it from its tag: 1 min 23.033 s is 83.033 s, or
  // 83033000 microseconds.
  EXPECT_EQ(info.streams[1]->duration, 83033000);
  EXPECT_EQ(info.streams[2]->language, QStringLiteral("fra"));
  // With no video stream the sound decides the kind, even though a subtitle stream is present.
  EXPECT_EQ(info.mediaKind, kMediaAudio);
  EXPECT_EQ(info.audioStreams.size(), 2u);
  // typePosition counts among streams of the same type, while position counts among all of them.
  EXPECT_EQ(info.streams[1]->typePosition, 1);
  EXPECT_EQ(info.streams[2]->position, 2);
}

TEST(MediaInfoReport, RejectsReportsWithoutFormatOrStreams)
{
  for (const char* json : {R"({"streams":[{"codec_type":"video"}]})", R"({"format":{},"streams":[]})",
                           R"({"format":{}})", R"({"format":null,"streams":[{}]})", R"([1,2])"}) {
    CMediaInfo info;
    EXPECT_EQ(info.FillFromJson(ParseJson(json)), -1) << json;
  }
}

// Members of an unexpected type read as absent; nothing throws.
TEST(MediaInfoReport, MembersOfAnotherTypeReadAsAbsent)
{
  // A format that is not an object makes the whole report unusable, hence -1. A bad member inside
  // a stream, or a stream that is only a number, is passed over and the report is still accepted.
  struct Case {
    const char* json;
    int result;
  } cases[] = {
      {R"({"format":"1.0","streams":[{"width":2}]})", -1},
      {R"({"format":[1],"streams":[{}]})", -1},
      {R"({"format":{"duration":[1]},"streams":[{"codec_type":"video","width":"x","height":1e300,
           "disposition":[],"tags":"t"}]})",
       0},
      {R"({"format":{},"streams":[7,{"codec_type":"audio","channels":-1e300}]})", 0},
      {"not json at all", -1},
  };
  for (const Case& c : cases) {
    CMediaInfo info;
    EXPECT_EQ(info.FillFromReport(QByteArray(c.json)), c.result) << c.json;
  }
  // Numbers beyond their type are clamped, never wrapped.
  CMediaInfo huge;
  ASSERT_EQ(huge.FillFromReport(R"({"format":{"duration":"8e300"},"streams":[{"codec_type":"video","height":1e300,
      "time_base":"1/99999999999","tags":{"DURATION":"999999999999999999:00:00.5"}}]})"),
            0);
  // Durations stop at 4 * 10^18. Two such values still add up to less than the int64_t limit of
  // about 9.2 * 10^18.
  EXPECT_EQ(huge.duration, int64_t{4000000000000000000});
  EXPECT_EQ(huge.streams.front()->duration, int64_t{4000000000000000000});
  // A time base that does not fit is dropped to 0 and not clamped, since a clamped denominator
  // would be a plausible but wrong rate.
  EXPECT_EQ(huge.streams.front()->timeBaseDen, 0);
  huge.Finalize();
  ASSERT_EQ(huge.videoStreams.size(), 1u);
  // Picture sizes, unlike the time base, are clamped to the largest int32_t.
  EXPECT_EQ(huge.videoStreams.front()->height, INT32_MAX);
}

TEST(MediaInfoReport, SubtypeByFormatName)
{
  struct Case {
    const char* format;
    int subtype;
  } cases[] = {{"png_pipe", kSubtypeStillImage}, {"image2", kSubtypeStillImage}, {"gif", kSubtypeAnimated},
               {"apng", kSubtypeAnimated},       {"tty", kSubtypeText},          {"mpegts", kSubtypeNone}};
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"format":{"format_name":")") + c.format +
                             R"(","nb_streams":1},"streams":[{"codec_type":"video"}]})";
    // The single video stream is the same in every row, so only the format name can change the
    // subtype.
    EXPECT_EQ(Fill(json.c_str()).mediaSubtype, c.subtype) << c.format;
  }
  // Two streams are never a picture.
  EXPECT_EQ(Fill(R"({"format":{"format_name":"gif"},"streams":[{"codec_type":"video"},{"codec_type":"audio"}]})")
                .mediaSubtype,
            kSubtypeNone);
}

TEST(MediaInfoReport, SelectionRules)
{
  CMediaInfo info = Fill(R"({"format":{},"streams":[{"codec_type":"video"},{"codec_type":"video"}]})");
  // With nothing selected the first stream of the type is used, and a type without streams gives
  // null.
  EXPECT_EQ(info.SelectedVideo(), info.videoStreams[0]);
  EXPECT_EQ(info.SelectedAudio(), nullptr);
  info.selectedVideo = 1;
  EXPECT_EQ(info.SelectedVideo(), info.videoStreams[1]);
  // -2 means that the user wants no stream of this type, so the first one must not step in.
  info.selectedVideo = -2;
  EXPECT_EQ(info.SelectedVideo(), nullptr);
  // Position 5 does not exist among two streams. Rebuilding the lists turns it back into -1, the
  // automatic choice, but leaves a deliberate -2 alone.
  info.selectedVideo = 5;
  info.BuildTypeLists();
  EXPECT_EQ(info.selectedVideo, -1);
  info.selectedVideo = -2;
  info.BuildTypeLists();
  EXPECT_EQ(info.selectedVideo, -2);

  // The type lists hold plain pointers into the streams that the object owns. A copy needs streams
  // of its own and lists that point to those; otherwise it would dangle once the original is gone.
  const CMediaInfo copy = info;
  ASSERT_EQ(copy.videoStreams.size(), 2u);
  EXPECT_NE(copy.videoStreams[0], info.videoStreams[0]);
  EXPECT_EQ(copy.videoStreams[0], copy.streams[0].get());
}

TEST(MediaProbe, RealFixtures)
{
  struct Case {
    // The counts are for video, audio and subtitle streams. A still picture or an animation is
    // also of the video kind, and only the subtype tells it apart.
    const char* file;
    int kind;
    int subtype;
    size_t video, audio, subtitle;
  } cases[] = {
      {"hls/playlist.m3u8", kMediaVideo, kSubtypeNone, 1, 1, 0},
      {"clip.mp4", kMediaVideo, kSubtypeNone, 1, 1, 0},
      {"audio.mp3", kMediaAudio, kSubtypeNone, 0, 1, 0},
      {"still.png", kMediaVideo, kSubtypeStillImage, 1, 0, 0},
      {"anim.gif", kMediaVideo, kSubtypeAnimated, 1, 0, 0},
      {"subtitled.mkv", kMediaVideo, kSubtypeNone, 1, 1, 1},
  };
  for (const Case& c : cases) {
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, tessaly::test::FixturePath(QString::fromLatin1(c.file)), nullptr), 0) << c.file;
    EXPECT_EQ(info.mediaKind, c.kind) << c.file;
    EXPECT_EQ(info.mediaSubtype, c.subtype) << c.file;
    EXPECT_EQ(info.videoStreams.size(), c.video) << c.file;
    EXPECT_EQ(info.audioStreams.size(), c.audio) << c.file;
    EXPECT_EQ(info.subtitleStreams.size(), c.subtitle) << c.file;
    EXPECT_GT(info.size, 0) << c.file;
  }
}

TEST(MediaProbe, PlaylistWithRelativeSegmentsFromAnotherFolder)
{
  // The probe must resolve segment names from the playlist's folder, whatever
  // the current folder is and however the path is given.
  const QString saved = QDir::currentPath();
  QDir::setCurrent(QDir::rootPath());
  CMediaInfo info;
  const int result = ProbeMedia(info, tessaly::test::FixturePath(QStringLiteral("hls/playlist.m3u8")), nullptr);
  // Restored before the first ASSERT, because a failed one leaves the test and would strand later
  // tests in the root folder.
  QDir::setCurrent(saved);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(info.formatName, QStringLiteral("hls"));
  // The length is about 4 s, give or take 0.1 s.
  EXPECT_NEAR(static_cast<double>(info.duration), 4000000.0, 100000.0);
  ASSERT_NE(info.SelectedVideo(), nullptr);
  EXPECT_EQ(info.SelectedVideo()->codecName, QStringLiteral("h264"));
  EXPECT_EQ(info.SelectedVideo()->width, 320);
}

TEST(MediaProbe, Failures)
{
  CMediaInfo info;
  EXPECT_EQ(ProbeMedia(info, tessaly::test::FixturePath(QStringLiteral("not_media.txt")), nullptr), -1);
  EXPECT_EQ(ProbeMedia(info, tessaly::test::FixturePath(QStringLiteral("not_media.mp4")), nullptr), -1);
  EXPECT_EQ(ProbeMedia(info, tessaly::test::FixturePath(QStringLiteral("missing.mp4")), nullptr), -1);
  // The same object went through three failures and still holds no streams.
  EXPECT_EQ(info.streams.size(), 0u);

  // A path with blanks, quotes and non-ASCII letters reaches the tool unchanged.
  QTemporaryDir dir;
  const QString odd = dir.filePath(QStringLiteral("it's a \"clip\" été.mp4"));
  ASSERT_TRUE(QFile::copy(tessaly::test::FixturePath(QStringLiteral("clip.mp4")), odd));
  EXPECT_EQ(ProbeMedia(info, odd, nullptr), 0);

  // The flag is set before the probe starts. The file itself can be probed, so the -1 comes from
  // the stop request, even if a result is already remembered.
  std::atomic<int> stop{2};
  EXPECT_EQ(ProbeMedia(info, tessaly::test::FixturePath(QStringLiteral("clip.mp4")), &stop), -1);
}

TEST(MediaProbe, ReportSizeLimit)
{
  ToolsGuard guard;
  MediaTools tools = GetMediaTools();
  tools.probePath = tessaly::test::TestToolPath(QStringLiteral("fake_probe"));
  SetMediaTools(tools);
  const QString input = tessaly::test::FixturePath(QStringLiteral("clip.mp4"));
  CMediaInfo info;

  ::setenv("FAKE_PROBE_BYTES", "4194304", 1);
  // 4194304 bytes is exactly 4 MiB and still accepted; one byte more is refused. The uncached call
  // is needed because the input never changes, so a remembered result would hide the later
  // failures.
  EXPECT_EQ(ProbeMediaUncached(info, input, nullptr), 0);
  ::setenv("FAKE_PROBE_BYTES", "4194305", 1);
  EXPECT_EQ(ProbeMediaUncached(info, input, nullptr), -1);
  ::unsetenv("FAKE_PROBE_BYTES");
  ::setenv("FAKE_PROBE_EXIT", "1", 1);
  EXPECT_EQ(ProbeMediaUncached(info, input, nullptr), -1);
  ::unsetenv("FAKE_PROBE_EXIT");

  // An empty tool path must give an error as well.
  tools.probePath.clear();
  SetMediaTools(tools);
  EXPECT_EQ(ProbeMediaUncached(info, input, nullptr), -1);
}

TEST(MediaProbe, AnUnchangedFileIsProbedOnce)
{
  ToolsGuard guard;
  MediaTools tools = GetMediaTools();
  tools.probePath = tessaly::test::TestToolPath(QStringLiteral("fake_probe"));
  SetMediaTools(tools);
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("a.mp4"));
  ASSERT_TRUE(QFile::copy(tessaly::test::FixturePath(QStringLiteral("clip.mp4")), input));

  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, input, nullptr), 0);
  // The tool would fail now; the earlier result stands, also under a new name.
  ::setenv("FAKE_PROBE_EXIT", "1", 1);
  EXPECT_EQ(ProbeMedia(info, input, nullptr), 0);
  const QString renamed = dir.filePath(QStringLiteral("b.mp4"));
  ASSERT_TRUE(QFile::rename(input, renamed));
  // The file is recognised by something other than its path, since the new name still finds the
  // earlier result.
  EXPECT_EQ(ProbeMedia(info, renamed, nullptr), 0);
  // The single stream comes from the fake tool's report; the real clip has one video and one audio
  // stream.
  EXPECT_EQ(info.streams.size(), 1u);
  // A written file is probed again.
  QFile file(renamed);
  ASSERT_TRUE(file.open(QIODevice::Append));
  // One more byte changes the file, and closing it flushes that byte to disk before the next
  // probe. The tool then runs again and, told to fail, gives -1.
  file.write("x");
  file.close();
  EXPECT_EQ(ProbeMedia(info, renamed, nullptr), -1);
  ::unsetenv("FAKE_PROBE_EXIT");
}

TEST(MediaTools, LibraryGeneration)
{
  // The major number decides and the padding blanks are skipped: 59 gives 5, 60 gives 6 and 57
  // gives 3. An unlisted number such as 61, or text without the library's name, gives 0.
  EXPECT_EQ(LibraryGenerationFromVersionText(QStringLiteral("libavcodec     59. 37.100 / 59. 37.100")), 5);
  EXPECT_EQ(LibraryGenerationFromVersionText(QStringLiteral("libavcodec     60.  3.100")), 6);
  EXPECT_EQ(LibraryGenerationFromVersionText(QStringLiteral("libavcodec 57.1")), 3);
  EXPECT_EQ(LibraryGenerationFromVersionText(QStringLiteral("libavcodec 61.1")), 0);
  EXPECT_EQ(LibraryGenerationFromVersionText(QStringLiteral("nothing")), 0);

  const MediaTools& tools = GetMediaTools();
  EXPECT_FALSE(tools.encoderPath.isEmpty());
  EXPECT_FALSE(tools.probePath.isEmpty());
  // Read from the installed encoder, whichever release it is.
  QProcess encoder;
  encoder.start(tools.encoderPath, {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
  ASSERT_TRUE(encoder.waitForFinished(30000));
  const QString version = QString::fromLocal8Bit(encoder.readAllStandardOutput());
  ASSERT_TRUE(version.contains(QStringLiteral("libavcodec"))) << version.toStdString();
  EXPECT_EQ(GetLibraryGeneration(), LibraryGenerationFromVersionText(version));

  // A Modules folder beside the program wins over PATH.
  QTemporaryDir app;
  QDir(app.path()).mkdir(QStringLiteral("Modules"));
  const QString bundled = app.filePath(QStringLiteral("Modules/MediaProbe"));
  ASSERT_TRUE(QFile::copy(tessaly::test::TestToolPath(QStringLiteral("fake_probe")), bundled));
  const MediaTools found = DiscoverMediaTools(app.path());
  EXPECT_EQ(found.probePath, bundled);
  // The Modules folder holds the probe alone, so the encoder is still found elsewhere: each tool
  // is looked up on its own.
  EXPECT_TRUE(found.encoderPath.endsWith(QStringLiteral("/ffmpeg")));
}
