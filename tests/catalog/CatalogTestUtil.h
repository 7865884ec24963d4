/*
 * Builds what the catalogue tests start from: a catalogue loaded without a directory, references
 * to its formats and presets, and filled-in stream descriptions. The lookups throw when nothing
 * matches, so a misspelt key ends the test with that key in the message. The references point into
 * the catalogue, which has to outlive them.
 */
#pragma once

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "media/MediaInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace catalogtest {

// A catalogue with the built-in presets and no file behind it.
inline std::unique_ptr<CMediaFormatCatalog> BuiltInCatalog()
{
  auto catalog = std::make_unique<CMediaFormatCatalog>();
  EXPECT_EQ(catalog->Load(QString()), 0);
  return catalog;
}

// The reference is mutable although the catalogue is const, so a test can change the catalogue
// through it.
inline CMediaFormat& Format(const CMediaFormatCatalog& catalog, const char* key)
{
  CMediaFormat* format = catalog.FindFormat(QString::fromUtf8(key));
  if (!format)
    throw std::runtime_error(std::string("no format ") + key);
  return *format;
}

inline CMediaPreset& Preset(const CMediaFormat& format, const char* name)
{
  for (const auto& preset : format.presets) {
    // Case counts here.
    if (preset->record.name.str() == QString::fromUtf8(name))
      return *preset;
  }
  throw std::runtime_error(std::string("no preset ") + name);
}

inline CMediaStreamInfo VideoStream(int width, int height, int rateNum = 25, int rateDen = 1, int bitRate = 0)
{
  CMediaStreamInfo s;
  s.type = kStreamVideo;
  s.width = width;
  s.height = height;
  s.frameRateNum = rateNum;
  s.frameRateDen = rateDen;
  s.bitRate = bitRate;
  return s;
}

inline CMediaStreamInfo AudioStream(int channels, int sampleRate, int bitRate = 0)
{
  CMediaStreamInfo s;
  s.type = kStreamAudio;
  s.channels = channels;
  s.sampleRate = sampleRate;
  s.bitRate = bitRate;
  return s;
}

}  // namespace catalogtest
