#pragma once

#include <cstdint>
#include <span>

// The built-in formats and categories as plain data; BuildCategories turns
// them into objects.

struct MediaFormatRow {
  const char* key;
  const char* name;
  const char* extension;
  const char* muxer;
  uint32_t flags;           // MEDIA_VIDEO, MEDIA_AUDIO, MEDIA_DEVICE
  bool hidden;              // left out of the format lists until the user enables it
  const char* videoCodecs;  // codec keys separated by blanks, the first is the default
  const char* audioCodecs;
};

struct MediaCategoryRow {
  const char* key;
  const char* name;
  int mediaType;
  uint32_t flags;
  std::span<const MediaFormatRow> formats;
};

// The categories in display order, each with its formats in display order.
std::span<const MediaCategoryRow> MediaCategoryRows();
