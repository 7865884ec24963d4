/*
 * Checks which streams of a source a conversion job takes over unchanged, and the encoder command
 * line that follows from it. The first tests build the job and the stream descriptions by hand and
 * call ApplyStreamCopy directly. The later ones probe a fixture playlist through a task and take
 * the job from a dry run, so that formats, presets and task options have their say as well. Where
 * a hand-made job is turned into text, it goes through ApplyStreamCopy, then Normalize, then
 * BuildEncoderArguments.
 */
#include "catalog/MediaFormatCatalog.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "media/StreamCopy.h"
#include "support/DryRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The cases that ask for a size or rate "equal to the source" repeat these numbers, so a change
// here must be made there too.
CMediaStreamInfo H264Source()
{
  CMediaStreamInfo video;
  video.type = kStreamVideo;
  video.codecName = QStringLiteral("h264");
  video.width = 1280;
  video.height = 720;
  video.frameRateNum = 25;
  video.frameRateDen = 1;
  return video;
}

// The "sample rate kept" case relies on 44100, and "channels changed" on more than one channel.
CMediaStreamInfo AacSource()
{
  CMediaStreamInfo audio;
  audio.type = kStreamAudio;
  audio.codecName = QStringLiteral("aac");
  audio.channels = 2;
  audio.sampleRate = 44100;
  return audio;
}

// What the default MP4 preset puts into a job.
CEncodeJob Mp4Job()
{
  CEncodeJob job;
  job.input1Path = QStringLiteral("/in/list.m3u8");
  job.outputPath = QStringLiteral("/out/[converting] list.mp4");
  job.outputFormat = QStringLiteral("mp4");
  job.videoCodec = QStringLiteral("libx264");
  job.videoFlags = kJobSameQuality;
  job.audioCodec = QStringLiteral("aac");
  job.audioFlags = kJobSameQuality;
  job.streamCopyAllowed = true;
  return job;
}

}  // namespace

// Size, rate, quality and encoder changes stop the copy of their own stream only. A cut, a
// rotation, a flip, a picture filter or a volume change stops both, even where it touches just one
// of them. Rates are compared as fractions: 50/2 equals the source's 25/1 and keeps the copy, 30/1
// does not.
TEST(StreamCopy, EachStreamIsDecidedOnItsOwn)
{
  const CMediaStreamInfo video = H264Source();
  const CMediaStreamInfo audio = AacSource();
  CMediaStreamInfo mp3 = AacSource();
  mp3.codecName = QStringLiteral("mp3");

  // One row is one edit of the MP4 job and the copy decision expected for each stream.
  struct Case {
    const char* name;
    std::function<void(CEncodeJob&)> change;
    // Points at one of the locals above; null stands for a source without audio, which must not
    // count as copied.
    const CMediaStreamInfo* audioSource;
    bool videoCopied;
    bool audioCopied;
  } cases[] = {
      {"same codecs, same quality", [](CEncodeJob&) {}, &audio, true, true},
      {"setting off", [](CEncodeJob& j) { j.streamCopyAllowed = false; }, &audio, false, false},
      {"MP3 source audio", [](CEncodeJob&) {}, &mp3, true, false},
      {"other size", [](CEncodeJob& j) { j.width = 640, j.height = 360; }, &audio, false, true},
      {"size equal to the source", [](CEncodeJob& j) { j.width = 1280, j.height = 720; }, &audio, true, true},
      {"other frame rate", [](CEncodeJob& j) { j.rateNum = 30, j.rateDen = 1; }, &audio, false, true},
      {"equal frame rate", [](CEncodeJob& j) { j.rateNum = 50, j.rateDen = 2; }, &audio, true, true},
      {"video bit rate", [](CEncodeJob& j) { j.videoBitRate = 1000000; }, &audio, false, true},
      {"not same quality", [](CEncodeJob& j) { j.videoFlags = 0; }, &audio, false, true},
      {"other encoder", [](CEncodeJob& j) { j.videoCodec = QStringLiteral("libx265"); }, &audio, false, true},
      {"audio bit rate", [](CEncodeJob& j) { j.audioBitRate = 128000; }, &audio, true, false},
      {"channels changed", [](CEncodeJob& j) { j.channels = 1; }, &audio, true, false},
      {"sample rate kept", [](CEncodeJob& j) { j.sampleRate = 44100; }, &audio, true, true},
      {"cut", [](CEncodeJob& j) { j.input1Seek = 90500; }, &audio, false, false},
      {"cut length only", [](CEncodeJob& j) { j.input1Duration = 5000; }, &audio, false, false},
      {"rotation", [](CEncodeJob& j) { j.rotate = 90; }, &audio, false, false},
      {"flip", [](CEncodeJob& j) { j.flipHorizontal = 1; }, &audio, false, false},
      {"grayscale", [](CEncodeJob& j) { j.grayscale = 1; }, &audio, false, false},
      {"negate", [](CEncodeJob& j) { j.negate = 1; }, &audio, false, false},
      {"volume", [](CEncodeJob& j) { j.volume = 384; }, &audio, false, false},
      {"no audio in the source", [](CEncodeJob&) {}, nullptr, true, false},
      {"audio disabled", [](CEncodeJob& j) { j.audioFlags = kJobStreamDisabled; }, &audio, true, false},
  };
  for (const Case& c : cases) {
    // A fresh job for each row keeps one row's edit from leaking into the next.
    CEncodeJob job = Mp4Job();
    c.change(job);
    ApplyStreamCopy(job, &video, c.audioSource);
    EXPECT_EQ(job.videoCopied, c.videoCopied) << c.name;
    EXPECT_EQ(job.audioCopied, c.audioCopied) << c.name;
    // The flag and the codec name must agree: a stream is marked as copied exactly when its codec
    // has become "copy".
    EXPECT_EQ(job.videoCodec == QLatin1String("copy"), c.videoCopied) << c.name;
    EXPECT_EQ(job.audioCodec == QLatin1String("copy"), c.audioCopied) << c.name;
  }
}

TEST(StreamCopy, CopiedStreamsLoseEncoderOnlyOptions)
{
  const CMediaStreamInfo video = H264Source();
  const CMediaStreamInfo audio = AacSource();
  CEncodeJob job = Mp4Job();
  // These four settings matter only to an encoder. They are filled in so that the expected text
  // below shows them dropped, along with the -q:v and -q:a options that the uncopied job gets.
  job.pixelFormat = QStringLiteral("yuv420p");
  job.videoProfile = QStringLiteral("main");
  job.videoPresetFile = QStringLiteral("libx264-hq");
  job.videoTag = QStringLiteral("avc1");
  ApplyStreamCopy(job, &video, &audio);
  job.Normalize();
  EXPECT_EQ(
      BuildEncoderArguments(job).display,
      QStringLiteral("-i \"/in/list.m3u8\" -codec:v copy -codec:a copy -f mp4 \"/out/[converting] list.mp4\" -y"));

  // Without copying the command line is the preset's, untouched.
  CEncodeJob off = Mp4Job();
  // Cleared before ApplyStreamCopy, which must then leave libx264 and aac in place although both
  // sources would match.
  off.streamCopyAllowed = false;
  ApplyStreamCopy(off, &video, &audio);
  off.Normalize();
  EXPECT_EQ(BuildEncoderArguments(off).display,
            QStringLiteral("-i \"/in/list.m3u8\" -codec:v libx264 -q:v 0 -codec:a aac -q:a 0 -f mp4 "
                           "\"/out/[converting] list.mp4\" -y"));
}

// A source names its codec "h264" while a job names its encoder "libx264", so the two can be
// compared only after this translation. No encoder, or "copy", yields an empty name.
TEST(StreamCopy, EncoderCodecs)
{
  EXPECT_EQ(CodecProducedByEncoder(QStringLiteral("libx264")), QStringLiteral("h264"));
  EXPECT_EQ(CodecProducedByEncoder(QStringLiteral("libx265")), QStringLiteral("hevc"));
  EXPECT_EQ(CodecProducedByEncoder(QStringLiteral("libmp3lame")), QStringLiteral("mp3"));
  EXPECT_EQ(CodecProducedByEncoder(QStringLiteral("libvpx-vp9")), QStringLiteral("vp9"));
  EXPECT_EQ(CodecProducedByEncoder(QString()), QString());
  EXPECT_EQ(CodecProducedByEncoder(QStringLiteral("copy")), QString());
}

// The encoder applies an option to the input that follows it, so these must stand before -i. The
// seek is in milliseconds: 1000 becomes 0:00:01.000.
TEST(EncodeJobInputOptions, GoBeforeTheFirstInput)
{
  CEncodeJob job;
  job.input1Path = QStringLiteral("/tmp/x.m3u8");
  job.input1Options = {QStringLiteral("-allowed_extensions"), QStringLiteral("ALL")};
  job.input1Seek = 1000;
  job.outputPath = QStringLiteral("/o.mp4");
  job.Normalize();
  const EncoderArguments args = BuildEncoderArguments(job);
  EXPECT_EQ(args.display, QStringLiteral("-allowed_extensions ALL -ss 0:00:01.000 -i \"/tmp/x.m3u8\" \"/o.mp4\" -y"));
  // The argument list is what a process would receive, so its order is checked as well as the
  // display text.
  EXPECT_EQ(args.arguments.first(), QStringLiteral("-allowed_extensions"));
}

namespace {

// Loaded on the first call and then shared by the tests through a const reference. It is never
// deleted, so no destructor runs at exit.
const CMediaFormatCatalog& BuiltInCatalog()
{
  static CMediaFormatCatalog* catalog = [] {
    auto* c = new CMediaFormatCatalog;
    EXPECT_EQ(c->Load(QString()), 0);
    return c;
  }();
  return *catalog;
}

// The display text is kept beside the job so that a failed check can print the command line.
struct Prepared {
  CEncodeJob job;
  QString display;
};

// Takes a fixture from options to a finished job: set the options, apply the edit, probe the
// input, then collect the jobs in a dry run. The edit comes after the defaults and can therefore
// override them.
Prepared PrepareFor(const char* input, const char* format, const char* preset, bool streamCopy,
                    const std::function<void(CConvertOptions&)>& edit = {})
{
  CConvertTask task;
  task.options.formatKey = QString::fromLatin1(format);
  task.options.presetKey = QString::fromUtf8(preset);
  task.options.outputFolder = QStringLiteral("/out");
  task.options.streamCopy = streamCopy;
  // Calling an empty std::function throws, and callers may leave the edit out.
  if (edit)
    edit(task.options);
  Prepared result;
  EXPECT_EQ(task.ProbeInput(tessaly::test::FixturePath(QString::fromLatin1(input)), nullptr), 0) << input;
  QString failure;
  std::vector<CEncodeJob> jobs;
  EXPECT_TRUE(tessaly::test::DryRunJobs(task, BuiltInCatalog(), jobs, &failure)) << failure.toStdString();
  // EXPECT_TRUE records a failure but does not return, and back() on an empty vector is undefined.
  // The caller then gets a default job.
  if (jobs.empty())
    return result;
  // With more than one job, the last one is examined.
  result.job = jobs.back();
  result.display = BuildEncoderArguments(result.job).display;
  return result;
}

}  // namespace

// The same H.264 and AAC source meets different targets. TS keeps the video but encodes the audio,
// AF_aac copies the audio alone, and the 720p preset encodes the video while the audio is still
// copied.
TEST(StreamCopy, PresetsAppliedToTheH264AacPlaylist)
{
  struct Case {
    const char* format;
    const char* preset;
    bool video;
    bool audio;
  } cases[] = {
      {"VF_mp4", "", true, true},  {"VF_mp4", "H.264 - HD 720p", false, true},
      {"VF_mkv", "", true, true},  {"VF_ts", "", true, false},  // its default audio is AC3
      {"VF_hls", "", true, true},  {"AF_mp3", "", false, false},
      {"AF_aac", "", false, true}, {"VF_mp4", "MPEG-4", false, true},
  };
  for (const Case& c : cases) {
    const Prepared p = PrepareFor("hls/playlist.m3u8", c.format, c.preset, true);
    EXPECT_EQ(p.job.videoCopied, c.video) << c.format << " " << c.preset << ": " << p.display.toStdString();
    EXPECT_EQ(p.job.audioCopied, c.audio) << c.format << " " << c.preset << ": " << p.display.toStdString();
  }
}

TEST(StreamCopy, TaskEditsAndTheSettingTurnItOff)
{
  // Each of the three edits starts from the MP4 setup that copies both streams in the test above,
  // so the edit alone accounts for the difference.
  const Prepared cut = PrepareFor("hls/playlist.m3u8", "VF_mp4", "", true, [](CConvertOptions& o) {
    o.cutStart = 1000;
    o.cutEnd = 3000;
  });
  const Prepared rotated =
      PrepareFor("hls/playlist.m3u8", "VF_mp4", "", true, [](CConvertOptions& o) { o.rotate = 90; });
  const Prepared louder =
      PrepareFor("hls/playlist.m3u8", "VF_mp4", "", true, [](CConvertOptions& o) { o.volumePercent = 150; });
  // Pointers, because a braced list of the objects themselves would copy each job.
  for (const Prepared* p : {&cut, &rotated, &louder}) {
    EXPECT_FALSE(p->job.videoCopied) << p->display.toStdString();
    EXPECT_FALSE(p->job.audioCopied) << p->display.toStdString();
  }
  const Prepared off = PrepareFor("hls/playlist.m3u8", "VF_mp4", "", false);
  // The options, not the paths: a folder may be named "copy".
  EXPECT_FALSE(off.display.contains(QStringLiteral(" copy")));
  // The positive check: both encoders are named, so the missing " copy" is not just the result of
  // an empty command line.
  EXPECT_TRUE(off.display.contains(QStringLiteral("-codec:v libx264 -q:v 0 -codec:a aac -q:a 0")));

  // A resolution change at a discontinuity is lost by remuxing.
  const Prepared disc = PrepareFor("hls_disc/list.m3u8", "VF_mp4", "", true);
  // The audio is encoded too, although the change of resolution concerns only the picture.
  EXPECT_FALSE(disc.job.videoCopied);
  EXPECT_FALSE(disc.job.audioCopied);
}
