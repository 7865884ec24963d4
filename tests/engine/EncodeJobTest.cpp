/*
 * Pins down the command line that BuildEncoderArguments makes from a CEncodeJob, token by token
 * and in order. A job is a plain set of fields; Normalize settles format names and the concat
 * safety value, and the builder then returns two forms of the same command: display, one readable
 * string with quotes, and arguments, the list of separate tokens. The table tests begin with
 * BaseJob, change a few fields and compare both forms through ExpectTokens. Further tests cover
 * the full order, picture chains, raw text splitting, odd paths and several audio tracks.
 */
#include "media/EncodeJob.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Expected tokens are written as the display form shows them: a value in
// double quotes is one argument without the quotes.
void ExpectTokens(const CEncodeJob& job, const std::vector<const char*>& tokens, const char* label)
{
  // One token list yields both expectations: the display string keeps the quotes and the argument
  // list drops them. The token "main" with its quotes stays six characters in display and becomes
  // the four letters main in arguments.
  QStringList display;
  QStringList arguments;
  for (const char* token : tokens) {
    QString text = QString::fromUtf8(token);
    display.append(text);
    // The length check keeps a lone quote character from being taken as both the opening and the
    // closing quote.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
      text = text.mid(1, text.size() - 2);
    arguments.append(text);
  }
  const EncoderArguments built = BuildEncoderArguments(job);
  EXPECT_EQ(built.display, display.join(QLatin1Char(' '))) << label;
  EXPECT_EQ(built.arguments, arguments) << label;
}

CEncodeJob BaseJob()
{
  // The smallest useful job: one input and one output. It builds to -i, the input, the output and
  // -y, so whatever else appears in a test comes from the fields that test changes.
  CEncodeJob job;
  job.input1Path = QStringLiteral("/in/a.ts");
  job.outputPath = QStringLiteral("/out/o.mp4");
  return job;
}

// A row holds the change made to a base job and the full command expected from it, not just the
// added tokens, so a token in the wrong place fails too. The number in the label is the row's
// place in the argument order.
struct RowCase {
  const char* label;
  std::function<void(CEncodeJob&)> change;
  std::vector<const char*> tokens;
};

}  // namespace

TEST(EncodeJob, ResetRestoresEveryDefault)
{
  CEncodeJob job = BaseJob();
  // These values differ from the defaults, so a field that Reset skips will show.
  job.input1Safe = 0;
  job.videoStream = 3;
  job.audioStream = -2;
  job.subtitleStream = 1;
  job.volume = 0;
  job.hlsListSize = 5;
  job.rotate = 90;
  job.videoFlags = kJobStreamDisabled;
  job.Reset();
  EXPECT_TRUE(job.input1Path.isEmpty());
  EXPECT_TRUE(job.outputPath.isEmpty());
  EXPECT_EQ(job.input1Safe, 1);
  // -1 leaves the choice of stream to the encoder and writes no -map. It cannot be 0, which is a
  // real stream index, nor -2, which switches the stream type off.
  EXPECT_EQ(job.videoStream, -1);
  EXPECT_EQ(job.audioStream, -1);
  EXPECT_EQ(job.subtitleStream, -1);
  // 256 is the neutral volume, for which no -vol is written. 0 would mean mute and is written.
  EXPECT_EQ(job.volume, 256);
  // A list size of 0 is a real setting that reaches the command line, so unset has to be -1.
  EXPECT_EQ(job.hlsListSize, -1);
  EXPECT_EQ(job.rotate, 0);
  EXPECT_EQ(job.videoFlags, 0u);
}

TEST(EncodeJob, NormalizeContainerNamesAndConcatSafety)
{
  // File extensions are mapped to the encoder's container names, ignoring case: TS becomes mpegts.
  // Names without a mapping are put in lower case, as MP4 shows, and an empty name stays empty so
  // that no format is forced.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ts", "mpegts"}, {"TS", "mpegts"}, {"vtt", "webvtt"}, {"ec3", "eac3"},          {"m4s", "mp4"},
               {"m3u8", "hls"},  {"M3U8", "hls"},  {"MP4", "mp4"},    {"matroska", "matroska"}, {"", ""}};
  for (const Case& c : cases) {
    CEncodeJob job;
    job.outputFormat = QString::fromLatin1(c.in);
    EXPECT_EQ(job.Normalize(), 0);
    EXPECT_EQ(job.outputFormat, QString::fromLatin1(c.out)) << c.in;
  }
  CEncodeJob job;
  job.input1Format = QStringLiteral("concat");
  // FFmpeg's concat reader refuses absolute paths while its safe option is 1, so Normalize has to
  // turn it off for that format, whatever the job held before.
  job.input1Safe = 1;
  job.Normalize();
  EXPECT_EQ(job.input1Safe, 0);
  // The same job is used again to show that Normalize also restores 1 when the format is no longer
  // concat. A job can therefore change its format and be normalized again.
  job.input1Format = QStringLiteral("hls");
  job.Normalize();
  EXPECT_EQ(job.input1Safe, 1);
}

// One case per row of the argument table, each on a job that has only input 1
// and an output, so that the row's tokens show where they belong.
TEST(EncodeJob, EachRowAddsItsTokensInPlace)
{
  // Times are given in milliseconds and written as H:MM:SS.mmm, so 90500 becomes 0:01:30.500; a
  // seek of 50 is too short to be written. Pairs such as width and height need both halves, or
  // nothing is written. Rows 13, 29 and 43 are the raw extra texts, which have tests of their own
  // below.
  const RowCase cases[] = {
    {"base", [](CEncodeJob&) {}, {"-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"1 input format", [](CEncodeJob& j) { j.input1Format = QStringLiteral("hls"); },
     {"-f", "hls", "-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"2 safe", [](CEncodeJob& j) { j.input1Safe = 0; }, {"-safe", "0", "-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"3 seek", [](CEncodeJob& j) { j.input1Seek = 90500; },
     {"-ss", "0:01:30.500", "-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"3 seek below 100 ms", [](CEncodeJob& j) { j.input1Seek = 50; }, {"-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"3 seek of hours", [](CEncodeJob& j) { j.input1Seek = 36'000'001; },
     {"-ss", "10:00:00.001", "-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"4 input duration", [](CEncodeJob& j) { j.input1Duration = 59500; },
     {"-t", "0:00:59.500", "-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"1-4 need input 1",
     [](CEncodeJob& j) {
       // Format, safe, seek and duration describe the input that follows them. With no input 1
       // they have to vanish, or they would apply to whatever file comes next on the command line.
       j.input1Path.clear();
       j.input1Format = QStringLiteral("hls");
       j.input1Safe = 0;
       j.input1Seek = 5000;
       j.input1Duration = 5000;
     },
     {"\"/out/o.mp4\"", "-y"}},
    {"6 input 2", [](CEncodeJob& j) { j.input2Path = QStringLiteral("/in/b.m4a"); },
     {"-i", "\"/in/a.ts\"", "-i", "\"/in/b.m4a\"", "\"/out/o.mp4\"", "-y"}},
    {"7 input 3", [](CEncodeJob& j) { j.input3Path = QStringLiteral("/in/c.srt"); },
     {"-i", "\"/in/a.ts\"", "-i", "\"/in/c.srt\"", "\"/out/o.mp4\"", "-y"}},
    {"8 input 4", [](CEncodeJob& j) { j.input4Path = QStringLiteral("/tmp/palette.bmp"); },
     {"-i", "\"/in/a.ts\"", "-i", "\"/tmp/palette.bmp\"", "\"/out/o.mp4\"", "-y"}},
    {"9 no video skips 10-24",
     [](CEncodeJob& j) {
       // Each of these fields would write an option of its own, -q:v 0 for the quality flag
       // included, so a lone -vn shows that the whole video block is skipped.
       j.videoFlags = kJobStreamDisabled | kJobSameQuality;
       j.videoStream = 0;
       j.videoCodec = QStringLiteral("libx264");
       j.width = 640;
       j.height = 480;
       j.rotate = 90;
       j.videoFilter = QStringLiteral("fps=5");
     },
     {"-i", "\"/in/a.ts\"", "-vn", "\"/out/o.mp4\"", "-y"}},
    {"9 video stream -2", [](CEncodeJob& j) { j.videoStream = -2; }, {"-i", "\"/in/a.ts\"", "-vn", "\"/out/o.mp4\"", "-y"}},
    {"10 video map", [](CEncodeJob& j) { j.videoStream = 2; },
     {"-i", "\"/in/a.ts\"", "-map", "0:2", "\"/out/o.mp4\"", "-y"}},
    {"11 video codec", [](CEncodeJob& j) { j.videoCodec = QStringLiteral("libx264"); },
     {"-i", "\"/in/a.ts\"", "-codec:v", "libx264", "\"/out/o.mp4\"", "-y"}},
    {"12 video tag", [](CEncodeJob& j) { j.videoTag = QStringLiteral("xvid"); },
     {"-i", "\"/in/a.ts\"", "-tag:v", "xvid", "\"/out/o.mp4\"", "-y"}},
    {"14 pixel format", [](CEncodeJob& j) { j.pixelFormat = QStringLiteral("yuv420p"); },
     {"-i", "\"/in/a.ts\"", "-pix_fmt", "yuv420p", "\"/out/o.mp4\"", "-y"}},
    {"15 size", [](CEncodeJob& j) { j.width = 1280, j.height = 720; },
     {"-i", "\"/in/a.ts\"", "-s", "1280x720", "\"/out/o.mp4\"", "-y"}},
    {"15 half a size", [](CEncodeJob& j) { j.width = 1280; }, {"-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"16 aspect", [](CEncodeJob& j) { j.aspectNum = 16, j.aspectDen = 9; },
     {"-i", "\"/in/a.ts\"", "-aspect", "16:9", "\"/out/o.mp4\"", "-y"}},
    {"17 frame rate", [](CEncodeJob& j) { j.rateNum = 30000, j.rateDen = 1001; },
     {"-i", "\"/in/a.ts\"", "-r", "30000/1001", "\"/out/o.mp4\"", "-y"}},
    {"17 half a rate", [](CEncodeJob& j) { j.rateNum = 25; }, {"-i", "\"/in/a.ts\"", "\"/out/o.mp4\"", "-y"}},
    {"18 video bit rate", [](CEncodeJob& j) { j.videoBitRate = 2000000; },
     {"-i", "\"/in/a.ts\"", "-b:v", "2000000", "\"/out/o.mp4\"", "-y"}},
    {"19 video same quality", [](CEncodeJob& j) { j.videoFlags = kJobSameQuality; },
     {"-i", "\"/in/a.ts\"", "-q:v", "0", "\"/out/o.mp4\"", "-y"}},
    {"20 frames", [](CEncodeJob& j) { j.videoFrames = 1; },
     {"-i", "\"/in/a.ts\"", "-frames:v", "1", "\"/out/o.mp4\"", "-y"}},
    {"21 video profile", [](CEncodeJob& j) { j.videoProfile = QStringLiteral("main"); },
     {"-i", "\"/in/a.ts\"", "-profile:v", "\"main\"", "\"/out/o.mp4\"", "-y"}},
    {"22 video preset file", [](CEncodeJob& j) { j.videoPresetFile = QStringLiteral("libvpx-720p"); },
     {"-i", "\"/in/a.ts\"", "-pre:v", "\"libvpx-720p\"", "\"/out/o.mp4\"", "-y"}},
    {"23 picture chain",
     [](CEncodeJob& j) {
       // Picture changes are joined by commas into one filter, in the fixed order rotation, flips,
       // grayscale. They form a single argument.
       j.rotate = 90;
       j.flipHorizontal = 1;
       j.grayscale = 1;
     },
     {"-i", "\"/in/a.ts\"", "-filter:v", "\"transpose=1,hflip,hue=s=0\"", "\"/out/o.mp4\"", "-y"}},
    {"24 video filter after the picture chain",
     [](CEncodeJob& j) {
       // The free filter text gets a second -filter:v pair after the picture chain instead of
       // being joined to it. Its own comma stays inside the one argument.
       j.negate = 1;
       j.videoFilter = QStringLiteral("fps=5,scale=2:2");
     },
     {"-i", "\"/in/a.ts\"", "-filter:v", "\"negate\"", "-filter:v", "\"fps=5,scale=2:2\"", "\"/out/o.mp4\"", "-y"}},
    {"25 no audio skips 26-37",
     [](CEncodeJob& j) {
       // Volume 0 is set because it would write -vol 0 if the block were not skipped. -an alone
       // must remain.
       j.audioFlags = kJobStreamDisabled;
       j.audioStream = 1;
       j.audioCodec = QStringLiteral("aac");
       j.volume = 0;
     },
     {"-i", "\"/in/a.ts\"", "-an", "\"/out/o.mp4\"", "-y"}},
    {"25 audio stream -2", [](CEncodeJob& j) { j.audioStream = -2; }, {"-i", "\"/in/a.ts\"", "-an", "\"/out/o.mp4\"", "-y"}},
    {"26 audio map from input 1", [](CEncodeJob& j) { j.audioStream = 1; },
     {"-i", "\"/in/a.ts\"", "-map", "0:1", "\"/out/o.mp4\"", "-y"}},
    {"26 audio map from input 2",
     [](CEncodeJob& j) {
       // Once input 2 is present, audio is mapped from it and no longer from input 1. File numbers
       // in -map start at 0, so 1:1 is stream 1 of the second file.
       j.input2Path = QStringLiteral("/in/b.m4a");
       j.audioStream = 1;
     },
     {"-i", "\"/in/a.ts\"", "-i", "\"/in/b.m4a\"", "-map", "1:1", "\"/out/o.mp4\"", "-y"}},
    {"27 audio codec", [](CEncodeJob& j) { j.audioCodec = QStringLiteral("libmp3lame"); },
     {"-i", "\"/in/a.ts\"", "-codec:a", "libmp3lame", "\"/out/o.mp4\"", "-y"}},
    {"27 libfdk_aac becomes aac", [](CEncodeJob& j) { j.audioCodec = QStringLiteral("libfdk_aac"); },
     {"-i", "\"/in/a.ts\"", "-codec:a", "aac", "\"/out/o.mp4\"", "-y"}},
    {"28 audio tag", [](CEncodeJob& j) { j.audioTag = QStringLiteral("mp4a"); },
     {"-i", "\"/in/a.ts\"", "-tag:a", "mp4a", "\"/out/o.mp4\"", "-y"}},
    {"30 channels", [](CEncodeJob& j) { j.channels = 2; }, {"-i", "\"/in/a.ts\"", "-ac", "2", "\"/out/o.mp4\"", "-y"}},
    {"31 sample rate", [](CEncodeJob& j) { j.sampleRate = 44100; },
     {"-i", "\"/in/a.ts\"", "-ar", "44100", "\"/out/o.mp4\"", "-y"}},
    {"32 audio bit rate", [](CEncodeJob& j) { j.audioBitRate = 128000; },
     {"-i", "\"/in/a.ts\"", "-b:a", "128000", "\"/out/o.mp4\"", "-y"}},
    {"33 volume", [](CEncodeJob& j) { j.volume = 384; }, {"-i", "\"/in/a.ts\"", "-vol", "384", "\"/out/o.mp4\"", "-y"}},
    {"33 mute", [](CEncodeJob& j) { j.volume = 0; }, {"-i", "\"/in/a.ts\"", "-vol", "0", "\"/out/o.mp4\"", "-y"}},
    {"34 audio same quality", [](CEncodeJob& j) { j.audioFlags = kJobSameQuality; },
     {"-i", "\"/in/a.ts\"", "-q:a", "0", "\"/out/o.mp4\"", "-y"}},
    {"35 bitstream filter", [](CEncodeJob& j) { j.audioBitstreamFilter = QStringLiteral("aac_adtstoasc"); },
     {"-i", "\"/in/a.ts\"", "-bsf:a", "\"aac_adtstoasc\"", "\"/out/o.mp4\"", "-y"}},
    {"36 audio profile", [](CEncodeJob& j) { j.audioProfile = QStringLiteral("aac_low"); },
     {"-i", "\"/in/a.ts\"", "-profile:a", "\"aac_low\"", "\"/out/o.mp4\"", "-y"}},
    {"37 audio preset file", [](CEncodeJob& j) { j.audioPresetFile = QStringLiteral("voice"); },
     {"-i", "\"/in/a.ts\"", "-pre:a", "\"voice\"", "\"/out/o.mp4\"", "-y"}},
    {"38 no subtitles skips 39",
     [](CEncodeJob& j) {
       // Stream 0 would normally write a map, so its absence shows that -sn replaces the mapping.
       j.subtitleFlags = kJobStreamDisabled;
       j.subtitleStream = 0;
     },
     {"-i", "\"/in/a.ts\"", "-sn", "\"/out/o.mp4\"", "-y"}},
    {"38 subtitle stream -2", [](CEncodeJob& j) { j.subtitleStream = -2; },
     {"-i", "\"/in/a.ts\"", "-sn", "\"/out/o.mp4\"", "-y"}},
    {"39 subtitle map from input 1", [](CEncodeJob& j) { j.subtitleStream = 2; },
     {"-i", "\"/in/a.ts\"", "-map", "0:2", "\"/out/o.mp4\"", "-y"}},
    {"39 subtitle map from input 3 without input 2",
     [](CEncodeJob& j) {
       // The file number counts the inputs really written, not the field's number. Without input
       // 2, input 3 is the second file and gets 1:0.
       j.input3Path = QStringLiteral("/in/c.srt");
       j.subtitleStream = 0;
     },
     {"-i", "\"/in/a.ts\"", "-i", "\"/in/c.srt\"", "-map", "1:0", "\"/out/o.mp4\"", "-y"}},
    {"39 subtitle map from input 3 after input 2",
     [](CEncodeJob& j) {
       // With input 2 present, the same subtitle field moves on to file number 2. A fixed number
       // would pick the wrong file in one of these two rows.
       j.input2Path = QStringLiteral("/in/b.m4a");
       j.input3Path = QStringLiteral("/in/c.srt");
       j.subtitleStream = 0;
     },
     {"-i", "\"/in/a.ts\"", "-i", "\"/in/b.m4a\"", "-i", "\"/in/c.srt\"", "-map", "2:0", "\"/out/o.mp4\"", "-y"}},
    {"40 41 hls",
     [](CEncodeJob& j) {
       // The HLS options come before -f, and the output keeps its .mp4 name because the format
       // field decides the container. The %04d in the pattern must arrive unchanged, as the
       // encoder fills in the segment number.
       j.outputFormat = QStringLiteral("hls");
       j.hlsListSize = 0;
       j.hlsSegmentPattern = QStringLiteral("/out/o-%04d.ts");
     },
     {"-i", "\"/in/a.ts\"", "-hls_list_size", "0", "-hls_segment_filename", "\"/out/o-%04d.ts\"", "-f", "hls",
      "\"/out/o.mp4\"", "-y"}},
    {"40 41 need hls",
     [](CEncodeJob& j) {
       // The same two HLS fields are set, but the format is mp4. They must be left out, since
       // these options belong to the HLS writer.
       j.outputFormat = QStringLiteral("mp4");
       j.hlsListSize = 0;
       j.hlsSegmentPattern = QStringLiteral("/out/o-%04d.ts");
     },
     {"-i", "\"/in/a.ts\"", "-f", "mp4", "\"/out/o.mp4\"", "-y"}},
    {"40 list size unset", [](CEncodeJob& j) { j.outputFormat = QStringLiteral("hls"); },
     {"-i", "\"/in/a.ts\"", "-f", "hls", "\"/out/o.mp4\"", "-y"}},
    {"42 filter graph", [](CEncodeJob& j) { j.filterComplex = QStringLiteral("[x][1:v] paletteuse"); },
     {"-i", "\"/in/a.ts\"", "-filter_complex", "\"[x][1:v] paletteuse\"", "\"/out/o.mp4\"", "-y"}},
    {"44 output format", [](CEncodeJob& j) { j.outputFormat = QStringLiteral("mp4"); },
     {"-i", "\"/in/a.ts\"", "-f", "mp4", "\"/out/o.mp4\"", "-y"}},
    {"45 output codec", [](CEncodeJob& j) { j.outputCodec = QStringLiteral("copy"); },
     {"-i", "\"/in/a.ts\"", "-c", "copy", "\"/out/o.mp4\"", "-y"}},
    {"46 output duration", [](CEncodeJob& j) { j.outputDuration = 59500; },
     {"-i", "\"/in/a.ts\"", "-t", "0:00:59.500", "\"/out/o.mp4\"", "-y"}},
    {"47 strict", [](CEncodeJob& j) { j.strict = -2; }, {"-i", "\"/in/a.ts\"", "-strict", "-2", "\"/out/o.mp4\"", "-y"}},
    {"48 no output path", [](CEncodeJob& j) { j.outputPath.clear(); }, {"-i", "\"/in/a.ts\"", "-y"}},
    {"49 an empty job", [](CEncodeJob& j) { j = CEncodeJob(); }, {"-y"}},
  };
  for (const RowCase& c : cases) {
    // Every row starts from its own base job, and Normalize is not called, so the tokens show the
    // fields exactly as the row set them.
    CEncodeJob job = BaseJob();
    c.change(job);
    ExpectTokens(job, c.tokens, c.label);
  }
}

TEST(EncodeJob, EveryRowInOrder)
{
  // Fills nearly the whole job at once to fix the order of the rows against each other, which the
  // one-row cases cannot show. An option's place matters to FFmpeg, because it applies to the next
  // file named after it.
  CEncodeJob job = BaseJob();
  // input1Safe is not set here. Normalize derives it from this format, which puts -safe 0 into the
  // expected text.
  job.input1Format = QStringLiteral("concat");
  job.input1Seek = 1000;
  job.input1Duration = 2000;
  job.input2Path = QStringLiteral("/in/b.m4a");
  job.input3Path = QStringLiteral("/in/c.srt");
  // Input 4 gets its -i but no -map. It is there for a filter graph to refer to.
  job.input4Path = QStringLiteral("/in/d.png");
  job.videoStream = 0;
  job.videoCodec = QStringLiteral("libx264");
  job.videoTag = QStringLiteral("avc1");
  // The single quotes group the value. They stay in the display form and are removed from the
  // argument.
  job.videoExtraArgs = QStringLiteral("-x264opts 'keyint=25:min-keyint=5'");
  job.pixelFormat = QStringLiteral("yuv420p");
  job.width = 640;
  job.height = 360;
  job.aspectNum = 16;
  job.aspectDen = 9;
  job.rateNum = 25;
  job.rateDen = 1;
  job.videoBitRate = 1000000;
  job.videoFlags = kJobSameQuality;
  job.videoFrames = 10;
  job.videoProfile = QStringLiteral("main");
  job.videoPresetFile = QStringLiteral("fast");
  // Half a turn is written as two quarter turns, transpose=2,transpose=2, ahead of both flips.
  job.rotate = 180;
  job.flipVertical = 1;
  job.flipHorizontal = 1;
  job.videoFilter = QStringLiteral("fps=5");
  // Stream 0 of input 2, since that input is set, so the map reads 1:0. The subtitle stream below
  // reads 2:0 for the same reason.
  job.audioStream = 0;
  job.audioCodec = QStringLiteral("aac");
  job.audioTag = QStringLiteral("mp4a");
  job.audioExtraArgs = QStringLiteral("-cutoff 18000");
  job.channels = 2;
  job.sampleRate = 48000;
  job.audioBitRate = 128000;
  job.volume = 128;
  job.audioFlags = kJobSameQuality;
  job.audioBitstreamFilter = QStringLiteral("aac_adtstoasc");
  job.audioProfile = QStringLiteral("aac_low");
  job.audioPresetFile = QStringLiteral("voice");
  job.subtitleStream = 0;
  // Written as a file extension on purpose: Normalize makes it hls, the name expected after -f and
  // the one that lets the two HLS options through.
  job.outputFormat = QStringLiteral("m3u8");
  job.hlsListSize = 0;
  job.hlsSegmentPattern = QStringLiteral("/out/o-%04d.ts");
  job.filterComplex = QStringLiteral("[0:v]null");
  job.extraArgs = QStringLiteral("-movflags +faststart");
  job.outputCodec = QStringLiteral("copy");
  // This becomes a second -t, placed after the inputs. The one before the first -i limits what is
  // read, and this one limits what is written.
  job.outputDuration = 2000;
  job.strict = -2;
  // Must run before the arguments are built, because both the safe value and the container name in
  // the expected text come from it.
  job.Normalize();

  const EncoderArguments built = BuildEncoderArguments(job);
  EXPECT_EQ(built.display,
            QStringLiteral(
                "-f concat -safe 0 -ss 0:00:01.000 -t 0:00:02.000 -i \"/in/a.ts\" -i \"/in/b.m4a\" -i \"/in/c.srt\" "
                "-i \"/in/d.png\" -map 0:0 -codec:v libx264 -tag:v avc1 -x264opts 'keyint=25:min-keyint=5' "
                "-pix_fmt yuv420p -s 640x360 -aspect 16:9 -r 25/1 -b:v 1000000 -q:v 0 -frames:v 10 "
                "-profile:v \"main\" -pre:v \"fast\" -filter:v \"transpose=2,transpose=2,vflip,hflip\" "
                "-filter:v \"fps=5\" -map 1:0 -codec:a aac -tag:a mp4a -cutoff 18000 -ac 2 -ar 48000 -b:a 128000 "
                "-vol 128 -q:a 0 -bsf:a \"aac_adtstoasc\" -profile:a \"aac_low\" -pre:a \"voice\" -map 2:0 "
                "-hls_list_size 0 -hls_segment_filename \"/out/o-%04d.ts\" -filter_complex \"[0:v]null\" "
                "-movflags +faststart -f hls -c copy -t 0:00:02.000 -strict -2 \"/out/o.mp4\" -y"));
  // The same order as the display text, but the quotes around values are gone and raw texts are
  // split: -x264opts and its value are two entries. This list is written out instead of being
  // derived from the display text, so that an error in one form cannot hide in the other.
  const QStringList expected = {
      QStringLiteral("-f"),
      QStringLiteral("concat"),
      QStringLiteral("-safe"),
      QStringLiteral("0"),
      QStringLiteral("-ss"),
      QStringLiteral("0:00:01.000"),
      QStringLiteral("-t"),
      QStringLiteral("0:00:02.000"),
      QStringLiteral("-i"),
      QStringLiteral("/in/a.ts"),
      QStringLiteral("-i"),
      QStringLiteral("/in/b.m4a"),
      QStringLiteral("-i"),
      QStringLiteral("/in/c.srt"),
      QStringLiteral("-i"),
      QStringLiteral("/in/d.png"),
      QStringLiteral("-map"),
      QStringLiteral("0:0"),
      QStringLiteral("-codec:v"),
      QStringLiteral("libx264"),
      QStringLiteral("-tag:v"),
      QStringLiteral("avc1"),
      QStringLiteral("-x264opts"),
      QStringLiteral("keyint=25:min-keyint=5"),
      QStringLiteral("-pix_fmt"),
      QStringLiteral("yuv420p"),
      QStringLiteral("-s"),
      QStringLiteral("640x360"),
      QStringLiteral("-aspect"),
      QStringLiteral("16:9"),
      QStringLiteral("-r"),
      QStringLiteral("25/1"),
      QStringLiteral("-b:v"),
      QStringLiteral("1000000"),
      QStringLiteral("-q:v"),
      QStringLiteral("0"),
      QStringLiteral("-frames:v"),
      QStringLiteral("10"),
      QStringLiteral("-profile:v"),
      QStringLiteral("main"),
      QStringLiteral("-pre:v"),
      QStringLiteral("fast"),
      QStringLiteral("-filter:v"),
      QStringLiteral("transpose=2,transpose=2,vflip,hflip"),
      QStringLiteral("-filter:v"),
      QStringLiteral("fps=5"),
      QStringLiteral("-map"),
      QStringLiteral("1:0"),
      QStringLiteral("-codec:a"),
      QStringLiteral("aac"),
      QStringLiteral("-tag:a"),
      QStringLiteral("mp4a"),
      QStringLiteral("-cutoff"),
      QStringLiteral("18000"),
      QStringLiteral("-ac"),
      QStringLiteral("2"),
      QStringLiteral("-ar"),
      QStringLiteral("48000"),
      QStringLiteral("-b:a"),
      QStringLiteral("128000"),
      QStringLiteral("-vol"),
      QStringLiteral("128"),
      QStringLiteral("-q:a"),
      QStringLiteral("0"),
      QStringLiteral("-bsf:a"),
      QStringLiteral("aac_adtstoasc"),
      QStringLiteral("-profile:a"),
      QStringLiteral("aac_low"),
      QStringLiteral("-pre:a"),
      QStringLiteral("voice"),
      QStringLiteral("-map"),
      QStringLiteral("2:0"),
      QStringLiteral("-hls_list_size"),
      QStringLiteral("0"),
      QStringLiteral("-hls_segment_filename"),
      QStringLiteral("/out/o-%04d.ts"),
      QStringLiteral("-filter_complex"),
      QStringLiteral("[0:v]null"),
      QStringLiteral("-movflags"),
      QStringLiteral("+faststart"),
      QStringLiteral("-f"),
      QStringLiteral("hls"),
      QStringLiteral("-c"),
      QStringLiteral("copy"),
      QStringLiteral("-t"),
      QStringLiteral("0:00:02.000"),
      QStringLiteral("-strict"),
      QStringLiteral("-2"),
      QStringLiteral("/out/o.mp4"),
      QStringLiteral("-y"),
  };
  EXPECT_EQ(built.arguments, expected);
}

TEST(EncodeJob, PictureChains)
{
  // Rotation is accepted in degrees or in quarter turns, so 90 and 1 give the same chain, and
  // another angle such as 45 is ignored. In FFmpeg transpose=1 turns clockwise and transpose=2
  // counterclockwise, which is why 270 needs a single step. The rest follows in the order vflip,
  // hflip, grayscale, negate, as the row with everything set shows.
  struct Case {
    int rotate, flipV, flipH, gray, negate;
    const char* chain;  // empty: no -filter:v at all
  } cases[] = {
      {90, 0, 0, 0, 0, "transpose=1"},
      {1, 0, 0, 0, 0, "transpose=1"},
      {180, 0, 0, 0, 0, "transpose=2,transpose=2"},
      {2, 0, 0, 0, 0, "transpose=2,transpose=2"},
      {270, 0, 0, 0, 0, "transpose=2"},
      {3, 0, 0, 0, 0, "transpose=2"},
      {45, 0, 0, 0, 0, ""},
      {0, 1, 1, 0, 0, "vflip,hflip"},
      {90, 0, 1, 1, 0, "transpose=1,hflip,hue=s=0"},
      {270, 1, 1, 1, 1, "transpose=2,vflip,hflip,hue=s=0,negate"},
      {0, 0, 0, 0, 1, "negate"},
  };
  for (const Case& c : cases) {
    CEncodeJob job = BaseJob();
    job.rotate = c.rotate;
    job.flipVertical = c.flipV;
    job.flipHorizontal = c.flipH;
    job.grayscale = c.gray;
    job.negate = c.negate;
    const QString chain = QString::fromLatin1(c.chain);
    // With no picture change the option itself has to go, not just its value, as an empty filter
    // would still be an argument.
    const QString expected = chain.isEmpty()
                                 ? QStringLiteral("-i \"/in/a.ts\" \"/out/o.mp4\" -y")
                                 : QStringLiteral("-i \"/in/a.ts\" -filter:v \"%1\" \"/out/o.mp4\" -y").arg(chain);
    const EncoderArguments built = BuildEncoderArguments(job);
    EXPECT_EQ(built.display, expected) << c.chain;
    // Index 3 is the chain, after -i, the input and -filter:v. Without a chain the same index
    // holds -y, so the check is skipped.
    if (!chain.isEmpty()) {
      EXPECT_EQ(built.arguments.at(3), chain);
    }
  }
}

TEST(EncodeJob, RawTextsAreSplitIntoArguments)
{
  // The extra texts are free text in which quotes and backslashes group words much as in a shell,
  // though the result goes out as a list. The three fields use double quotes, single quotes and an
  // escaped blank in turn.
  CEncodeJob job = BaseJob();
  // The blanks at both ends must not produce empty arguments, while those around the colon are
  // inside quotes and must survive.
  job.videoExtraArgs = QStringLiteral("  -x264-params \"keyint=25 : bframes=0\"  ");
  job.audioExtraArgs = QStringLiteral("-metadata:s:a:0 'title=Main mix'");
  job.extraArgs = QStringLiteral("-metadata title=a\\ b");
  const EncoderArguments built = BuildEncoderArguments(job);
  // Shown as given (without outer blanks), passed as separate arguments.
  EXPECT_EQ(built.display, QStringLiteral("-i \"/in/a.ts\" -x264-params \"keyint=25 : bframes=0\" "
                                          "-metadata:s:a:0 'title=Main mix' -metadata title=a\\ b \"/out/o.mp4\" -y"));
  EXPECT_EQ(built.arguments,
            (QStringList{QStringLiteral("-i"), QStringLiteral("/in/a.ts"), QStringLiteral("-x264-params"),
                         QStringLiteral("keyint=25 : bframes=0"), QStringLiteral("-metadata:s:a:0"),
                         QStringLiteral("title=Main mix"), QStringLiteral("-metadata"), QStringLiteral("title=a b"),
                         QStringLiteral("/out/o.mp4"), QStringLiteral("-y")}));
}

TEST(EncodeJob, PathsWithBlanksAndQuotesStayOneArgument)
{
  // Paths are put into the list whole and are not split like the raw texts, so blanks, brackets
  // and quotes in a file name do no harm there.
  CEncodeJob job;
  job.input1Path = QStringLiteral("/in/my \"best\" film.m3u8");
  job.outputPath = QStringLiteral("/out/[converting] my film.mp4");
  const EncoderArguments built = BuildEncoderArguments(job);
  EXPECT_EQ(built.arguments, (QStringList{QStringLiteral("-i"), job.input1Path, job.outputPath, QStringLiteral("-y")}));
  // Quotes inside a path are not escaped in the display form, so that string is for reading.
  // Splitting it again would break this path apart; a process has to be started from the argument
  // list.
  EXPECT_EQ(built.display, QStringLiteral("-i \"/in/my \"best\" film.m3u8\" \"/out/[converting] my film.mp4\" -y"));
}

TEST(EncodeJob, SeveralAudioTracksEachGetTheirOwnOptions)
{
  // With more than one audio track, options carry the index of the track in the output, as in
  // -codec:a:1. A job with an empty moreAudioTracks writes plain -codec:a instead, as the table
  // above expects.
  CEncodeJob job = BaseJob();
  job.videoStream = 0;
  job.videoCodec = QStringLiteral("copy");
  // The first track comes from the job's own audio fields and gets index 0. The entries of
  // moreAudioTracks follow it.
  job.audioStream = 1;
  job.audioCodec = QStringLiteral("copy");
  job.audioCopied = true;
  job.volume = 128;
  job.audioExtraArgs = QStringLiteral("-aac_coder fast");
  EncodeAudioTrack encoded;
  encoded.stream = 2;
  // The codec rename to aac has to work for additional tracks too, not just for the job's own
  // codec field.
  encoded.codec = QStringLiteral("libfdk_aac");
  encoded.channels = 6;
  encoded.sampleRate = 48000;
  encoded.bitRate = 384000;
  encoded.flags = kJobSameQuality;
  encoded.profile = QStringLiteral("aac_low");
  EncodeAudioTrack copied;
  // The number after -codec:a counts output tracks and is not the input stream: stream 4 is the
  // third track kept, so it gets 0:4 in its map and index 2 in its options.
  copied.stream = 4;
  copied.codec = QStringLiteral("copy");
  copied.copied = true;
  copied.bitstreamFilter = QStringLiteral("aac_adtstoasc");
  // The order in this list sets the indexes, 1 for the encoded track and 2 for the copied one.
  // Swapping them would change the options of both.
  job.moreAudioTracks = {encoded, copied};
  // Options of the first track name it; the raw text and the volume stay for every audio stream.
  ExpectTokens(job,
               {"-i",
                "\"/in/a.ts\"",
                "-map",
                "0:0",
                "-codec:v",
                "copy",
                "-map",
                "0:1",
                "-codec:a:0",
                "copy",
                "-aac_coder",
                "fast",
                "-vol",
                "128",
                "-map",
                "0:2",
                "-codec:a:1",
                "aac",
                "-ac:a:1",
                "6",
                "-ar:a:1",
                "48000",
                "-b:a:1",
                "384000",
                "-q:a:1",
                "0",
                "-profile:a:1",
                "\"aac_low\"",
                "-map",
                "0:4",
                "-codec:a:2",
                "copy",
                "-bsf:a:2",
                "\"aac_adtstoasc\"",
                "\"/out/o.mp4\"",
                "-y"},
               "three tracks");
  // One track from the job itself plus two from the list.
  EXPECT_EQ(job.AudioTracksKept(), 3);
  EXPECT_TRUE(job.AnyStreamCopied());
  // Switching audio off outranks the track list: the count drops to 0 although moreAudioTracks
  // still holds its two entries.
  job.audioFlags |= kJobStreamDisabled;
  EXPECT_EQ(job.AudioTracksKept(), 0);
}
