#include "catalog/MediaFormatCatalog.h"

#include "catalog/FormatFactory.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatsFile.h"
#include "catalog/MediaTypes.h"
#include "catalog/tables/MediaFormatRows.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

CMediaFormatCatalog::CMediaFormatCatalog() = default;

CMediaFormatCatalog::~CMediaFormatCatalog() = default;

int CMediaFormatCatalog::Load(const QString& folder)
{
  categories.clear();
  modified = 0;
  if (BuildCategories() != 0)
    return -1;
  filePath = folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName));
  const int read = filePath.isEmpty() ? -1 : ReadMediaFormatsFile(*this, filePath);
  backUpBeforeSave = read == 1;
  if (read == 0)
    return 0;
  for (const auto& category : categories) {
    for (const auto& format : category->formats)
      format->LoadBuiltInPresets();
  }
  modified = 1;
  return 0;
}

int CMediaFormatCatalog::Save()
{
  if (categories.empty() || filePath.isEmpty() || !modified)
    return 1;
  QByteArray document;
  if (!WriteMediaFormatsDocument(*this, document))
    return -1;
  if (backUpBeforeSave) {
    QFile old(filePath);
    if (old.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = old.readAll();
      // Without the copy the other version's file is not replaced.
      QSaveFile backup(filePath + QStringLiteral(".bak"));
      if (old.error() != QFileDevice::NoError || !backup.open(QIODevice::WriteOnly) ||
          backup.write(bytes) != bytes.size() || !backup.commit())
        return -1;
    }
  }
  // QSaveFile writes beside the target and renames on commit, so a crash or a
  // full disk leaves the previous file intact.
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly))
    return -1;
  if (file.write(document) != document.size())
    return -1;  // the unfinished copy is discarded with the QSaveFile
  if (!file.commit())
    return -1;
  backUpBeforeSave = false;
  return 0;
}

int CMediaFormatCatalog::BuildCategories()
{
  for (const MediaCategoryRow& categoryRow : MediaCategoryRows()) {
    auto category = std::make_unique<CMediaCategory>(QString::fromUtf8(categoryRow.key),
                                                     QString::fromUtf8(categoryRow.name), categoryRow.mediaType);
    category->flags = categoryRow.flags;
    category->formats.reserve(categoryRow.formats.size());
    for (const MediaFormatRow& formatRow : categoryRow.formats) {
      auto format = CreateMediaFormat(formatRow);
      if (formatRow.hidden)
        format->flags |= MEDIA_HIDDEN;
      category->formats.push_back(std::move(format));
    }
    categories.push_back(std::move(category));
  }
  return 0;
}

CMediaFormat* CMediaFormatCatalog::FindFormat(const QString& key) const
{
  for (const auto& category : categories) {
    for (const auto& format : category->formats) {
      if (format->key.compare(key, Qt::CaseInsensitive) == 0)
        return format.get();
    }
  }
  return nullptr;
}

QString CMediaFormatCatalog::DefaultFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brindlow/Tessaly");
}
