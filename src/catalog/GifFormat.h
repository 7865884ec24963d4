#pragma once

#include "catalog/MediaFormat.h"

// Animated GIF: gets its own preparation and two-pass palette conversion.
class CGifFormat : public CMediaFormat {
 public:
  explicit CGifFormat(const MediaFormatRow& row) : CMediaFormat(row) {}
  ~CGifFormat() override;
};
