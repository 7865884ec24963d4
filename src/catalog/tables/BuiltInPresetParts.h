#pragma once

#include "catalog/tables/CatalogTables.h"
#include "media/EncodeJob.h"

#include <span>

// Building blocks of the built-in preset tables, shared by the files that hold
// the video, audio and device presets. Not part of the catalogue's interface.

struct BuiltInPresetTable {
  const char* formatKey;
  std::span<const BuiltInPresetRow> presets;
};

// The tables of each category in catalogue order.
std::span<const BuiltInPresetTable> VideoFormatPresetTables();
std::span<const BuiltInPresetTable> AudioFormatPresetTables();
std::span<const BuiltInPresetTable> DeviceFormatPresetTables();

inline constexpr uint32_t kSame = STREAM_SAME_QUALITY;
inline constexpr uint32_t kDisabled = kJobStreamDisabled;

// The video half of a preset, in record order; a zero or empty field means
// "same as source" or "codec default".
struct PresetVideoPart {
  uint32_t flags = 0;
  const char* codec = "";
  int width = 0;
  int height = 0;
  int frameRateNum = 0;
  int frameRateDen = 0;
  int bitRate = 0;
  const char* profile = "";
  const char* encoderPreset = "";
};

struct PresetAudioPart {
  uint32_t flags = 0;
  const char* codec = "";
  int channels = 0;
  int sampleRate = 0;
  int bitRate = 0;
};

// Formats without one of the streams leave its half empty.
inline constexpr PresetVideoPart kNoVideo{};
inline constexpr PresetAudioPart kNoAudio{};

constexpr BuiltInPresetRow Preset(const char* name, const PresetVideoPart& video, const PresetAudioPart& audio)
{
  return {
      .name = name,
      .videoFlags = video.flags,
      .videoCodec = video.codec,
      .width = video.width,
      .height = video.height,
      .frameRateNum = video.frameRateNum,
      .frameRateDen = video.frameRateDen,
      .videoBitRate = video.bitRate,
      .videoProfile = video.profile,
      .videoEncoderPreset = video.encoderPreset,
      .audioFlags = audio.flags,
      .audioCodec = audio.codec,
      .channels = audio.channels,
      .sampleRate = audio.sampleRate,
      .audioBitRate = audio.bitRate,
  };
}
