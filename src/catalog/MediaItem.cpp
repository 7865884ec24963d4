#include "catalog/MediaItem.h"

#include "catalog/MediaTypes.h"

#include <utility>

CMediaItem::CMediaItem(uint32_t flags, QString key, QString name, int mediaType)
    : flags(flags), key(std::move(key)), name(std::move(name)), mediaType(mediaType)
{
}

int CMediaItem::GetMediaType() const
{
  if (mediaType != -1)
    return mediaType;
  if (flags & MEDIA_VIDEO)
    return 1;
  if (flags & MEDIA_AUDIO)
    return 2;
  return -1;
}
