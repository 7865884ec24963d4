/*
 * Picks the format class by the row's key; the match is exact, and the GIF and HLS keys get their
 * own classes.
 */
#include "catalog/FormatFactory.h"

#include "catalog/GifFormat.h"
#include "catalog/HlsFormat.h"
#include "catalog/tables/MediaFormatRows.h"

#include <string_view>

std::unique_ptr<CMediaFormat> CreateMediaFormat(const MediaFormatRow& row)
{
  const std::string_view key(row.key);
  if (key == "VF_gif")
    return std::make_unique<CGifFormat>(row);
  if (key == "VF_hls")
    return std::make_unique<CHlsFormat>(row);
  return std::make_unique<CMediaFormat>(row);
}
