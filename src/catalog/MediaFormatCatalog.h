#pragma once

#include <QString>

#include <memory>
#include <vector>

class CMediaCategory;
class CMediaFormat;

// The one catalogue of output formats: categories own formats, formats own
// their codecs and presets. The user's changes live in MediaFormats.xml.
class CMediaFormatCatalog {
 public:
  CMediaFormatCatalog();
  virtual ~CMediaFormatCatalog();
  CMediaFormatCatalog(const CMediaFormatCatalog&) = delete;
  CMediaFormatCatalog& operator=(const CMediaFormatCatalog&) = delete;

  // Rebuilds the catalogue and applies `folder`/MediaFormats.xml; when that
  // file is missing, unusable or of another version, every format gets its
  // built-in presets and the catalogue is marked modified. 0, or -1 when the
  // catalogue cannot be built. An empty folder means no file at all.
  int Load(const QString& folder);
  // Writes the file (replacing it atomically) when the catalogue has
  // categories, a file path and the modified mark, which stays set. A file
  // that Load could not use is first kept as "MediaFormats.xml.bak" (one
  // copy, replaced each time) and that is logged once.
  // 0 written, 1 nothing to do, -1 the file could not be written.
  int Save();
  // Creates the built-in categories and formats, without presets. 0, or non-zero on failure.
  virtual int BuildCategories();

  // The first format, in display order, whose key equals `key` ignoring case; null when none.
  CMediaFormat* FindFormat(const QString& key) const;

  // The user data folder that holds MediaFormats.xml.
  static QString DefaultFolder();
  static constexpr const char* kFileName = "MediaFormats.xml";

  QString version = QStringLiteral("4.2.0");                // written to and required of the file
  std::vector<std::unique_ptr<CMediaCategory>> categories;  // display order
  int modified = 0;                                         // the file must be written
  QString filePath;                                         // empty until Load
  // Why the file at filePath was not used ("cannot be read", "is of another
  // version"); empty when it was read or is missing. It is kept aside before
  // the next save replaces it.
  QString unusedFileReason;
};
