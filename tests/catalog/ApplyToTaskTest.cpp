/*
 * Checks how a format and one of its presets are turned into the settings of an encode job. The
 * codec steps in AdjustTask are tested alone first, then as part of ApplyToTask, which is handed
 * the source streams, and finally through PrepareTask, which is handed probed files and finds the
 * streams itself. In ApplyToTask a null stream means that the source has none, and the job then
 * has that stream disabled. A size, rate or bit rate of 0 in the job means that it is left unset.
 */
#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/CodecFactory.h"
#include "catalog/VideoCodec.h"
#include "engine/process/MediaProbe.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace catalogtest;

// Sizes are rounded up to a multiple of the codec's alignment: 1000 at 16 gives 63 * 16 = 1008. A
// side that is missing is taken from the source, but a job without any size gets one only if the
// source's own size needs rounding.
TEST(AdjustTask, VideoBaseAlignsAndCompletesTheSize)
{
  struct Case {
    int alignment;
    MediaSize job, source, expected;
  } cases[] = {
      {16, {1000, 720}, {1920, 1080}, {1008, 720}},
      {2, {0, 0}, {1917, 1080}, {1918, 1080}},  // aligned width stored, height then taken from the source
      {2, {0, 0}, {1920, 1080}, {0, 0}},        // nothing to round: the size stays unset
      {2, {0, 0}, {1917, 1081}, {1918, 1082}},
      {1, {640, 0}, {1920, 1080}, {640, 1080}},  // half-given sizes are completed from the source
      {1, {0, 360}, {1920, 1080}, {1920, 360}},
      {4, {641, 0}, {0, 0}, {644, 0}},  // no source to complete from
  };
  for (const Case& c : cases) {
    CVideoCodec codec;
    codec.sizeAlignment = c.alignment;
    CEncodeJob job;
    job.width = c.job.width;
    job.height = c.job.height;
    const CMediaStreamInfo source = VideoStream(c.source.width, c.source.height);
    // A source width of 0 in the table stands for a job without a source stream, so no stream is
    // passed at all.
    EXPECT_EQ(codec.AdjustTask(job, c.source.width ? &source : nullptr), 0);
    EXPECT_EQ((MediaSize{job.width, job.height}), c.expected)
        << "alignment " << c.alignment << ", job " << c.job.width << "x" << c.job.height << " gave " << job.width << "x"
        << job.height;
  }

  // Here the alignment comes from the catalog's codec and not from the test: 641 goes up to 41 *
  // 16 = 656, while 480 is 30 * 16 already and stays.
  auto rv10 = CreateVideoCodec("VC_rv10");
  CEncodeJob job;
  job.width = 641;
  job.height = 480;
  rv10->AdjustTask(job, nullptr);
  EXPECT_EQ(job.width, 656);
  EXPECT_EQ(job.height, 480);
}

TEST(AdjustTask, CodecSpecificSteps)
{
  // Two frame rates, 15 and 25, one on each side of the point where the MPEG-1 codec below steps
  // in.
  const CMediaStreamInfo slow = VideoStream(320, 240, 15, 1);
  const CMediaStreamInfo normal = VideoStream(320, 240, 25, 1);

  CEncodeJob job;
  EXPECT_EQ(CreateAudioCodec("AC_dca")->AdjustTask(job, nullptr), 0);
  EXPECT_EQ(job.strict, -2);
  CEncodeJob plainAudio;
  CreateAudioCodec("AC_ac3")->AdjustTask(plainAudio, nullptr);
  EXPECT_EQ(plainAudio.strict, 0);

  // Without an aspect of its own the job gets the frame size as its aspect, unreduced: 640 to 480,
  // not 4 to 3. All three variants of the codec have to do this.
  for (const char* key : {"VC_libxvid", "VC_libxvid.3g2", "VC_libxvid.3gp"}) {
    CEncodeJob xvid;
    xvid.width = 640;
    xvid.height = 480;
    EXPECT_EQ(CreateVideoCodec(key)->AdjustTask(xvid, &normal), 0);
    EXPECT_EQ(xvid.aspectNum, 640) << key;
    EXPECT_EQ(xvid.aspectDen, 480) << key;
  }
  // An aspect that is already in the job wins over the one made from the frame size.
  CEncodeJob xvidAspect;
  xvidAspect.width = 640;
  xvidAspect.height = 480;
  xvidAspect.aspectNum = 16;
  xvidAspect.aspectDen = 9;
  CreateVideoCodec("VC_libxvid")->AdjustTask(xvidAspect, &normal);
  EXPECT_EQ(xvidAspect.aspectNum, 16);

  // A source at 15 frames per second makes this codec set the rate to 20, while one at 25 leaves
  // it unset.
  auto mpeg1 = CreateVideoCodec("VC_mpeg1video");
  CEncodeJob fromSlow;
  mpeg1->AdjustTask(fromSlow, &slow);
  EXPECT_EQ(fromSlow.rateNum, 20);
  EXPECT_EQ(fromSlow.rateDen, 1);
  CEncodeJob fromNormal;
  mpeg1->AdjustTask(fromNormal, &normal);
  EXPECT_EQ(fromNormal.rateNum, 0);
  // A rate chosen in the job is left alone, even when it is just as low as the one that would be
  // raised if it came from the source.
  CEncodeJob explicitRate;
  explicitRate.rateNum = 15;
  explicitRate.rateDen = 1;
  mpeg1->AdjustTask(explicitRate, &slow);
  EXPECT_EQ(explicitRate.rateNum, 15);
}

TEST(ApplyToTask, DefaultMp4PresetWithSourceStreams)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  // The odd width is what makes a size appear in the job: 1917 is rounded up to 1918, and the
  // height is stored along with it.
  const CMediaStreamInfo video = VideoStream(1917, 1080, 25, 1, 1000000);
  const CMediaStreamInfo audio = AudioStream(2, 44100, 128000);

  CEncodeJob job;
  ASSERT_EQ(mp4.ApplyToTask(job, *mp4.FindPreset(QStringLiteral("H.264")), &video, &audio), 0);
  EXPECT_EQ(job.outputFormat, QStringLiteral("mp4"));
  EXPECT_EQ(job.videoCodec, QStringLiteral("libx264"));
  EXPECT_EQ(job.videoFlags, kJobSameQuality);
  EXPECT_EQ(job.width, 1918);  // H.264 needs even sizes
  EXPECT_EQ(job.height, 1080);
  EXPECT_EQ(job.rateNum, 0);
  EXPECT_EQ(job.videoBitRate, 0);
  EXPECT_TRUE(job.videoProfile.isEmpty());
  EXPECT_EQ(job.audioCodec, QStringLiteral("aac"));
  EXPECT_EQ(job.audioFlags, kJobSameQuality);
  EXPECT_EQ(job.channels, 0);
  EXPECT_EQ(job.strict, 0);
  EXPECT_TRUE(job.extraArgs.isEmpty());

  // The source scaled to a height of 720 is 1917 * 720 / 1080 = 1278 wide, so it fills the height
  // of the box and leaves 2 of its 1280 columns unused.
  CEncodeJob hd;
  ASSERT_EQ(mp4.ApplyToTask(hd, Preset(mp4, "H.264 - HD 720p"), &video, &audio), 0);
  // The 720p box holds the source's shape: the height fills it, the width is rounded down to even.
  EXPECT_EQ(hd.width, 1278);
  EXPECT_EQ(hd.height, 720);
  EXPECT_EQ(hd.videoProfile, QStringLiteral("main"));
}

// The box takes the picture as shown: stretched by its pixel aspect, turned by the rotation.
// Codecs bound to fixed frame sizes keep the frame.
TEST(ApplyToTask, PresetSizeIsABoxForThePictureAsShown)
{
  auto catalog = BuiltInCatalog();
  const CMediaStreamInfo audio = AudioStream(2, 48000);
  // First case: 720 wide pixels of 16:15 show as 768, and 768 x 576 scaled to a height of 720 is
  // 960 wide. Second case: turned by 90 degrees the picture is 720 x 1280, so a height of 720
  // gives a width of 405, rounded down to the even 404. The DVD case ignores the shape and keeps
  // its 720 x 576 frame.
  const struct {
    const char* format;
    const char* preset;
    int width;
    int height;
    int sarNum;
    int sarDen;
    int rotate;
    int expectedWidth;
    int expectedHeight;
  } cases[] = {
      {"VF_mp4", "H.264 - HD 720p", 720, 576, 16, 15, 0, 960, 720},  // PAL 4:3 with wide pixels
      {"VF_mp4", "H.264 - HD 720p", 1280, 720, 0, 0, 90, 404, 720},  // turned upright
      {"VF_mp4", "H.264 - HD 720p", 1920, 1080, 1, 1, 0, 1280, 720},
      {"VF_DVD", "PAL - High Quality", 1920, 1080, 0, 0, 0, 720, 576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    CMediaFormat& format = Format(*catalog, c.format);
    CMediaStreamInfo video = VideoStream(c.width, c.height);
    // A pixel aspect of 0 to 0 means that the source states none; the turned case shows that its
    // pixels then count as square.
    video.sarNum = c.sarNum;
    video.sarDen = c.sarDen;
    CEncodeJob job;
    // The rotation has to be in the job before the preset is applied, because the box is fitted to
    // the picture after turning.
    job.rotate = c.rotate;
    ASSERT_EQ(format.ApplyToTask(job, Preset(format, c.preset), &video, &audio), 0);
    EXPECT_EQ(job.width, c.expectedWidth);
    EXPECT_EQ(job.height, c.expectedHeight);
    // A frame of another shape than the box states its own shape, so the pixels stay square.
    if (job.aspectNum > 0) {
      // Multiplied crosswise to compare the two ratios exactly, without the rounding of a
      // division.
      EXPECT_EQ(job.aspectNum * job.height, job.aspectDen * job.width);
    }
  }
}

TEST(ApplyToTask, StreamsThatAreNotProduced)
{
  auto catalog = BuiltInCatalog();
  const CMediaStreamInfo video = VideoStream(640, 480);
  const CMediaStreamInfo audio = AudioStream(2, 48000);

  // The source has sound, but this format takes none, so the audio is switched off by the format
  // and not for lack of a stream.
  CMediaFormat& gif = Format(*catalog, "VF_gif");
  CEncodeJob gifJob;
  ASSERT_EQ(gif.ApplyToTask(gifJob, *gif.FindPreset(QString()), &video, &audio), 0);
  EXPECT_EQ(gifJob.audioFlags & kJobStreamDisabled, kJobStreamDisabled);
  EXPECT_EQ(gifJob.videoCodec, QStringLiteral("gif"));

  // Here the preset decides: the video is disabled and gets no codec name, although the source has
  // a picture.
  CMediaFormat& hls = Format(*catalog, "VF_hls");
  CEncodeJob audioOnly;
  ASSERT_EQ(hls.ApplyToTask(audioOnly, Preset(hls, "Audio Only"), &video, &audio), 0);
  EXPECT_EQ(audioOnly.videoFlags & kJobStreamDisabled, kJobStreamDisabled);
  EXPECT_TRUE(audioOnly.videoCodec.isEmpty());
  EXPECT_EQ(audioOnly.audioCodec, QStringLiteral("aac"));

  // No video stream in the source: the flag is compared exactly, so nothing but the disabling may
  // be set, and the audio is still handled as usual.
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CEncodeJob noSource;
  ASSERT_EQ(mp4.ApplyToTask(noSource, Preset(mp4, "H.264"), nullptr, &audio), 0);
  EXPECT_EQ(noSource.videoFlags, kJobStreamDisabled);
  EXPECT_TRUE(noSource.videoCodec.isEmpty());
  EXPECT_EQ(noSource.audioFlags, kJobSameQuality);
}

TEST(ApplyToTask, ProfilesAndCodecSteps)
{
  auto catalog = BuiltInCatalog();
  // The 15 frames per second are chosen for the MPEG-1 case below, where the rate is raised to 20
  // only for such a slow source.
  const CMediaStreamInfo video = VideoStream(1280, 720, 15, 1);
  const CMediaStreamInfo audio = AudioStream(2, 48000);

  CMediaFormat& android = Format(*catalog, "VF_Android");
  CEncodeJob androidJob;
  android.ApplyToTask(androidJob, Preset(android, "H.264 - 360p"), &video, &audio);
  EXPECT_EQ(androidJob.videoProfile, QStringLiteral("baseline"));
  CEncodeJob androidAuto;
  android.ApplyToTask(androidAuto, Preset(android, "Auto"), &video, &audio);
  EXPECT_EQ(androidAuto.videoProfile, QStringLiteral("main"));  // the codec's default

  // This preset yields no profile at all, unlike the Auto preset above, where the codec's default
  // steps in.
  CMediaFormat& microsoft = Format(*catalog, "VF_Microsoft");
  CEncodeJob microsoftJob;
  microsoft.ApplyToTask(microsoftJob, Preset(microsoft, "HD 720p"), &video, &audio);
  EXPECT_TRUE(microsoftJob.videoProfile.isEmpty());

  CMediaFormat& webm = Format(*catalog, "VF_webm");
  CEncodeJob vp8;
  webm.ApplyToTask(vp8, Preset(webm, "VP8 - HD 720p"), &video, &audio);
  EXPECT_EQ(vp8.videoPresetFile, QStringLiteral("libvpx-720p"));

  CMediaFormat& mpeg1 = Format(*catalog, "VF_mpeg1");
  CEncodeJob slow;
  mpeg1.ApplyToTask(slow, Preset(mpeg1, "Auto"), &video, &audio);
  EXPECT_EQ(slow.rateNum, 20);
  EXPECT_EQ(slow.rateDen, 1);

  // The source is 1280 x 720, but the job gets the fixed 720 x 480 frame. Only the NTSC preset
  // also needs a pixel format; the PAL one leaves it unset.
  CMediaFormat& dv = Format(*catalog, "VF_dv");
  CEncodeJob ntsc;
  dv.ApplyToTask(ntsc, Preset(dv, "NTSC Compatible"), &video, &audio);
  EXPECT_EQ(ntsc.pixelFormat, QStringLiteral("yuv411p"));
  EXPECT_EQ(ntsc.width, 720);
  EXPECT_EQ(ntsc.height, 480);
  CEncodeJob pal;
  dv.ApplyToTask(pal, Preset(dv, "PAL Compatible"), &video, &audio);
  EXPECT_TRUE(pal.pixelFormat.isEmpty());

  // DivX is no codec of its own here: the job encodes with mpeg4 and only the tag tells the two
  // apart.
  CMediaFormat& avi = Format(*catalog, "VF_avi");
  CEncodeJob divx;
  avi.ApplyToTask(divx, Preset(avi, "DivX"), &video, &audio);
  EXPECT_EQ(divx.videoTag, QStringLiteral("DIVX"));
  EXPECT_EQ(divx.videoCodec, QStringLiteral("mpeg4"));

  // Shows that the strict value set by the codec step also reaches the job when the codec is
  // picked through a format and preset.
  CMediaFormat& dts = Format(*catalog, "AF_dts");
  CEncodeJob dtsJob;
  dts.ApplyToTask(dtsJob, Preset(dts, "Auto"), nullptr, &audio);
  EXPECT_EQ(dtsJob.strict, -2);
  EXPECT_EQ(dtsJob.outputFormat, QStringLiteral("dts"));
  EXPECT_EQ(dtsJob.videoFlags, kJobStreamDisabled);
}

TEST(ApplyToTask, ValidatesAgainstTheSourceAndAppendsFormatOptions)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& dvd = Format(*catalog, "VF_DVD");
  const CMediaStreamInfo video = VideoStream(1920, 1080, 50, 1);
  const CMediaStreamInfo audio = AudioStream(6, 44100);

  // The preset is a copy and can be edited freely, while dvd refers to the format itself, so the
  // options set below apply to that format from then on.
  CMediaPreset preset = Preset(dvd, "NTSC - High Quality");
  preset.record.width = 1280;
  preset.record.height = 720;
  preset.record.videoBitRate = 8000000;
  dvd.extraOptions = QStringLiteral("-muxrate 10080000");
  CEncodeJob job;
  job.extraArgs = QStringLiteral("-x");
  ASSERT_EQ(dvd.ApplyToTask(job, preset, &video, &audio), 0);
  // The frame asked for, 1280 x 720, is not one the format allows and becomes 720 x 480. In the
  // same way the source's 44100 samples become 48000, while the bit rate passes unchanged.
  EXPECT_EQ(job.width, 720);
  EXPECT_EQ(job.height, 480);
  EXPECT_EQ(job.videoBitRate, 8000000);
  EXPECT_EQ(job.sampleRate, 48000);
  // The format's options are added after those already in the job, with one space between; neither
  // side is lost.
  EXPECT_EQ(job.extraArgs, QStringLiteral("-x -muxrate 10080000"));
}

TEST(PrepareTask, AppliesThePresetToTheProbedInput)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CMediaInfo clip;
  // The fixture is probed for real, so the test needs a working probe; without its result there
  // would be no streams to apply the preset to.
  ASSERT_EQ(ProbeMedia(clip, tessaly::test::FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  CEncodeJob job;
  job.input1Path = tessaly::test::FixturePath(QStringLiteral("clip.mp4"));
  ASSERT_EQ(mp4.PrepareTask(job, Preset(mp4, "H.264 - 240p"), clip, nullptr), 0);
  EXPECT_EQ(job.videoCodec, QStringLiteral("libx264"));
  EXPECT_EQ(job.width, 320);
  EXPECT_EQ(job.audioCodec, QStringLiteral("aac"));

  CMediaInfo still;
  ASSERT_EQ(ProbeMedia(still, tessaly::test::FixturePath(QStringLiteral("still.png")), nullptr), 0);
  CEncodeJob stillImage;
  // The last argument is the second input. With none given, and a picture as the only input, the
  // job has no source for audio and disables it.
  ASSERT_EQ(mp4.PrepareTask(stillImage, Preset(mp4, "H.264"), still, nullptr), 0);
  EXPECT_EQ(stillImage.audioFlags, kJobStreamDisabled);  // the picture has no audio
}

TEST(PrepareTask, TakesAudioFromTheSecondInput)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CMediaInfo still;
  CMediaInfo audio;
  ASSERT_EQ(ProbeMedia(still, tessaly::test::FixturePath(QStringLiteral("still.png")), nullptr), 0);
  ASSERT_EQ(ProbeMedia(audio, tessaly::test::FixturePath(QStringLiteral("audio.mp3")), nullptr), 0);
  CEncodeJob job;
  // The same picture as in the test above, but now with a sound file as second input: the audio is
  // encoded instead of disabled, and its settings follow that file's stream.
  ASSERT_EQ(mp4.PrepareTask(job, Preset(mp4, "H.264"), still, &audio), 0);
  EXPECT_EQ(job.audioCodec, QStringLiteral("aac"));
  EXPECT_EQ(job.audioFlags, kJobSameQuality);
}
