#pragma once

#include "catalog/MediaTypes.h"

#include <cstdint>
#include <span>
#include <string_view>

// The built-in catalogue as plain data. The factory builds codec, format and
// preset objects from these rows; nothing here has behaviour.

struct AudioCodecRow {
  const char* key;
  const char* name;
  const char* encoder;
  uint32_t flags;
  int defaultChannels;
  int defaultSampleRate;
  int defaultBitRate;
  std::span<const int> channels;
  std::span<const int> sampleRates;
  std::span<const int> bitRates;
  int minSampleRate = 0;
  const char* profile = "";
  const char* tag = "";
  const char* extraOptions = "";
};

struct VideoCodecRow {
  const char* key;
  const char* name;
  const char* encoder;
  uint32_t flags;
  int sizeAlignment;
  MediaSize defaultSize;
  MediaRatio defaultFrameRate;
  int defaultBitRate;
  std::span<const MediaSize> resolutions;
  std::span<const MediaRatio> frameRates;
  std::span<const int> bitRates;
  MediaRatio minFrameRate = {};
  const char* profile = "";
  const char* tag = "";
  const char* extraOptions = "";
};

// One built-in preset. Record flags, aspect ratio, audio profile and audio
// encoder preset are 0 or empty in every built-in record.
struct BuiltInPresetRow {
  const char* name;
  uint32_t videoFlags;
  const char* videoCodec;
  int width;
  int height;
  int frameRateNum;
  int frameRateDen;
  int videoBitRate;
  const char* videoProfile;
  const char* videoEncoderPreset;
  uint32_t audioFlags;
  const char* audioCodec;
  int channels;
  int sampleRate;
  int audioBitRate;
};

// Rows in key order; lookups by exact key give null when the key is unknown.
std::span<const AudioCodecRow> AudioCodecRows();
std::span<const VideoCodecRow> VideoCodecRows();
const AudioCodecRow* FindAudioCodecRow(std::string_view key);
const VideoCodecRow* FindVideoCodecRow(std::string_view key);

// The built-in presets of a format in table order (index 0 is the default);
// empty for an unknown format key.
std::span<const BuiltInPresetRow> BuiltInPresets(std::string_view formatKey);
// Every format key that has a preset table, in catalogue order.
std::span<const char* const> BuiltInPresetFormatKeys();
