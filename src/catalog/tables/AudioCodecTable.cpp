/*
 * Holds the built-in audio codecs as constant rows and finds one by its exact key. A row names its
 * encoder, gives default channels, sample rate and bit rate, and points to three value lists,
 * which several rows may share, so editing a list changes each codec that uses it. Fields are
 * filled by position, and the three lists have the same type, so swapping two of them still
 * compiles. Rows and lists are static constants, so the returned span, the row pointers and the
 * lists inside them stay valid for the whole run.
 */
#include "catalog/tables/CatalogTables.h"

#include <algorithm>

namespace {

// On audio codecs the "any size" bit means any channel count.
constexpr uint32_t kBitRate = CODEC_ANY_BITRATE;
constexpr uint32_t kRate = CODEC_ANY_RATE;
constexpr uint32_t kChannels = CODEC_ANY_SIZE;
constexpr uint32_t kAny = kBitRate | kRate | kChannels;

// Value lists in display order; 0 is the same-as-source or "Auto" entry. Labels are shared by several codecs.

// Bit rates in bits per second.
constexpr int kAB1[] = {0,      8000,   16000,  20000,  24000,  28000,  32000,  40000,  48000,
                        56000,  64000,  80000,  96000,  112000, 128000, 160000, 192000, 224000,
                        256000, 320000, 384000, 448000, 512000, 640000, 768000};
// Without a 0 entry, the 3g2 and 3gp AAC rows that use this list need a real default bit rate;
// theirs is 12200, the second entry.
constexpr int kAB2[] = {8000,  12200, 16000, 20000,  24000,  28000,  32000,  40000,  48000,  56000,
                        64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000};
// Equals kAB1 from 32000 upwards, with no 0 entry, so the DVD row for AC3 names a real default,
// 192000.
constexpr int kAB3[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,  112000, 128000, 160000,
                        192000, 224000, 256000, 320000, 384000, 448000, 512000, 640000, 768000};
// Offers no real bit rate. For a codec such as 16-bit PCM the rate follows from the samples: 48000
// Hz x 2 channels x 16 bits gives 1536000 bits per second, so there is nothing to choose.
constexpr int kAB4[] = {0};
constexpr int kAB5[] = {0,     16000,  24000,  32000,  40000,  48000,  56000,  64000,  80000,
                        96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 512000};
constexpr int kAB6[] = {0,      32000,  40000,  48000,  56000,  64000,  80000, 96000,
                        112000, 128000, 160000, 192000, 224000, 256000, 320000};
// The eight fixed modes of AMR narrow-band; a value between them is not a valid mode. The codec
// row defaults to 6700, while the built-in Narrow-Band preset asks for the highest, 12200.
constexpr int kAB7[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
// The uneven values 24600 and 44200 are the ones the built-in Speex presets NB and WB ask for;
// without them those presets would have no matching entry.
constexpr int kAB8[] = {0, 2150, 4000, 8000, 16000, 20000, 24000, 24600, 28000, 32000, 40000, 44200};
// The nine fixed modes of AMR wide-band. The codec row and the Wide-Band preset both use 15850, so
// keep that entry.
constexpr int kAB9[] = {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};
// The same steps as kAB1 except that 8000 is left out.
constexpr int kAB10[] = {0,      16000,  20000,  24000,  28000,  32000,  40000,  48000,
                         56000,  64000,  80000,  96000,  112000, 128000, 160000, 192000,
                         224000, 256000, 320000, 384000, 448000, 512000, 640000, 768000};
constexpr int kAB11[] = {0,      24000,  32000,  40000,  48000,  56000,  64000,  80000, 96000,
                         112000, 128000, 160000, 192000, 224000, 256000, 320000, 512000};

// Channel counts.
constexpr int kC1[] = {0, 1, 2, 6};
constexpr int kC2[] = {0, 1, 2};
constexpr int kC3[] = {1};
constexpr int kC4[] = {1, 2};

// Sample rates in Hz.
constexpr int kS1[] = {0,     6000,  8000,  11025, 12000, 16000, 22050, 24000,
                       32000, 44100, 48000, 64000, 72000, 88200, 96000, 192000};
// The same rates as kS3 but without 0, so rows that use it give a real default, 44100.
constexpr int kS2[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kS3[] = {0, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kS4[] = {32000, 44100, 48000};
constexpr int kS5[] = {8000};
// Starts at 16000 after the 0 entry, which agrees with the minimum sample rate at the end of the
// AC_libmp3lame.mp4 row. A lower rate added here would fall below that minimum.
constexpr int kS6[] = {0, 16000, 22050, 24000, 32000, 44100, 48000};
// The narrow-band, wide-band and ultra-wide-band rates of Speex, after the 0 entry.
constexpr int kS7[] = {0, 8000, 16000, 32000};
constexpr int kS8[] = {48000};
constexpr int kS9[] = {0, 8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr int kS10[] = {0, 8000, 16000, 22050, 32000, 44100, 48000};

// Short lists of one or two codecs.
constexpr int kYamahaBitRates[] = {32000};
// Follows from the frame size of this GSM variant: 65 bytes hold 320 samples, so at 8000 Hz 520
// bits last 0.04 s, which is 13000 bits per second.
constexpr int kGsmBitRates[] = {13000};
// The two iLBC modes: 13330 goes with 30 ms frames and 15200 with 20 ms frames.
constexpr int kIlbcBitRates[] = {0, 13330, 15200};
// There is no 0 entry, and the FLV row also leaves out kRate, so its default has to be one of
// these rates; it is 44100.
constexpr int kFlvSampleRates[] = {11025, 22050, 44100};
constexpr int kAmrWbSampleRates[] = {16000};
constexpr int kVcdSampleRates[] = {44100};

// clang-format off
// key, name, encoder, flags, default channels / sample rate / bit rate, channel list, sample-rate list,
// bit-rate list[, minimum sample rate]
constexpr AudioCodecRow kAudioCodecs[] = {
  {"AC_aac", "AAC", "aac", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_aac.3g2", "AAC", "aac", kAny, 0, 44100, 12200, kC2, kS2, kAB2},
  {"AC_aac.3gp", "AAC", "aac", kAny, 0, 44100, 12200, kC2, kS2, kAB2},
  {"AC_aac.Android", "AAC", "aac", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_aac.Apple", "AAC", "aac", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_aac.BlackBerry", "AAC", "aac", kAny, 0, 44100, 128000, kC1, kS3, kAB1},
  {"AC_aac.WindowsPhone", "AAC", "aac", kAny, 0, 44100, 128000, kC1, kS3, kAB1},
  {"AC_ac3", "AC3", "ac3", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_ac3.DVD", "AC3", "ac3", kAny, 2, 48000, 192000, kC1, kS4, kAB3},
  {"AC_adpcm_adx", "SEGA CRI ADX ADPCM", "adpcm_adx", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_adpcm_ima_wav", "ADPCM IMA WAV", "adpcm_ima_wav", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_adpcm_ms", "ADPCM Microsoft", "adpcm_ms", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_adpcm_yamaha", "ADPCM Yamaha", "adpcm_yamaha", 0, 1, 8000, 32000, kC3, kS5, kYamahaBitRates},
  {"AC_alac", "ALAC", "alac", kAny, 0, 0, 0, kC2, kS1, kAB4},
  {"AC_dca", "DCA", "dca", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_flac", "FLAC", "flac", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_libgsm_ms", "GSM MS", "libgsm_ms", 0, 1, 8000, 13000, kC3, kS5, kGsmBitRates},
  {"AC_libilbc", "iLBC", "libilbc", 0, 1, 8000, 0, kC3, kS5, kIlbcBitRates},
  {"AC_libmp3lame", "MP3", "libmp3lame", kAny, 0, 0, 0, kC2, kS3, kAB5},
  {"AC_libmp3lame.flv", "MP3", "libmp3lame", kBitRate | kChannels, 0, 44100, 128000, kC2, kFlvSampleRates, kAB6},
  {"AC_libmp3lame.mp4", "MP3", "libmp3lame", kAny, 0, 0, 0, kC2, kS6, kAB5, 16000},
  {"AC_libopencore_amrnb", "AMR Narrow-Band", "libopencore_amrnb", 0, 1, 8000, 6700, kC3, kS5, kAB7},
  {"AC_libopus", "Opus", "libopus", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_libspeex", "Speex", "libspeex", kAny, 0, 0, 0, kC2, kS7, kAB8},
  {"AC_libvo_amrwbenc", "AMR Wide-Band", "libvo_amrwbenc", 0, 1, 16000, 15850, kC3, kAmrWbSampleRates, kAB9},
  {"AC_libvorbis", "Vorbis", "libvorbis", kAny, 0, 0, 0, kC1, kS3, kAB5},
  {"AC_mp2", "MP2", "mp2", kAny, 0, 0, 0, kC2, kS6, kAB1},
  {"AC_mp2.DVD", "MP2", "mp2", kAny, 2, 48000, 192000, kC2, kS4, kAB10},
  {"AC_mp2.VCD", "MP2", "mp2", kAny, 2, 44100, 0, kC2, kVcdSampleRates, kAB10},
  {"AC_pcm_alaw", "PCM A-law", "pcm_alaw", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_mulaw", "PCM mu-law", "pcm_mulaw", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_s16be", "PCM s16be", "pcm_s16be", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_s16be_planar", "PCM s16be planar", "pcm_s16be_planar", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_s16le", "PCM s16le", "pcm_s16le", kRate | kChannels, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_s16le.dv", "PCM s16le", "pcm_s16le", kChannels, 2, 48000, 0, kC4, kS8, kAB4},
  {"AC_pcm_s16le.gxf", "PCM s16le", "pcm_s16le", 0, 1, 48000, 0, kC3, kS8, kAB4},
  {"AC_pcm_s16le.mxf", "PCM s16le", "pcm_s16le", kChannels, 2, 48000, 0, kC4, kS8, kAB4},
  {"AC_pcm_s24be", "PCM s24be", "pcm_s24be", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_pcm_s24le", "PCM s24le", "pcm_s24le", kAny, 0, 0, 0, kC1, kS1, kAB1},
  {"AC_pcm_s8", "PCM s8", "pcm_s8", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_pcm_u8", "PCM u8", "pcm_u8", kAny, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_wavpack", "WavPack", "wavpack", kRate | kChannels, 0, 0, 0, kC1, kS1, kAB4},
  {"AC_wmav1", "WMAV1", "wmav1", kAny, 0, 0, 0, kC2, kS9, kAB1},
  {"AC_wmav2", "WMAV2", "wmav2", 0, 0, 0, 0, kC2, kS10, kAB11},
};
// clang-format on

}  // namespace

std::span<const AudioCodecRow> AudioCodecRows()
{
  return kAudioCodecs;
}

const AudioCodecRow* FindAudioCodecRow(std::string_view key)
{
  // Compares the text, not the pointers, and is case-sensitive. The scan is linear, so a lookup
  // does not depend on the rows being sorted, and "AC_aac" does not match "AC_aac.3gp".
  const auto* it = std::find_if(std::begin(kAudioCodecs), std::end(kAudioCodecs),
                                [key](const AudioCodecRow& row) { return key == row.key; });
  return it == std::end(kAudioCodecs) ? nullptr : it;
}
