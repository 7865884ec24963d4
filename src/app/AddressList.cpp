/*
 * Turns what the user types or pastes into inputs for a list, and turns a probed web input back
 * into lines to choose from. Text is split or searched for addresses, and WebAddressProblem
 * decides which ones are kept. WithoutListed then compares inputs by the key from ListedInputKey,
 * so callers must build their set of listed keys with that same function. The functions share no
 * state; results come back by value or through reference parameters.
 */
#include "AddressList.h"

#include "media/MediaInfo.h"
#include "services/TextFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

AddressLines ReadAddressLines(const QString& text)
{
  AddressLines lines;
  for (QString line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
    line = line.trimmed();
    if (line.isEmpty())
      continue;
    // Repeats are found by exact text, so two spellings of one address both stay. A refused line
    // is reported each time it occurs.
    if (const QString problem = WebAddressProblem(line); !problem.isEmpty())
      lines.refused << QStringLiteral("%1: %2").arg(line, problem);
    else if (!lines.addresses.contains(line))
      lines.addresses << line;
  }
  return lines;
}

QStringList FindWebAddresses(const QString& text)
{
  static const QRegularExpression pattern(QStringLiteral("https?://[^\\s<>\"'`]+"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  for (auto it = pattern.globalMatch(text); it.hasNext();) {
    QString address = it.next().captured();
    // A closing bracket is the address's own only when it opened one inside it.
    for (;;) {
      // The address can't run empty here: trimming stops at the latest at the slash of "://",
      // which is in none of the sets.
      const QChar last = address.back();
      if (QStringLiteral(".,;:!?").contains(last)) {
        address.chop(1);
        continue;
      }
      const QString closers = QStringLiteral(")]}");
      const QString openers = QStringLiteral("([{");
      if (const qsizetype kind = closers.indexOf(last);
          kind >= 0 && address.count(closers[kind]) > address.count(openers[kind])) {
        address.chop(1);
        continue;
      }
      break;
    }
    if (WebAddressProblem(address).isEmpty() && !found.contains(address))
      found << address;
  }
  return found;
}

QString ListedInputKey(const QString& input)
{
  const QString trimmed = input.trimmed();
  if (IsWebAddress(trimmed))
    return QUrl(trimmed, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
  const QFileInfo info(trimmed);
  const QString canonical = info.canonicalFilePath();
  // The canonical path is empty for a file that does not exist; the cleaned absolute path still
  // gives "/a/../b.ts" and "/b.ts" one key.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QStringList WithoutListed(const QStringList& inputs, const QSet<QString>& listed, int& skipped)
{
  // Starting from the listed keys and adding each new one catches both kinds of repeat: with b
  // listed, the inputs a, b, a keep one a and skip two.
  QSet<QString> seen = listed;
  QStringList kept;
  skipped = 0;
  for (const QString& input : inputs) {
    const QString key = ListedInputKey(input);
    if (seen.contains(key)) {
      ++skipped;
      continue;
    }
    seen.insert(key);
    kept << input;
  }
  return kept;
}

bool HeadersFromFields(const QString& userAgent, const QString& referer, const QString& cookie, RequestHeaders& headers,
                       QString& error)
{
  // After a failure the list still holds the fields accepted before the bad one, so use it only
  // when the result is true.
  headers.clear();
  const std::pair<const char*, QString> fields[] = {
      {"User-Agent", userAgent.trimmed()}, {"Referer", referer.trimmed()}, {"Cookie", cookie.trimmed()}};
  for (const auto& [name, value] : fields) {
    if (value.isEmpty())
      continue;
    RequestHeader header;
    if (!ParseRequestHeader(QStringLiteral("%1: %2").arg(QLatin1String(name), value), header, error))
      return false;
    headers << header;
  }
  return true;
}

int64_t ParseRecordDuration(const QString& text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0;
  // Only the first group may have more than two digits: "90" and "120:00" pass, "1:234" does not.
  static const QRegularExpression pattern(QStringLiteral("^\\d+(:\\d{1,2}){0,2}$"));
  if (!pattern.match(trimmed).hasMatch())
    return -1;
  const int64_t ms = ParseTimecode(trimmed);
  // A zero time such as "0:00" is refused too, as 0 already stands for an empty field.
  return ms > 0 ? ms : -1;
}

QStringList VariantItems(const CMediaInfo& info, int& current)
{
  QStringList items;
  current = -1;
  for (const PlaylistVariantInfo& variant : info.playlist.variants) {
    QStringList parts;
    if (variant.width > 0 && variant.height > 0)
      parts << QStringLiteral("%1 x %2").arg(variant.width).arg(variant.height);
    // Adding 500 rounds to the nearest kilobit: 899600 gives 900, where plain division would give
    // 899.
    if (variant.bandwidth > 0)
      parts << QStringLiteral("%1 kb/s").arg((variant.bandwidth + 500) / 1000);
    if (!variant.codecs.isEmpty())
      parts << variant.codecs;
    if (parts.isEmpty())
      parts << QStringLiteral("variant %1").arg(items.size() + 1);
    // Each variant adds exactly one item, so this index also fits info.playlist.variants. It stays
    // -1 when none is chosen.
    if (variant.chosen)
      current = static_cast<int>(items.size());
    items << parts.join(QStringLiteral(", "));
  }
  return items;
}

QStringList AudioRenditionItems(const CMediaInfo& info, int& current)
{
  QStringList items;
  current = -1;
  for (const WebAudioRendition& rendition : info.playlist.audioRenditions) {
    QString text = rendition.name.isEmpty() ? QStringLiteral("audio %1").arg(items.size() + 1) : rendition.name;
    if (!rendition.language.isEmpty())
      text += QStringLiteral(" (%1)").arg(rendition.language);
    if (rendition.chosen)
      current = static_cast<int>(items.size());
    items << text;
  }
  return items;
}
