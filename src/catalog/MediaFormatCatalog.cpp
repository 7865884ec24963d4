/*
 * Builds the format catalogue from the built-in tables, lays the user's file over it and writes it
 * back. Load runs BuildCategories first, because the file is applied to categories and formats
 * that already exist, and falls back to the built-in presets when the file gives nothing usable.
 * It leaves behind the path, the modified mark and the reason a file went unused, and Save depends
 * on all three. While the path is empty, Save returns 1 without writing.
 */
#include "catalog/MediaFormatCatalog.h"

#include "catalog/FormatFactory.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatsFile.h"
#include "catalog/MediaTypes.h"
#include "catalog/tables/MediaFormatRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

CMediaFormatCatalog::CMediaFormatCatalog() = default;

CMediaFormatCatalog::~CMediaFormatCatalog() = default;

int CMediaFormatCatalog::Load(const QString& folder)
{
  // The categories own their formats, so pointers obtained from FindFormat before this call no
  // longer point to live objects.
  categories.clear();
  modified = 0;
  if (BuildCategories() != 0)
    return -1;
  filePath = folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName));
  unusedFileReason.clear();
  const int read = filePath.isEmpty() ? -1 : ReadMediaFormatsFile(*this, filePath);
  if (read == 0)
    return 0;
  if (!filePath.isEmpty() && QFileInfo::exists(filePath))
    unusedFileReason = read == 1 ? QStringLiteral("is of another version") : QStringLiteral("cannot be read");
  // A read that fails part way may already have filled some formats; loading the built-in presets
  // replaces what it left in their lists.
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
  // The document is complete in memory before a file is touched, so a failure here leaves the disk
  // as it was.
  QByteArray document;
  if (!WriteMediaFormatsDocument(*this, document))
    return -1;
  if (!unusedFileReason.isEmpty() && QFileInfo::exists(filePath)) {
    // The user's presets may still be in there: never replace it unseen.
    const QString backup = filePath + QStringLiteral(".bak");
    QFile old(filePath);
    // The copy also goes through QSaveFile, so an earlier backup is replaced only after the new
    // one is fully written.
    QSaveFile copy(backup);
    if (!old.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
      return -1;
    const QByteArray bytes = old.readAll();
    if (copy.write(bytes) != bytes.size() || !copy.commit())
      return -1;
    qCWarning(lcMediaFormats).noquote() << QStringLiteral("%1 %2; it is kept as %3")
                                               .arg(QDir::toNativeSeparators(filePath), unusedFileReason,
                                                    QDir::toNativeSeparators(backup));
    // Cleared once the copy exists, or the next save would overwrite that backup with the file
    // written below.
    unusedFileReason.clear();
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
      // This is only the starting value: ReadFormat replaces the whole flag word when the file
      // gives one.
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
