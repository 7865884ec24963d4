// libFuzzer target for MediaFormats.xml: any bytes read into the catalogue
// must neither crash nor leave it in a state that cannot be written back.
#include "FuzzFile.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaFormatsFile.h"

#include <QByteArray>
#include <QFile>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// With TESSALY_FUZZ_SEED=FILE: writes a seed and ends. The built-in document
// cut to one format per category, so that mutations stay small and reach
// every part of the reader.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  const char* seed = std::getenv("TESSALY_FUZZ_SEED");
  if (!seed)
    return 0;
  CMediaFormatCatalog catalog;
  QByteArray document;
  if (catalog.BuildCategories() != 0 || !WriteMediaFormatsDocument(catalog, document))
    std::abort();
  pugi::xml_document doc;
  if (!doc.load_buffer(document.constData(), static_cast<size_t>(document.size())))
    std::abort();
  for (pugi::xml_node category : doc.document_element().child("Categories").children()) {
    pugi::xml_node formats = category.child("Formats");
    while (formats.first_child() != formats.last_child())
      formats.remove_child(formats.last_child());
  }
  if (!doc.save_file(seed))
    std::abort();
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Building the catalogue costs more than reading a file: reuse it for a
  // while, as a program that reads several files would.
  static std::unique_ptr<CMediaFormatCatalog> catalog;
  static int uses = 0;
  if (!catalog || ++uses % 1000 == 0) {
    catalog = std::make_unique<CMediaFormatCatalog>();
    if (catalog->BuildCategories() != 0)
      std::abort();
  }
  const QString path = WriteFuzzFile(data, size, ".xml");
  const int read = ReadMediaFormatsFile(*catalog, path);
  if (read < -1 || read > 1)
    std::abort();
  // What was applied is what the next save writes.
  QByteArray document;
  if (read == 0 && !WriteMediaFormatsDocument(*catalog, document))
    std::abort();
  return 0;
}
