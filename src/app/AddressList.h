#pragma once

#include "media/WebAddress.h"

class CMediaInfo;

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the Add URL dialog and a paste into the list take: the web addresses
// of a text, one per line (blank lines and surrounding blanks ignored), and the
// lines that are not web addresses with the reason.
struct AddressLines {
  QStringList addresses;
  QStringList refused;  // "ftp://x: only http and https addresses are taken, not ftp:"
};
AddressLines ReadAddressLines(const QString& text);

// Every http and https address inside a text ("Watch this: https://a/b.m3u8."),
// in order and each once; punctuation that closes a sentence or a bracket
// around an address is not part of it.
QStringList FindWebAddresses(const QString& text);

// What two inputs of a list are compared by: a file's full path (links
// resolved when it exists), an address as a URL (the host's case does not count).
QString ListedInputKey(const QString& input);
// The inputs that are neither in `listed` (keys) nor earlier in `inputs`;
// `skipped` counts the others.
QStringList WithoutListed(const QStringList& inputs, const QSet<QString>& listed, int& skipped);

// The headers of the dialog's fields, in the order User-Agent, Referer,
// Cookie; empty fields send nothing. False with `error` for a value with a
// line break.
bool HeadersFromFields(const QString& userAgent, const QString& referer, const QString& cookie, RequestHeaders& headers,
                       QString& error);

// "30:00", "1:00:00", "90" to milliseconds; 0 for an empty text, -1 when it is no time.
int64_t ParseRecordDuration(const QString& text);

// The variants of a web input's master playlist as the Conversion dialog
// lists them ("320 x 240, 900 kb/s, avc1.42c00d,mp4a.40.2"), and the audio
// renditions of the chosen one ("English (en)"); the index of the one in use.
QStringList VariantItems(const CMediaInfo& info, int& current);
QStringList AudioRenditionItems(const CMediaInfo& info, int& current);
