/*
 * Keeps an item's identity and derives its media type when none is set.
 */
#include "catalog/MediaItem.h"

#include "catalog/MediaTypes.h"

#include <utility>

CMediaItem::CMediaItem(uint32_t itemFlags, QString itemKey, QString itemName, int itemMediaType)
    : flags(itemFlags), key(std::move(itemKey)), name(std::move(itemName)), mediaType(itemMediaType)
{
}

int CMediaItem::GetMediaType() const
{
  if (mediaType != -1)
    return mediaType;
  // Video is tested first, so an item with both flags gives 1.
  if (flags & MEDIA_VIDEO)
    return 1;
  if (flags & MEDIA_AUDIO)
    return 2;
  return -1;
}
