#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/CodecFactory.h"
#include "catalog/VideoCodec.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Quantity { BitRate, Channels, SampleRate };

struct ScalarCase {
  const char* codec;
  Quantity quantity;
  int value;
  int source;
  int expected;
};

int ValidateAudio(const CAudioCodec& codec, Quantity q, int value, int source)
{
  switch (q) {
    case Quantity::BitRate:
      return codec.ValidateBitRate(value, source);
    case Quantity::Channels:
      return codec.ValidateChannels(value, source);
    case Quantity::SampleRate:
      return codec.ValidateSampleRate(value, source);
  }
  return -1;
}

}  // namespace

TEST(CodecValidation, BuiltInAudioCodecs)
{
  const ScalarCase cases[] = {
      // Not in the list and no "any" flag: the codec's default.
      {"AC_libvo_amrwbenc", Quantity::SampleRate, 44100, 44100, 16000},
      {"AC_libgsm_ms", Quantity::Channels, 2, 2, 1},
      {"AC_adpcm_yamaha", Quantity::SampleRate, 44100, 0, 8000},
      {"AC_adpcm_yamaha", Quantity::BitRate, 64000, 0, 32000},
      {"AC_wmav2", Quantity::BitRate, 100000, 0, 0},
      {"AC_wmav2", Quantity::BitRate, 128000, 0, 128000},
      // Same as source below the minimum sample rate is raised to it.
      {"AC_libmp3lame.mp4", Quantity::SampleRate, 0, 11025, 16000},
      {"AC_libmp3lame.mp4", Quantity::SampleRate, 0, 44100, 0},
      {"AC_libmp3lame.mp4", Quantity::SampleRate, 8000, 44100, 16000},
      // "Any" flags let every value through, whatever the list says.
      {"AC_aac", Quantity::BitRate, 123456, 0, 123456},
      {"AC_aac", Quantity::SampleRate, 0, 96000, 0},
      {"AC_libmp3lame.flv", Quantity::SampleRate, 48000, 0, 44100},  // flags 0x5: rate not free
      {"AC_libmp3lame.flv", Quantity::Channels, 6, 0, 6},
  };
  for (const ScalarCase& c : cases) {
    auto codec = CreateAudioCodec(c.codec);
    ASSERT_TRUE(codec) << c.codec;
    EXPECT_EQ(ValidateAudio(*codec, c.quantity, c.value, c.source), c.expected)
        << c.codec << " value " << c.value << " source " << c.source;
  }
}

TEST(CodecValidation, ScalarBounds)
{
  CAudioCodec codec;
  codec.flags = CODEC_ANY_BITRATE;
  codec.minBitRate = 64000;
  struct {
    int value, source, expected;
  } cases[] = {
      {0, 32000, 64000},  // same as source, source below the minimum
      {0, 128000, 0},     // same as source inside the bounds
      {48000, 0, 64000},  // explicit value below the minimum
      {-5, 0, -5},        // negative values are left to the caller
  };
  for (const auto& c : cases)
    EXPECT_EQ(codec.ValidateBitRate(c.value, c.source), c.expected) << c.value << " " << c.source;

  codec.maxBitRate = 320000;
  EXPECT_EQ(codec.ValidateBitRate(0, 500000), 320000);
  EXPECT_EQ(codec.ValidateBitRate(400000, 0), 320000);

  CAudioCodec unbounded;
  unbounded.flags = CODEC_ANY_BITRATE;
  EXPECT_EQ(unbounded.ValidateBitRate(0, 32000), 0);  // encoder default
}

TEST(CodecValidation, BuiltInVideoResolutionAndBitRate)
{
  auto dvd = CreateVideoCodec("VC_mpeg2video.DVD");
  ASSERT_TRUE(dvd);
  EXPECT_EQ(dvd->ValidateResolution({1280, 720}, {1920, 1080}), (MediaSize{720, 480}));
  EXPECT_EQ(dvd->ValidateResolution({720, 576}, {1920, 1080}), (MediaSize{720, 576}));
  EXPECT_EQ(dvd->ValidateResolution({0, 0}, {1920, 1080}), (MediaSize{720, 480}));  // 0x0 is not in R2
  EXPECT_EQ(dvd->ValidateBitRate(8000000, 0), 8000000);
  EXPECT_EQ(dvd->ValidateBitRate(1000000, 0), 5000000);
  EXPECT_EQ(dvd->ValidateFrameRate({50, 1}, {25, 1}), (MediaRatio{30000, 1001}));

  auto x264 = CreateVideoCodec("VC_libx264");
  ASSERT_TRUE(x264);
  EXPECT_EQ(x264->ValidateResolution({1000, 562}, {1920, 1080}), (MediaSize{1000, 562}));
  EXPECT_EQ(x264->ValidateResolution({0, 0}, {1920, 1080}), (MediaSize{0, 0}));
}

TEST(CodecValidation, SizeBounds)
{
  CVideoCodec codec;
  codec.flags = CODEC_ANY_SIZE;
  codec.minSize = {160, 120};
  codec.maxSize = {1920, 1080};
  struct {
    MediaSize size, source, expected;
  } cases[] = {
      {{0, 0}, {100, 720}, {160, 120}},      // same as source: the narrow side is raised, then both clamped
      {{0, 0}, {3840, 2160}, {1920, 1080}},  // and a large source is capped
      {{0, 0}, {640, 480}, {0, 0}},         {{100, 2000}, {0, 0}, {160, 1080}},  // each dimension clamped on its own
      {{640, 480}, {0, 0}, {640, 480}},
  };
  for (const auto& c : cases) {
    const MediaSize got = codec.ValidateResolution(c.size, c.source);
    EXPECT_EQ(got, c.expected) << c.size.width << "x" << c.size.height << " from " << c.source.width << "x"
                               << c.source.height << " gave " << got.width << "x" << got.height;
  }
  codec.minSize = {160, 0};  // a bound with a zero number does not apply
  EXPECT_EQ(codec.ValidateResolution({100, 100}, {0, 0}), (MediaSize{100, 100}));
}

TEST(CodecValidation, FrameRates)
{
  auto mpeg1 = CreateVideoCodec("VC_mpeg1video");
  ASSERT_TRUE(mpeg1);
  struct {
    MediaRatio rate, source, expected;
  } cases[] = {
      {{0, 0}, {15, 1}, {20, 1}},   // same as source below the minimum
      {{0, 0}, {25, 1}, {0, 0}},    // kept, so no rate is written
      {{0, 0}, {0, 0}, {0, 0}},     // unknown source rate
      {{12, 1}, {25, 1}, {20, 1}},  // explicit rate below the minimum
      {{30000, 1001}, {0, 0}, {30000, 1001}},
      {{7, 0}, {25, 1}, {7, 0}},  // numerator without denominator passes untouched
  };
  for (const auto& c : cases) {
    const MediaRatio got = mpeg1->ValidateFrameRate(c.rate, c.source);
    EXPECT_EQ(got, c.expected) << c.rate.num << "/" << c.rate.den << " from " << c.source.num << "/" << c.source.den
                               << " gave " << got.num << "/" << got.den;
  }

  CVideoCodec capped;
  capped.flags = CODEC_ANY_RATE;
  capped.maxFrameRate = {30, 1};
  EXPECT_EQ(capped.ValidateFrameRate({0, 0}, {60, 1}), (MediaRatio{30, 1}));
  EXPECT_EQ(capped.ValidateFrameRate({60000, 1001}, {0, 0}), (MediaRatio{30, 1}));
  EXPECT_EQ(capped.ValidateFrameRate({30000, 1001}, {0, 0}), (MediaRatio{30000, 1001}));

  auto dv = CreateVideoCodec("VC_dvvideo");  // flags 0x1: rate must come from its list
  ASSERT_TRUE(dv);
  EXPECT_EQ(dv->ValidateFrameRate({0, 0}, {25, 1}), (MediaRatio{30000, 1001}));
  EXPECT_EQ(dv->ValidateFrameRate({25, 1}, {50, 1}), (MediaRatio{25, 1}));
}
