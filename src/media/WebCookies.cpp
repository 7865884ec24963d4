/*
 * Reads a cookie file into a list and picks from it the cookies that a request to an address may
 * carry. Parsing stops at the first bad line. Selection tests cookies against the parsed address
 * and a single clock reading, then sorts the matches by path length; further functions turn such a
 * list into header text and merge that into the request headers. Characters that would break the
 * header are refused while parsing, and the later steps do not look for them again.
 */
#include "WebCookies.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

bool ParseFlag(const QString& text, bool& flag)
{
  if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
    flag = true;
  else if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
    flag = false;
  else
    return false;
  return true;
}

// What a Cookie header cannot carry: a control character would end or split
// the header, a ";" would start another cookie.
bool Unsendable(const QString& text)
{
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(';'); });
}

// An IP address is never below another name.
bool IsIpAddress(const QString& host)
{
  static const QRegularExpression v4(QStringLiteral("^[0-9.]+$"));
  return host.contains(QLatin1Char(':')) || v4.match(host).hasMatch();
}

}  // namespace

// On failure cookies holds the ones read before the bad line. Error texts give the line number,
// counted from 1, and never quote the line.
bool ParseCookieFile(const QByteArray& text, WebCookies& cookies, QString& error)
{
  cookies.clear();
  static const QLatin1String kHttpOnly("#HttpOnly_");
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = QString::fromUtf8(lines[i]);
    if (i == 0 && line.startsWith(QChar(0xFEFF)))
      line.remove(0, 1);
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // Must come before the "#" test, which would skip these cookies as comments.
    if (line.startsWith(kHttpOnly))
      line.remove(0, kHttpOnly.size());
    else if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    const QStringList fields = line.split(QLatin1Char('\t'));
    WebCookie cookie;
    // The line was not trimmed, so an empty value after the last tab still counts as the seventh
    // field; a tab inside a value makes eight and fails.
    bool ok = fields.size() == 7;
    if (ok) {
      cookie.domain = fields[0].trimmed().toLower();
      if (cookie.domain.startsWith(QLatin1Char('.'))) {
        cookie.domain.remove(0, 1);
        cookie.includeSubdomains = true;
      }
      bool subdomains = false;
      ok = !cookie.domain.isEmpty() && ParseFlag(fields[1].trimmed(), subdomains) &&
           ParseFlag(fields[3].trimmed(), cookie.secure);
      cookie.includeSubdomains = cookie.includeSubdomains || subdomains;
      cookie.path = fields[2].trimmed().isEmpty() ? QStringLiteral("/") : fields[2].trimmed();
      // Guarded by ok because toLongLong overwrites it and could hide an earlier failure.
      if (ok)
        cookie.expiry = fields[4].trimmed().toLongLong(&ok);
      cookie.name = fields[5].trimmed();
      cookie.value = fields[6];
    }
    if (!ok) {
      error = QStringLiteral(
                  "line %1 is not a cookie: seven fields separated by tabs (domain, TRUE or FALSE, "
                  "path, TRUE or FALSE, expiry, name, value)")
                  .arg(i + 1);
      return false;
    }
    // An "=" in the name would move the split between name and value: "a=b" with value "c" would
    // be sent as a=b=c.
    if (Unsendable(cookie.name) || Unsendable(cookie.value) || cookie.name.contains(QLatin1Char('='))) {
      error = QStringLiteral("line %1: the cookie holds a character a Cookie header cannot carry").arg(i + 1);
      return false;
    }
    cookies << cookie;
  }
  return true;
}

namespace {

bool Matches(const WebCookie& cookie, const QUrl& url, int64_t nowSeconds)
{
  const QString scheme = url.scheme().toLower();
  const bool https = scheme == QLatin1String("https");
  if (!url.isValid() || (!https && scheme != QLatin1String("http")))
    return false;
  const QString host = url.host(QUrl::FullyEncoded).toLower();
  QString domain = cookie.domain.toLower();
  bool subdomains = cookie.includeSubdomains;
  if (domain.startsWith(QLatin1Char('.'))) {
    domain.remove(0, 1);
    subdomains = true;
  }
  if (host.isEmpty() || domain.isEmpty())
    return false;
  // The added dot keeps "badx.org" from matching "x.org", while "a.x.org" does when subdomains are
  // included.
  if (host != domain && !(subdomains && !IsIpAddress(host) && host.endsWith(QLatin1Char('.') + domain)))
    return false;
  QString path = url.path(QUrl::FullyEncoded);
  if (!path.startsWith(QLatin1Char('/')))
    path = QStringLiteral("/");
  // The at(prefix.size()) below stays in range: path differs from prefix but starts with it, so it
  // is longer.
  const QString prefix = cookie.path.isEmpty() ? QStringLiteral("/") : cookie.path;
  // "/docs" covers "/docs" and "/docs/a", never "/docsets".
  if (path != prefix &&
      !(path.startsWith(prefix) && (prefix.endsWith(QLatin1Char('/')) || path.at(prefix.size()) == QLatin1Char('/'))))
    return false;
  if (cookie.secure && !https)
    return false;
  // A cookie whose expiry equals the current second is already expired.
  return cookie.expiry == 0 || cookie.expiry > nowSeconds;
}

// Stable, so cookies with paths of equal length keep the order they came in.
void LongerPathsFirst(WebCookies& cookies)
{
  // Servers read the first of two cookies of one name: the more particular one.
  std::stable_sort(cookies.begin(), cookies.end(),
                   [](const WebCookie& a, const WebCookie& b) { return a.path.size() > b.path.size(); });
}

}  // namespace

bool CookieMatches(const WebCookie& cookie, const QString& address, int64_t nowSeconds)
{
  return Matches(cookie, QUrl(address.trimmed()), nowSeconds);
}

WebCookies CookiesFor(const WebCookies& cookies, const QString& address)
{
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  const QUrl url(address.trimmed());
  WebCookies matching;
  for (const WebCookie& cookie : cookies) {
    if (Matches(cookie, url, now))
      matching << cookie;
  }
  LongerPathsFirst(matching);
  return matching;
}

WebCookies CookiesForAll(const WebCookies& cookies, const QStringList& addresses, bool* differ)
{
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  std::vector<QUrl> urls;
  urls.reserve(addresses.size());
  for (const QString& address : addresses)
    urls.emplace_back(address.trimmed());
  WebCookies common;
  bool some = false;
  for (const WebCookie& cookie : cookies) {
    const auto matches = [&](const QUrl& url) { return Matches(cookie, url, now); };
    // all_of is true for an empty list, so without this test an empty address list would make
    // every cookie common.
    if (urls.empty() || !std::any_of(urls.cbegin(), urls.cend(), matches))
      continue;
    // With cookie a sent to both of two addresses and b to one, common holds a and some becomes
    // true.
    if (std::all_of(urls.cbegin(), urls.cend(), matches))
      common << cookie;
    else
      some = true;
  }
  if (differ)
    *differ = some;
  LongerPathsFirst(common);
  return common;
}

QString CookieHeaderValue(const WebCookies& cookies)
{
  QStringList pairs;
  for (const WebCookie& cookie : cookies)
    pairs << (cookie.name.isEmpty() ? cookie.value : cookie.name + QLatin1Char('=') + cookie.value);
  return pairs.join(QStringLiteral("; "));
}

RequestHeaders WithCookieHeader(const RequestHeaders& headers, const QString& cookieValue)
{
  RequestHeaders merged = headers;
  if (cookieValue.isEmpty())
    return merged;
  // Header names ignore case. Only the first Cookie header is extended, a=1 with b=2 giving a=1;
  // b=2, so no second one is added.
  for (RequestHeader& header : merged) {
    if (header.name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0) {
      header.value = header.value.trimmed().isEmpty() ? cookieValue : header.value + QStringLiteral("; ") + cookieValue;
      return merged;
    }
  }
  merged << RequestHeader{QStringLiteral("Cookie"), cookieValue};
  return merged;
}
