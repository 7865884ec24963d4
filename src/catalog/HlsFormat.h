#pragma once

#include "catalog/MediaFormat.h"

// HLS output: a playlist that keeps every segment.
class CHlsFormat : public CMediaFormat {
 public:
  explicit CHlsFormat(const MediaFormatRow& row) : CMediaFormat(row) {}
  ~CHlsFormat() override;
};
