#pragma once

#include "media/WebAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One cookie of a browser's cookies.txt export. Its value is a secret to
// anything shown or logged, as a header's is.
struct WebCookie {
  QString domain;  // lower case, without a leading dot
  bool includeSubdomains = false;
  QString path = QStringLiteral("/");
  bool secure = false;  // https only
  int64_t expiry = 0;   // seconds since 1970; 0 for a session cookie
  QString name;
  QString value;
  bool operator==(const WebCookie&) const = default;
};
using WebCookies = QList<WebCookie>;

// The seven tab-separated fields a line (domain, include-subdomains flag,
// path, secure, expiry, name, value); "#HttpOnly_" before the domain is a
// cookie as well, other "#" lines and blank lines are comments. False with
// `error` naming the first line that is none of these; no value is ever
// part of it.
bool ParseCookieFile(const QByteArray& text, WebCookies& cookies, QString& error);

// Whether a request to the address sends the cookie at this time: the host
// is the cookie's domain, or below it when the cookie says so (a leading dot
// says so too; an IP address only ever matches itself); the path starts with
// the cookie's path at a "/"; a secure cookie goes over https only; an
// expired one never goes, a session cookie always.
bool CookieMatches(const WebCookie& cookie, const QString& address, int64_t nowSeconds);
// The cookies a request to the address sends now, longer paths first.
WebCookies CookiesFor(const WebCookies& cookies, const QString& address);
// The cookies that requests to every one of the addresses send now, longer
// paths first, for a reader that sends one Cookie header with all its
// requests; `differ` tells whether some other cookie goes to some of them
// only, which such a reader cannot send.
WebCookies CookiesForAll(const WebCookies& cookies, const QStringList& addresses, bool* differ = nullptr);
// "a=1; b=2": the Cookie header's value of these cookies.
QString CookieHeaderValue(const WebCookies& cookies);
// The headers with these cookies added to their Cookie header (made when
// there is none); unchanged without cookies.
RequestHeaders WithCookieHeader(const RequestHeaders& headers, const QString& cookieValue);
