#include "catalog/MediaCategory.h"

#include "catalog/MediaFormat.h"
#include "catalog/MediaTypes.h"

#include <utility>

CMediaCategory::CMediaCategory(QString key, QString name, int mediaType)
    : CMediaItem(MEDIA_CATEGORY, std::move(key), std::move(name), mediaType)
{
}

CMediaCategory::~CMediaCategory() = default;
