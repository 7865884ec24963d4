/*
 * Checks and names web addresses, parses request headers, and builds the options handed to the
 * media tools for such an input. Headers are parsed and checked one at a time, then joined into a
 * single option value, which relies on that check having kept line breaks out. Separate functions
 * make the forms meant for display, with header values masked and addresses shortened. Names for
 * output files come either from the address path or from a title text that is cleaned here.
 */
#include "WebAddress.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

bool IsWebAddress(const QString& text)
{
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// The "://" is required, so a Windows path such as C:\clip.mp4 does not match.
bool LooksLikeAddress(const QString& text)
{
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(text.trimmed()).hasMatch();
}

QString WebAddressProblem(const QString& text)
{
  if (IsWebAddress(text))
    return {};
  const QUrl url(text.trimmed());
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    return QStringLiteral("not a valid address");
  return QStringLiteral("only http and https addresses are taken, not %1:")
      .arg(scheme.isEmpty() ? QStringLiteral("?") : scheme);
}

bool ParseRequestHeader(const QString& text, RequestHeader& header, QString& error)
{
  static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$%&'*+.^_`|~-]+$"));
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  header.name = colon > 0 ? text.left(colon).trimmed() : QString();
  header.value = colon > 0 ? text.mid(colon + 1).trimmed() : QString();
  if (header.name.isEmpty() || !token.match(header.name).hasMatch()) {
    error = QStringLiteral("a header is written \"Name: value\"");
    return false;
  }
  // Trimming has already dropped breaks at the ends; one inside would start a further header once
  // the headers are joined with \r\n.
  if (header.value.contains(QLatin1Char('\r')) || header.value.contains(QLatin1Char('\n'))) {
    error = QStringLiteral("the value of header %1 has a line break").arg(header.name);
    return false;
  }
  return true;
}

QString MaskedHeader(const RequestHeader& header)
{
  return header.name + QStringLiteral(": ***");
}

QString HeadersOptionValue(const RequestHeaders& headers)
{
  QString value;
  for (const RequestHeader& header : headers)
    value += header.name + QStringLiteral(": ") + header.value + QStringLiteral("\r\n");
  return value;
}

QString MaskedHeadersOptionValue(const QString& value)
{
  QStringList shown;
  for (const QString& line : value.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    shown << (colon > 0 ? line.left(colon) : QStringLiteral("?")) + QStringLiteral(": ***");
  }
  // The separators are shown as the visible characters \r\n, so the masked value stays on one
  // line.
  return shown.join(QStringLiteral("\\r\\n"));
}

QString TitleFromAddress(const QString& address)
{
  const QUrl url(address.trimmed());
  const QString path = url.path(QUrl::FullyDecoded);
  QString name = path.section(QLatin1Char('/'), -1);
  // A dot in first place does not start an extension: "a.tar.gz" becomes "a.tar", ".m3u8" stays
  // whole.
  if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
    name.truncate(dot);
  // A name is a file's: nothing in it may reach into another folder.
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  name = name.trimmed();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    name = url.host();
  return name;
}

QString TitleAsFileName(const QString& title)
{
  QString name;
  for (const QChar c : title) {
    // Tested before the control characters, because tabs and newlines are both; as blanks they
    // keep words apart.
    if (c.isSpace())
      name += QLatin1Char(' ');
    else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
      continue;
    // Refused by some file system, or a separator on one.
    else if (QStringLiteral("/\\:*?\"<>|").contains(c))
      name += QLatin1Char('_');
    else
      name += c;
  }
  name = name.simplified();
  while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
    name.remove(0, 1);
  // Counted in UTF-16 units. The cut comes before the trailing trim because it may itself leave a
  // dot or blank last.
  if (name.size() > kMaxTitleLength) {
    name.truncate(kMaxTitleLength);
    // Never half of a surrogate pair.
    if (name.back().isHighSurrogate())
      name.chop(1);
  }
  // Windows drops trailing dots and blanks from names.
  while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
    name.chop(1);
  return name;
}

QString ShownAddress(const QString& address)
{
  const QUrl url(address.trimmed());
  if (!url.isValid())
    return address;
  return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QStringList WebInputOptions(const RequestHeaders& headers)
{
  // Names and values alternate. https runs over tls and tcp, so those must be listed with it.
  QStringList options{QStringLiteral("-protocol_whitelist"),  QStringLiteral("http,https,tls,tcp,crypto"),
                      QStringLiteral("-rw_timeout"),          QString::number(kNetworkSilenceUs),
                      QStringLiteral("-reconnect"),           QStringLiteral("1"),
                      QStringLiteral("-reconnect_streamed"),  QStringLiteral("1"),
                      QStringLiteral("-reconnect_delay_max"), QString::number(kReconnectDelayMaxSeconds)};
  if (!headers.isEmpty())
    options << QStringLiteral("-headers") << HeadersOptionValue(headers);
  return options;
}
