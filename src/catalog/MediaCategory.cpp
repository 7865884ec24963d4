/*
 * Builds a category as a CMediaItem carrying MEDIA_CATEGORY, the bit that tells it from a format.
 */
#include "catalog/MediaCategory.h"

#include "catalog/MediaFormat.h"
#include "catalog/MediaTypes.h"

#include <utility>

CMediaCategory::CMediaCategory(QString categoryKey, QString categoryName, int categoryMediaType)
    : CMediaItem(MEDIA_CATEGORY, std::move(categoryKey), std::move(categoryName), categoryMediaType)
{
}

// Defaulted here because unique_ptr needs the complete CMediaFormat to delete the formats.
CMediaCategory::~CMediaCategory() = default;
