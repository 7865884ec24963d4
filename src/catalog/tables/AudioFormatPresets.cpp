/*
 * Defines the built-in presets of the audio-only formats and ties each format key to its list.
 * Formats with a choice of bit rates mostly take the shared five-step ladder, while the others
 * have short lists of their own. Each preset has an empty video half and refers to its audio codec
 * by key, so that key must match a row of the codec table exactly. The tables hold spans over
 * static arrays, which therefore stay valid after they are handed out.
 */
#include "catalog/tables/BuiltInPresetParts.h"

#include <array>

namespace {

// "Auto" keeps the source quality; the other steps ask for fixed bit rates.
constexpr std::array<BuiltInPresetRow, 5> QualityLadder(const char* codec)
{
  // "Auto" comes first because index 0 is the default preset. In the other rows the two zeros are
  // channels and sample rate, so only the bit rate is fixed: {0, codec, 0, 0, 128000} sets
  // audioBitRate to 128000. Each of the four rates should be in the codec's bit-rate list, as it
  // is for the codecs used below.
  return {
      Preset("Auto", kNoVideo, {kSame, codec}),
      Preset("Low Quality", kNoVideo, {0, codec, 0, 0, 128000}),
      Preset("Medium Quality", kNoVideo, {0, codec, 0, 0, 192000}),
      Preset("High Quality", kNoVideo, {0, codec, 0, 0, 256000}),
      Preset("Higher Quality", kNoVideo, {0, codec, 0, 0, 320000}),
  };
}

constexpr auto kMp3Presets = QualityLadder("AC_libmp3lame");
constexpr auto kAacPresets = QualityLadder("AC_aac");
constexpr auto kAc3Presets = QualityLadder("AC_ac3");
// Has the same content as kAacPresets but is an array of its own, so one format can change without
// the others.
constexpr auto kM4aPresets = QualityLadder("AC_aac");
constexpr auto kM4bPresets = QualityLadder("AC_aac");
constexpr auto kM4rPresets = QualityLadder("AC_aac");
constexpr auto kMkaPresets = QualityLadder("AC_aac");
constexpr auto kOggPresets = QualityLadder("AC_libvorbis");
constexpr auto kOpusPresets = QualityLadder("AC_libopus");
constexpr auto kWmaPresets = QualityLadder("AC_wmav2");

// clang-format off
constexpr BuiltInPresetRow kAdxPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_adpcm_adx"})};
constexpr BuiltInPresetRow kAiffPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_pcm_s16be"})};
constexpr BuiltInPresetRow kAlacPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_alac"})};
constexpr BuiltInPresetRow kAmrPresets[] = {
    Preset("Narrow-Band", kNoVideo, {0, "AC_libopencore_amrnb", 1, 8000, 12200}),
    Preset("Wide-Band", kNoVideo, {0, "AC_libvo_amrwbenc", 1, 16000, 15850}),
};
constexpr BuiltInPresetRow kAstPresets[] = {Preset("Auto", kNoVideo, {kSame, "AC_pcm_s16be_planar"})};
constexpr BuiltInPresetRow kAuPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_pcm_s16be"})};
constexpr BuiltInPresetRow kCafPresets[] = {Preset("Auto", kNoVideo, {kSame, "AC_pcm_s16be"})};
constexpr BuiltInPresetRow kDtsPresets[] = {Preset("Auto", kNoVideo, {kSame, "AC_dca"})};
constexpr BuiltInPresetRow kFlacPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_flac"})};
// Repeats the single channel count, sample rate and bit rate that the codec's lists allow; other
// numbers here would match no entry.
constexpr BuiltInPresetRow kGsmPresets[] = {Preset("Auto", kNoVideo, {0, "AC_libgsm_ms", 1, 8000, 13000})};
constexpr BuiltInPresetRow kIlbcPresets[] = {Preset("Auto", kNoVideo, {0, "AC_libilbc"})};
constexpr BuiltInPresetRow kMmfPresets[] = {Preset("Auto", kNoVideo, {0, "AC_adpcm_yamaha", 1, 8000, 32000})};
constexpr BuiltInPresetRow kMp2Presets[] = {Preset("Auto", kNoVideo, {kSame, "AC_mp2"})};
constexpr BuiltInPresetRow kOgaPresets[] = {Preset("Auto", kNoVideo, {kSame, "AC_flac"})};
// The last field is the bit rate; 24600 and 44200 are both entries of the Speex list kAB8.
constexpr BuiltInPresetRow kSpxPresets[] = {
    Preset("Auto", kNoVideo, {0, "AC_libspeex"}),
    Preset("NB", kNoVideo, {0, "AC_libspeex", 0, 0, 24600}),
    Preset("WB", kNoVideo, {0, "AC_libspeex", 0, 0, 44200}),
};
constexpr BuiltInPresetRow kW64Presets[] = {Preset("Auto", kNoVideo, {kSame, "AC_pcm_s16le"})};
constexpr BuiltInPresetRow kWavPresets[] = {Preset("Lossless", kNoVideo, {kSame, "AC_pcm_s16le"})};
constexpr BuiltInPresetRow kWvPresets[] = {Preset("Auto", kNoVideo, {kSame, "AC_wavpack"})};

// MP3 leads and the rest follow by key. This order is what BuiltInPresetFormatKeys reports within
// the audio group, and a key entered twice would hide its second table from BuiltInPresets.
constexpr BuiltInPresetTable kAudioTables[] = {
    {"AF_mp3", kMp3Presets},
    {"AF_aac", kAacPresets},
    {"AF_ac3", kAc3Presets},
    {"AF_adx", kAdxPresets},
    {"AF_aiff", kAiffPresets},
    {"AF_alac", kAlacPresets},
    {"AF_amr", kAmrPresets},
    {"AF_ast", kAstPresets},
    {"AF_au", kAuPresets},
    {"AF_caf", kCafPresets},
    {"AF_dts", kDtsPresets},
    {"AF_flac", kFlacPresets},
    {"AF_gsm", kGsmPresets},
    {"AF_ilbc", kIlbcPresets},
    {"AF_m4a", kM4aPresets},
    {"AF_m4b", kM4bPresets},
    {"AF_m4r", kM4rPresets},
    {"AF_mka", kMkaPresets},
    {"AF_mmf", kMmfPresets},
    {"AF_mp2", kMp2Presets},
    {"AF_oga", kOgaPresets},
    {"AF_ogg", kOggPresets},
    {"AF_opus", kOpusPresets},
    {"AF_spx", kSpxPresets},
    {"AF_w64", kW64Presets},
    {"AF_wav", kWavPresets},
    {"AF_wma", kWmaPresets},
    {"AF_wv", kWvPresets},
};
// clang-format on

}  // namespace

std::span<const BuiltInPresetTable> AudioFormatPresetTables()
{
  return kAudioTables;
}
