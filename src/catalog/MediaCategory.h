#pragma once

#include "catalog/MediaItem.h"

#include <memory>
#include <vector>

class CMediaFormat;

// A group of formats in the format lists ("Video", "Audio", "Device").
class CMediaCategory final : public CMediaItem {
 public:
  CMediaCategory(QString key, QString name, int mediaType);
  ~CMediaCategory() override;

  std::vector<std::unique_ptr<CMediaFormat>> formats;  // display order
  int defaultFormatIndex = 0;                          // kept in the file, not used otherwise
};
