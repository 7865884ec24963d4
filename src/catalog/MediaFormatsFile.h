#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

// What reading and writing MediaFormats.xml has to tell the user: presets
// skipped, an unreadable file kept aside.
Q_DECLARE_LOGGING_CATEGORY(lcMediaFormats)

class CMediaFormatCatalog;

// Applies MediaFormats.xml to a freshly built catalogue: names, flags,
// default indexes, presets and Custom presets. 0 applied, 1 the file is of
// another version, -1 missing or unusable (what was read so far stays).
int ReadMediaFormatsFile(CMediaFormatCatalog& catalog, const QString& path);
// The whole catalogue as a MediaFormats.xml document (UTF-8, tab-indented).
// False when the document could not be built; nothing is to be written then.
bool WriteMediaFormatsDocument(const CMediaFormatCatalog& catalog, QByteArray& out);
