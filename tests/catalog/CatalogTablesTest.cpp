/*
 * Checks the static codec and preset tables directly, without building a catalogue. Some tests
 * sweep all rows for rules such as unique sorted keys, listed defaults and presets that name
 * existing codecs; others pin single values that a sweep cannot judge. Rows are reached through
 * the lookup functions or by position, so row order is part of what is tested. Codec rows hold the
 * permitted values and defaults, while preset rows refer to them by key, which is why a renamed
 * codec key shows up in the preset tests too.
 */
#include "catalog/tables/CatalogTables.h"
#include "media/EncodeJob.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// std::span has no equality operator, so lists are copied into vectors to be compared, which also
// lets a failed check print their elements.
template <typename T>
std::vector<T> ToVector(std::span<const T> values)
{
  return {values.begin(), values.end()};
}

// Linear search by operator==. An empty list contains nothing, so a codec with an empty list needs
// the matching "any" flag to accept a value.
template <typename T>
bool Contains(std::span<const T> values, const T& value)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::string Lower(std::string_view text)
{
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The codec tables list their keys alphabetically, ignoring case ("VC_libx264.ts" before ".WindowsPhone").
template <typename Row>
void ExpectKeysUniqueAndSorted(std::span<const Row> rows, std::string_view prefix)
{
  std::set<std::string> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string_view key = rows[i].key;
    EXPECT_TRUE(key.starts_with(prefix)) << key;
    // The set finds equal keys anywhere in the table, not just in neighbouring rows.
    EXPECT_TRUE(seen.insert(std::string(key)).second) << "duplicate " << key;
    // The first row has no predecessor. The strict comparison of lowered keys also rejects
    // neighbours that differ only in case. Lowering matters because 'W' sorts before 't' in ASCII,
    // which would otherwise put ".WindowsPhone" ahead of ".ts".
    if (i > 0) {
      EXPECT_LT(Lower(rows[i - 1].key), Lower(key)) << "order at " << key;
    }
  }
}

// A codec without the matching "any" flag accepts only the values of its list.
bool AcceptsAudio(const AudioCodecRow& codec, int channels, int sampleRate, int bitRate)
{
  // For audio, CODEC_ANY_SIZE governs the channel count. The three parts are independent: AC_wmav2
  // has no flags, so all its lists bind, while AC_aac has all three flags and accepts any
  // combination.
  return ((codec.flags & CODEC_ANY_SIZE) || Contains(codec.channels, channels)) &&
         ((codec.flags & CODEC_ANY_RATE) || Contains(codec.sampleRates, sampleRate)) &&
         ((codec.flags & CODEC_ANY_BITRATE) || Contains(codec.bitRates, bitRate));
}

bool AcceptsVideo(const VideoCodecRow& codec, MediaSize size, MediaRatio rate, int bitRate)
{
  // Size, frame rate and bitrate are judged separately. VC_apng has the size and rate flags but
  // not the bitrate one, so only its bitrate must come from the list.
  return ((codec.flags & CODEC_ANY_SIZE) || Contains(codec.resolutions, size)) &&
         ((codec.flags & CODEC_ANY_RATE) || Contains(codec.frameRates, rate)) &&
         ((codec.flags & CODEC_ANY_BITRATE) || Contains(codec.bitRates, bitRate));
}

// Returns a pointer to the row itself, or null when the format or the name is unknown. Callers use
// it after the range is gone, so this relies on BuiltInPresets giving a view of rows that outlive
// the call.
const BuiltInPresetRow* FindPresetRow(std::string_view formatKey, std::string_view name)
{
  for (const BuiltInPresetRow& row : BuiltInPresets(formatKey)) {
    // Compares the text, not the pointers, because name is a string_view.
    if (name == row.name)
      return &row;
  }
  return nullptr;
}

// Exceptions to the rule that a format has audio. A new silent format must be added here, or its
// presets will be expected to name an audio codec.
const std::set<std::string_view> kFormatsWithoutAudio = {"VF_apng", "VF_flm", "VF_gif", "VF_m2v", "VF_mjpeg"};

}  // namespace

// The counts catch lost or added rows, and the fixed first and last keys show that each sorted
// table still has its expected ends.
TEST(CatalogTables, CodecKeysAreCompleteUniqueAndSorted)
{
  EXPECT_EQ(AudioCodecRows().size(), 44u);
  EXPECT_EQ(VideoCodecRows().size(), 47u);
  ExpectKeysUniqueAndSorted(AudioCodecRows(), "AC_");
  ExpectKeysUniqueAndSorted(VideoCodecRows(), "VC_");
  EXPECT_STREQ(AudioCodecRows().front().key, "AC_aac");
  EXPECT_STREQ(AudioCodecRows().back().key, "AC_wmav2");
  EXPECT_STREQ(VideoCodecRows().front().key, "VC_apng");
  EXPECT_STREQ(VideoCodecRows().back().key, "VC_wmv2");
}

// Lookup must match the whole key, including its case. "VC_libx264." is neither trimmed to
// VC_libx264 nor completed to a variant such as VC_libx264.ts, and a video key is not found in the
// audio table.
TEST(CatalogTables, FindCodecRowIsExact)
{
  ASSERT_NE(FindAudioCodecRow("AC_libmp3lame.mp4"), nullptr);
  EXPECT_STREQ(FindAudioCodecRow("AC_libmp3lame.mp4")->key, "AC_libmp3lame.mp4");
  ASSERT_NE(FindVideoCodecRow("VC_libx264.WindowsPhone"), nullptr);
  EXPECT_STREQ(FindVideoCodecRow("VC_libx264.WindowsPhone")->key, "VC_libx264.WindowsPhone");
  EXPECT_EQ(FindVideoCodecRow("vc_libx264"), nullptr);
  EXPECT_EQ(FindVideoCodecRow("VC_libx264."), nullptr);
  EXPECT_EQ(FindAudioCodecRow("VC_libx264"), nullptr);
  EXPECT_EQ(FindAudioCodecRow(""), nullptr);
}

TEST(CatalogTables, FirstAndLastCodecRows)
{
  const AudioCodecRow& aac = AudioCodecRows().front();
  EXPECT_STREQ(aac.name, "AAC");
  EXPECT_STREQ(aac.encoder, "aac");
  EXPECT_EQ(aac.flags, CODEC_ANY_BITRATE | CODEC_ANY_RATE | CODEC_ANY_SIZE);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro argument at each comma.
  EXPECT_EQ(ToVector(aac.channels), (std::vector<int>{0, 1, 2, 6}));
  EXPECT_EQ(aac.sampleRates.size(), 16u);
  EXPECT_EQ(aac.sampleRates.back(), 192000);
  EXPECT_EQ(aac.bitRates.size(), 25u);
  EXPECT_EQ(aac.bitRates.back(), 768000);

  const AudioCodecRow& wmav2 = AudioCodecRows().back();
  EXPECT_STREQ(wmav2.name, "WMAV2");
  // No "any" flag is set, so the sample rates and bitrates compared below are the only ones this
  // codec accepts.
  EXPECT_EQ(wmav2.flags, 0u);
  EXPECT_EQ(ToVector(wmav2.sampleRates), (std::vector<int>{0, 8000, 16000, 22050, 32000, 44100, 48000}));
  EXPECT_EQ(ToVector(wmav2.bitRates),
            (std::vector<int>{0, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000,
                              224000, 256000, 320000, 512000}));

  // The container picks the encoder: no encoder name at all.
  const VideoCodecRow& apng = VideoCodecRows().front();
  EXPECT_STREQ(apng.name, "Animated PNG");
  EXPECT_STREQ(apng.encoder, "");
  EXPECT_EQ(apng.flags, CODEC_ANY_RATE | CODEC_ANY_SIZE);
  EXPECT_EQ(apng.defaultFrameRate, (MediaRatio{5, 1}));
  EXPECT_EQ(ToVector(apng.frameRates), (std::vector<MediaRatio>{{0, 0}, {5, 1}, {10, 1}}));
  EXPECT_EQ(apng.resolutions.size(), 18u);

  const VideoCodecRow& wmv2 = VideoCodecRows().back();
  EXPECT_EQ(wmv2.sizeAlignment, 2);
  EXPECT_EQ(wmv2.resolutions.size(), 24u);
  EXPECT_EQ(wmv2.resolutions.back(), (MediaSize{1920, 1080}));
  EXPECT_EQ(wmv2.frameRates.size(), 21u);
  EXPECT_EQ(wmv2.frameRates[1], (MediaRatio{1, 1}));
  ASSERT_EQ(wmv2.bitRates.size(), 41u);
  // These uneven values must stay exactly as listed; rounding 319000 to 320000, for example, fails
  // here.
  for (int odd : {319000, 976000, 1953000, 4687000})
    EXPECT_TRUE(Contains(wmv2.bitRates, odd)) << odd;
  EXPECT_EQ(wmv2.bitRates.back(), 30000000);
}

// Sweeps both tables, so a bound that slips into another row is noticed as well as a missing one.
// All rows but these two must keep the field at zero.
TEST(CatalogTables, OnlyTwoCodecsCarryBounds)
{
  // The key is wrapped in a string_view because == on two C strings would compare addresses.
  for (const AudioCodecRow& row : AudioCodecRows())
    EXPECT_EQ(row.minSampleRate, std::string_view(row.key) == "AC_libmp3lame.mp4" ? 16000 : 0) << row.key;
  for (const VideoCodecRow& row : VideoCodecRows()) {
    const MediaRatio expected = std::string_view(row.key) == "VC_mpeg1video" ? MediaRatio{20, 1} : MediaRatio{};
    EXPECT_EQ(row.minFrameRate, expected) << row.key;
  }
}

TEST(CatalogTables, ProfilesTagsAndExtraOptions)
{
  // The plain VC_libx264 row is not in this set. Where a format using it wants the main profile,
  // the preset row names it, as the VF_mp4 720p preset does.
  const std::set<std::string_view> mainProfile = {"VC_libx264.Android", "VC_libx264.Apple", "VC_libx264.BlackBerry",
                                                  "VC_libx264.ts", "VC_libx264.WindowsPhone"};
  for (const VideoCodecRow& row : VideoCodecRows()) {
    EXPECT_STREQ(row.profile, mainProfile.contains(row.key) ? "main" : "") << row.key;
    EXPECT_STREQ(row.tag, std::string_view(row.key) == "VC_mpeg4.divx" ? "DIVX" : "") << row.key;
    EXPECT_STREQ(row.extraOptions, "") << row.key;
  }
  for (const AudioCodecRow& row : AudioCodecRows()) {
    EXPECT_STREQ(row.profile, "") << row.key;
    EXPECT_STREQ(row.tag, "") << row.key;
    EXPECT_STREQ(row.extraOptions, "") << row.key;
  }
}

// A dotted key is a variant of the codec before the dot: same encoder, and the
// same display name except for the DivX flavour of MPEG-4.
TEST(CatalogTables, VariantsShareTheirBaseEncoder)
{
  // Generic so that it serves both row types. A failed ASSERT_NE leaves only the lambda, so the
  // loops go on to check the remaining variants.
  auto check = [](const auto& row, const auto* base) {
    ASSERT_NE(base, nullptr) << row.key;
    EXPECT_STREQ(row.encoder, base->encoder) << row.key;
    if (std::string_view(row.key) != "VC_mpeg4.divx") {
      EXPECT_STREQ(row.name, base->name) << row.key;
    }
  };
  for (const AudioCodecRow& row : AudioCodecRows()) {
    const std::string_view key = row.key;
    // Cuts at the first dot: "AC_libmp3lame.mp4" is checked against "AC_libmp3lame". Keys without
    // a dot are base codecs and are skipped.
    if (key.find('.') != std::string_view::npos)
      check(row, FindAudioCodecRow(key.substr(0, key.find('.'))));
  }
  for (const VideoCodecRow& row : VideoCodecRows()) {
    const std::string_view key = row.key;
    if (key.find('.') != std::string_view::npos)
      check(row, FindVideoCodecRow(key.substr(0, key.find('.'))));
  }
  // The name check above skips this row, so its differing name is pinned here.
  EXPECT_STREQ(FindVideoCodecRow("VC_mpeg4.divx")->name, "DivX");
}

// Lists spelled once and used by several codecs must give every user the same values.
TEST(CatalogTables, SharedListsAndSpotValues)
{
  // Serves as the reference list. A change to the AC_mp2 bitrates has to reach the six codecs
  // below, and one of them can no longer be adjusted alone.
  const AudioCodecRow* mp2 = FindAudioCodecRow("AC_mp2");
  for (const char* key : {"AC_aac.Android", "AC_ac3", "AC_dca", "AC_libopus", "AC_pcm_s24le", "AC_wmav1"})
    EXPECT_EQ(ToVector(FindAudioCodecRow(key)->bitRates), ToVector(mp2->bitRates)) << key;
  EXPECT_EQ(ToVector(FindAudioCodecRow("AC_libspeex")->bitRates),
            (std::vector<int>{0, 2150, 4000, 8000, 16000, 20000, 24000, 24600, 28000, 32000, 40000, 44200}));
  EXPECT_EQ(ToVector(FindAudioCodecRow("AC_libmp3lame.flv")->sampleRates), (std::vector<int>{11025, 22050, 44100}));
  EXPECT_EQ(ToVector(FindAudioCodecRow("AC_libvo_amrwbenc")->sampleRates), (std::vector<int>{16000}));
  EXPECT_EQ(ToVector(FindAudioCodecRow("AC_libopencore_amrnb")->bitRates),
            (std::vector<int>{4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200}));

  // Reference for the five codecs below, so the 21 sizes and the 7680x4320 maximum checked after
  // the loop hold for them as well.
  const VideoCodecRow* x264 = FindVideoCodecRow("VC_libx264");
  for (const char* key : {"VC_libtheora", "VC_libvpx_vp9", "VC_mpeg2video", "VC_mpeg4.divx", "VC_wmv1"}) {
    EXPECT_EQ(ToVector(FindVideoCodecRow(key)->resolutions), ToVector(x264->resolutions)) << key;
    EXPECT_EQ(ToVector(FindVideoCodecRow(key)->bitRates), ToVector(x264->bitRates)) << key;
  }
  EXPECT_EQ(x264->resolutions.size(), 21u);
  EXPECT_EQ(x264->resolutions.back(), (MediaSize{7680, 4320}));

  const VideoCodecRow* dvd = FindVideoCodecRow("VC_mpeg2video.DVD");
  // Without flags the three sizes below are the only ones accepted, and the default of 720x480 is
  // one of them.
  EXPECT_EQ(dvd->flags, 0u);
  EXPECT_EQ(dvd->defaultSize, (MediaSize{720, 480}));
  EXPECT_EQ(ToVector(dvd->resolutions), (std::vector<MediaSize>{{480, 320}, {720, 480}, {720, 576}}));
  EXPECT_EQ(dvd->bitRates.front(), 2500000);
  EXPECT_TRUE(Contains(dvd->bitRates, 8000000));

  const VideoCodecRow* mjpeg = FindVideoCodecRow("VC_mjpeg");
  // Fractional rates are stored as integer ratios: 625/100 is 6.25 frames per second and 75/10 is
  // 7.5.
  EXPECT_EQ(mjpeg->frameRates[2], (MediaRatio{625, 100}));
  EXPECT_EQ(mjpeg->frameRates[3], (MediaRatio{75, 10}));
  EXPECT_TRUE(Contains(FindVideoCodecRow("VC_libx264.Apple")->resolutions, MediaSize{2436, 1125}));
  // The two RealVideo encoders need different alignments, 16 and 4, so their rows cannot share
  // this value.
  EXPECT_EQ(FindVideoCodecRow("VC_rv10")->sizeAlignment, 16);
  EXPECT_EQ(FindVideoCodecRow("VC_rv20")->sizeAlignment, 4);
  // Only the bitrate is free for this variant; size and frame rate must come from its lists.
  EXPECT_EQ(FindVideoCodecRow("VC_mpeg2video.ts")->flags, CODEC_ANY_BITRATE);
}

// Validation falls back to the default when a value is not acceptable, so a
// default outside its own list would be a value the dialogs cannot show.
TEST(CatalogTables, DefaultsOfFixedListsAreListed)
{
  // A codec with all three "any" flags, such as AC_aac, passes whatever its defaults are. One
  // without flags, such as AC_wmav2, needs all three defaults in its lists.
  for (const AudioCodecRow& row : AudioCodecRows())
    EXPECT_TRUE(AcceptsAudio(row, row.defaultChannels, row.defaultSampleRate, row.defaultBitRate)) << row.key;
  for (const VideoCodecRow& row : VideoCodecRows())
    EXPECT_TRUE(AcceptsVideo(row, row.defaultSize, row.defaultFrameRate, row.defaultBitRate)) << row.key;
}

// Holds its own copy of the expected counts, separate from the one in CatalogBuildTest.cpp, so
// both must be updated when a format or preset is added.
TEST(CatalogTables, PresetTablesPerFormat)
{
  struct Count {
    const char* key;
    std::size_t presets;
  };
  // clang-format off
  const Count counts[] = {
      {"VF_mp4", 25},       {"VF_3g2", 3},       {"VF_3gp", 2},     {"VF_apng", 3},     {"VF_asf", 8},
      {"VF_avi", 13},       {"VF_dash", 1},      {"VF_dv", 2},      {"VF_f4v", 6},      {"VF_flm", 1},
      {"VF_flv", 6},        {"VF_gif", 3},       {"VF_gxf", 2},     {"VF_hls", 11},     {"VF_ismv", 1},
      {"VF_m2v", 1},        {"VF_m4v", 8},       {"VF_mjpeg", 1},   {"VF_mkv", 16},     {"VF_mov", 8},
      {"VF_mpeg1", 8},      {"VF_mpeg2", 10},    {"VF_mxf", 5},     {"VF_nut", 1},      {"VF_ogv", 8},
      {"VF_rm", 1},         {"VF_swf", 6},       {"VF_trp", 5},     {"VF_ts", 10},      {"VF_vob", 2},
      {"VF_webm", 16},      {"VF_wmv", 8},       {"VF_wtv", 1},     {"VF_DVD", 6},      {"VF_SVCD", 2},
      {"VF_VCD", 2},        {"AF_mp3", 5},       {"AF_aac", 5},     {"AF_ac3", 5},      {"AF_adx", 1},
      {"AF_aiff", 1},       {"AF_alac", 1},      {"AF_amr", 2},     {"AF_ast", 1},      {"AF_au", 1},
      {"AF_caf", 1},        {"AF_dts", 1},       {"AF_flac", 1},    {"AF_gsm", 1},      {"AF_ilbc", 1},
      {"AF_m4a", 5},        {"AF_m4b", 5},       {"AF_m4r", 5},     {"AF_mka", 5},      {"AF_mmf", 1},
      {"AF_mp2", 1},        {"AF_oga", 1},       {"AF_ogg", 5},     {"AF_opus", 5},     {"AF_spx", 3},
      {"AF_w64", 1},        {"AF_wav", 1},       {"AF_wma", 5},     {"AF_wv", 1},       {"VF_Apple", 5},
      {"VF_Amazon", 3},     {"VF_Android", 8},   {"VF_BlackBerry", 5}, {"VF_Google", 5}, {"VF_HTC", 5},
      {"VF_Huawei", 5},     {"VF_Lenovo", 5},    {"VF_LG", 5},      {"VF_Microsoft", 5}, {"VF_Motorola", 5},
      {"VF_Nintendo", 5},   {"VF_Nokia", 5},     {"VF_Samsung", 5}, {"VF_Sony", 5},     {"VF_Tablet", 5},
      {"VF_TV", 5},         {"VF_WindowsPhone", 8}, {"VF_Xiaomi", 5},
  };
  // clang-format on
  const std::span<const char* const> keys = BuiltInPresetFormatKeys();
  ASSERT_EQ(keys.size(), 83u);
  // Both sizes are asserted before the loop because one index runs over keys and counts together.
  ASSERT_EQ(std::size(counts), 83u);
  std::size_t total = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_STREQ(keys[i], counts[i].key) << "catalogue order at " << i;
    // Looks up by the expected key, so a format that is merely out of order fails the order check
    // but not the count check. The total is taken through the table's own keys.
    EXPECT_EQ(BuiltInPresets(counts[i].key).size(), counts[i].presets) << counts[i].key;
    total += BuiltInPresets(keys[i]).size();
  }
  EXPECT_EQ(total, 382u);
  // Fewer than 83 entries in the set would mean that a format key is listed twice.
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 83u);
  // Unknown formats give an empty range, not an error, and "vf_mp4" shows that the case of the key
  // counts.
  EXPECT_TRUE(BuiltInPresets("VF_unknown").empty());
  EXPECT_TRUE(BuiltInPresets("vf_mp4").empty());
  EXPECT_TRUE(BuiltInPresets("").empty());
}

// Every preset names codecs that exist (none for a stream its format lacks) and
// leaves the absent stream at zero. Values outside a codec's fixed lists are
// legitimate: validation turns them into the codec's default.
TEST(CatalogTables, PresetsResolveAgainstTheCodecTables)
{
  for (const char* formatKey : BuiltInPresetFormatKeys()) {
    const std::string_view format = formatKey;
    // Device formats such as VF_Apple also start with VF_ and so count as video here.
    const bool hasVideo = format.starts_with("VF_");
    const bool hasAudio = !kFormatsWithoutAudio.contains(format);
    // Names need to be unique only within one format; "Auto", for instance, occurs in several.
    std::set<std::string_view> names;
    for (const BuiltInPresetRow& row : BuiltInPresets(format)) {
      // This runs before the null check on the name, so it has to replace a null itself: building
      // a std::string from a null pointer is undefined.
      SCOPED_TRACE(std::string(format) + " / " + (row.name ? row.name : "<null>"));
      ASSERT_NE(row.name, nullptr);
      // Later checks make string views of these fields or print them, which needs real pointers.
      // Unused text must therefore be an empty string and not null.
      for (const char* text : {row.videoCodec, row.videoProfile, row.videoEncoderPreset, row.audioCodec})
        ASSERT_NE(text, nullptr);
      EXPECT_FALSE(std::string_view(row.name).empty());
      // The limit counts bytes, so a name with multi-byte characters reaches 63 sooner than its
      // visible length suggests.
      EXPECT_LE(std::string_view(row.name).size(), 63u);
      EXPECT_TRUE(names.insert(row.name).second) << "duplicate name";

      if (hasVideo) {
        // Required even when the preset disables the video stream: "Audio Only" in VF_hls still
        // names VC_libx264.
        EXPECT_NE(FindVideoCodecRow(row.videoCodec), nullptr) << row.videoCodec;
        // Exactly one of three values is allowed, so same quality and disabled cannot be combined.
        // The audio check below has no disabled value.
        EXPECT_TRUE(row.videoFlags == 0 || row.videoFlags == STREAM_SAME_QUALITY ||
                    row.videoFlags == kJobStreamDisabled);
      } else {
        EXPECT_STREQ(row.videoCodec, "");
        // The bitwise OR is zero only if all six fields are zero, so one expectation covers them
        // all.
        EXPECT_EQ(row.videoFlags | row.width | row.height | row.frameRateNum | row.frameRateDen | row.videoBitRate, 0u);
        EXPECT_STREQ(row.videoProfile, "");
        EXPECT_STREQ(row.videoEncoderPreset, "");
      }
      if (hasAudio) {
        EXPECT_NE(FindAudioCodecRow(row.audioCodec), nullptr) << row.audioCodec;
        EXPECT_TRUE(row.audioFlags == 0 || row.audioFlags == STREAM_SAME_QUALITY);
      } else {
        EXPECT_STREQ(row.audioCodec, "");
        EXPECT_EQ(row.audioFlags | row.channels | row.sampleRate | row.audioBitRate, 0u);
      }
    }
  }
}

// Pins presets by position as well as by name, so inserting a row into VF_mp4 or VF_avi can break
// the index checks even if the new row is right.
TEST(CatalogTables, VideoPresetSpotChecks)
{
  const auto mp4 = BuiltInPresets("VF_mp4");
  EXPECT_STREQ(mp4.front().name, "H.264");
  EXPECT_STREQ(mp4.front().videoCodec, "VC_libx264");
  EXPECT_EQ(mp4.front().videoFlags, STREAM_SAME_QUALITY);
  EXPECT_STREQ(mp4.front().audioCodec, "AC_aac");
  EXPECT_EQ(mp4.front().audioFlags, STREAM_SAME_QUALITY);
  EXPECT_STREQ(mp4[4].name, "H.264 - HD 720p");
  EXPECT_STREQ(mp4[4].videoProfile, "main");
  EXPECT_STREQ(mp4[6].videoProfile, "");  // only 720p and 1080p carry a profile
  EXPECT_STREQ(mp4.back().name, "XviD");
  EXPECT_STREQ(mp4.back().videoCodec, "VC_libxvid");

  const BuiltInPresetRow* audioOnly = FindPresetRow("VF_hls", "Audio Only");
  ASSERT_NE(audioOnly, nullptr);
  // Disabling the stream is expressed by the flag alone; the codec key stays filled in.
  EXPECT_EQ(audioOnly->videoFlags, kJobStreamDisabled);
  EXPECT_STREQ(audioOnly->videoCodec, "VC_libx264");
  EXPECT_EQ(audioOnly->audioFlags, STREAM_SAME_QUALITY);
  const BuiltInPresetRow* hls480 = FindPresetRow("VF_hls", "480p");
  ASSERT_NE(hls480, nullptr);
  // 480 * 16 / 9 is 853.3, taken up to the even number 854.
  EXPECT_EQ(hls480->width, 854);
  EXPECT_EQ(hls480->videoFlags | hls480->audioFlags, 0u);

  // Presets with the same name differ between formats: at a height of 360, a width of 640 is 16:9
  // and 480 is 4:3.
  EXPECT_EQ(FindPresetRow("VF_swf", "360p")->width, 640);
  EXPECT_EQ(FindPresetRow("VF_flv", "360p")->width, 480);
  EXPECT_STREQ(FindPresetRow("VF_webm", "VP8 - HD 720p")->videoEncoderPreset, "libvpx-720p");
  EXPECT_STREQ(FindPresetRow("VF_webm", "VP8 - 480p")->videoEncoderPreset, "");
  EXPECT_STREQ(FindPresetRow("VF_ts", "MPEG-2 - HD 1080p")->videoProfile, "");
  EXPECT_STREQ(FindPresetRow("VF_ts", "MPEG-2 - QHD 2K")->videoProfile, "main");
  EXPECT_STREQ(FindPresetRow("VF_trp", "Auto")->videoProfile, "");
  EXPECT_EQ(FindPresetRow("VF_mxf", "Auto")->frameRateNum, 25);
  EXPECT_EQ(FindPresetRow("VF_mxf", "Auto")->sampleRate, 48000);
  EXPECT_EQ(BuiltInPresets("VF_3g2").front().frameRateNum, 24);
  EXPECT_STREQ(BuiltInPresets("VF_avi")[12].name, "Raw video");
  EXPECT_STREQ(BuiltInPresets("VF_avi")[12].audioCodec, "AC_pcm_s16le");

  const BuiltInPresetRow* dvdLow = FindPresetRow("VF_DVD", "NTSC - Low Quality");
  ASSERT_NE(dvdLow, nullptr);
  EXPECT_EQ(dvdLow->videoBitRate, 3000000);
  // 30000/1001 is the NTSC rate of about 29.97 frames per second, kept as a ratio because no
  // integer rate expresses it.
  EXPECT_EQ(dvdLow->frameRateNum, 30000);
  EXPECT_EQ(dvdLow->frameRateDen, 1001);
  EXPECT_EQ(dvdLow->sampleRate, 44100);
  EXPECT_EQ(dvdLow->audioBitRate, 160000);
  const BuiltInPresetRow& dvdLast = BuiltInPresets("VF_DVD").back();
  EXPECT_STREQ(dvdLast.name, "PAL - High Quality");
  EXPECT_EQ(dvdLast.height, 576);
  EXPECT_EQ(dvdLast.videoBitRate, 7000000);
  EXPECT_EQ(dvdLast.sampleRate, 48000);

  const BuiltInPresetRow* vcdPal = FindPresetRow("VF_mpeg1", "VCD PAL Compatible");
  ASSERT_NE(vcdPal, nullptr);
  EXPECT_EQ(vcdPal->videoFlags, 0u);
  // 1150000 for video and 224000 for MP2 audio are the Video CD bitrates, so this preset fixes its
  // values and leaves the same-quality flag unset.
  EXPECT_EQ(vcdPal->videoBitRate, 1150000);
  EXPECT_STREQ(vcdPal->audioCodec, "AC_mp2");
  EXPECT_EQ(vcdPal->audioBitRate, 224000);
}

TEST(CatalogTables, AudioAndDevicePresetSpotChecks)
{
  const auto wma = BuiltInPresets("AF_wma");
  EXPECT_STREQ(wma.front().name, "Auto");
  // "Auto" pairs the same-quality flag with a bitrate of 0, while the last preset clears the flag
  // and gives 320000 explicitly.
  EXPECT_EQ(wma.front().audioFlags, STREAM_SAME_QUALITY);
  EXPECT_EQ(wma.front().audioBitRate, 0);
  EXPECT_STREQ(wma.back().name, "Higher Quality");
  EXPECT_EQ(wma.back().audioFlags, 0u);
  EXPECT_EQ(wma.back().audioBitRate, 320000);
  EXPECT_STREQ(wma.back().audioCodec, "AC_wmav2");
  EXPECT_EQ(FindPresetRow("AF_spx", "WB")->audioBitRate, 44200);
  // Unlike "Auto" in AF_wma, this one does not set the same-quality flag, so the name does not
  // imply the flags.
  EXPECT_EQ(FindPresetRow("AF_spx", "Auto")->audioFlags, 0u);
  // 16000 is also the only sample rate that AC_libvo_amrwbenc lists.
  EXPECT_EQ(FindPresetRow("AF_amr", "Wide-Band")->sampleRate, 16000);
  EXPECT_EQ(FindPresetRow("AF_gsm", "Auto")->audioBitRate, 13000);
  EXPECT_STREQ(BuiltInPresets("AF_wv").front().audioCodec, "AC_wavpack");

  // Within VF_Android the profile depends on the preset: baseline for 360p, main for 720p and
  // "Auto".
  EXPECT_STREQ(FindPresetRow("VF_Android", "H.264 - 360p")->videoProfile, "baseline");
  EXPECT_STREQ(FindPresetRow("VF_Android", "H.264 - HD 720p")->videoProfile, "main");
  EXPECT_STREQ(FindPresetRow("VF_Android", "Auto")->videoProfile, "main");
  for (const BuiltInPresetRow& row : BuiltInPresets("VF_Microsoft"))
    EXPECT_STREQ(row.videoProfile, "") << row.name;
  const auto amazon = BuiltInPresets("VF_Amazon");
  EXPECT_STREQ(amazon.back().name, "HD 1080p");
  EXPECT_EQ(amazon.back().width, 1920);
  const auto apple = BuiltInPresets("VF_Apple");
  EXPECT_STREQ(apple.back().name, "UHD 4K");
  EXPECT_EQ(apple.back().height, 2160);
  // Device presets point to dotted codec variants, so edits to the plain VC_libx264 row do not
  // change the limits that apply here.
  EXPECT_STREQ(apple.back().videoCodec, "VC_libx264.Apple");
  EXPECT_STREQ(apple.back().audioCodec, "AC_aac.Apple");
  const auto phone = BuiltInPresets("VF_WindowsPhone");
  EXPECT_STREQ(phone.front().name, "H.264");
  EXPECT_STREQ(phone.front().videoProfile, "main");
  const BuiltInPresetRow& last = BuiltInPresets("VF_Xiaomi").back();
  EXPECT_STREQ(last.name, "UHD 4K");
  // VF_Xiaomi borrows the Android variants, so changing those codec rows affects this format too.
  EXPECT_STREQ(last.videoCodec, "VC_libx264.Android");
  EXPECT_STREQ(last.audioCodec, "AC_aac.Android");
  // The AND keeps only bits set in both fields, so this holds when video and audio each have the
  // same-quality bit and share no other.
  EXPECT_EQ(last.videoFlags & last.audioFlags, STREAM_SAME_QUALITY);
}
