#pragma once

#include <QString>

#include <cstdint>

// Common base of categories, formats and codecs.
class CMediaItem {
 public:
  CMediaItem() = default;
  CMediaItem(uint32_t flags, QString key, QString name, int mediaType);
  virtual ~CMediaItem() = default;
  CMediaItem(const CMediaItem&) = delete;
  CMediaItem& operator=(const CMediaItem&) = delete;

  // mediaType when set; otherwise derived from the video and audio flags.
  int GetMediaType() const;

  uint32_t flags = 0;
  QString key;         // "MFC_", "AF_"/"VF_" or "AC_"/"VC_" followed by the identifier
  QString name;        // display name
  int mediaType = -1;  // -1 unset, 0 devices, 1 video, 2 audio
};
