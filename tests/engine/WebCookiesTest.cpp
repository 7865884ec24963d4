// Cookies of a browser's cookies.txt export: reading the file, which requests
// send which cookie, the set a tool that reads a whole stream may send, and
// the engine's fetch sending each address its own cookies, redirections
// included.
#include "engine/web/WebFetch.h"
#include "media/WebCookies.h"
#include "support/LoopbackHttpServer.h"

#include <QDateTime>

#include <gtest/gtest.h>

using tessaly::test::CLoopbackHttpServer;

namespace {

// Builds a cookie with the value "v", so that an expected header reads name=v. The domain is
// stored as given, leading dot included, because the matching cases depend on it.
WebCookie Cookie(const char* domain, bool subdomains, const char* path, bool secure, int64_t expiry,
                 const char* name = "n")
{
  WebCookie cookie;
  cookie.domain = QString::fromLatin1(domain);
  cookie.includeSubdomains = subdomains;
  cookie.path = QString::fromLatin1(path);
  cookie.secure = secure;
  cookie.expiry = expiry;
  cookie.name = QString::fromLatin1(name);
  cookie.value = QStringLiteral("v");
  return cookie;
}

// A fixed time handed to CookieMatches, so that the expiry cases do not depend on the machine's
// clock.
constexpr int64_t kNow = 1'700'000'000;

}  // namespace

TEST(WebCookies, ARequestSendsTheCookiesItsAddressMatches)
{
  struct Case {
    WebCookie cookie;
    const char* address;
    bool sent;
  } cases[] = {
      // Domain: the host itself, below it only with the flag or a leading dot, never a look-alike.
      {Cookie("example.com", false, "/", false, 0), "http://example.com/a.m3u8", true},
      {Cookie("example.com", false, "/", false, 0), "http://EXAMPLE.com:8080/a.m3u8", true},
      {Cookie("example.com", false, "/", false, 0), "http://cdn.example.com/a.m3u8", false},
      {Cookie("example.com", true, "/", false, 0), "http://cdn.example.com/a.m3u8", true},
      {Cookie("example.com", true, "/", false, 0), "http://a.b.example.com/a.m3u8", true},
      {Cookie(".example.com", false, "/", false, 0), "http://cdn.example.com/a.m3u8", true},
      {Cookie("example.com", true, "/", false, 0), "http://badexample.com/a.m3u8", false},
      {Cookie("example.com", true, "/", false, 0), "http://example.com.evil.net/a.m3u8", false},
      {Cookie("cdn.example.com", true, "/", false, 0), "http://example.com/a.m3u8", false},
      {Cookie("0.0.1", true, "/", false, 0), "http://127.0.0.1/a.m3u8", false},
      {Cookie("127.0.0.1", false, "/", false, 0), "http://127.0.0.1:9/a.m3u8", true},
      // Path: a prefix that ends at a "/".
      {Cookie("example.com", false, "/vod", false, 0), "http://example.com/vod", true},
      {Cookie("example.com", false, "/vod", false, 0), "http://example.com/vod/a.ts", true},
      {Cookie("example.com", false, "/vod/", false, 0), "http://example.com/vod/a.ts", true},
      {Cookie("example.com", false, "/vod", false, 0), "http://example.com/video/a.ts", false},
      {Cookie("example.com", false, "/vod", false, 0), "http://example.com/vodka.ts", false},
      {Cookie("example.com", false, "/vod/", false, 0), "http://example.com/vod", false},
      {Cookie("example.com", false, "/vod", false, 0), "http://example.com", false},
      {Cookie("example.com", false, "", false, 0), "http://example.com/x/y.ts", true},
      // Secure: https only.
      {Cookie("example.com", false, "/", true, 0), "https://example.com/a.m3u8", true},
      {Cookie("example.com", false, "/", true, 0), "http://example.com/a.m3u8", false},
      // Expiry: 0 is a session cookie; a time past is expired.
      {Cookie("example.com", false, "/", false, kNow + 3600), "http://example.com/a.m3u8", true},
      {Cookie("example.com", false, "/", false, kNow - 1), "http://example.com/a.m3u8", false},
      {Cookie("example.com", false, "/", false, kNow), "http://example.com/a.m3u8", false},
      // Only web addresses.
      {Cookie("example.com", false, "/", false, 0), "ftp://example.com/a.m3u8", false},
      {Cookie("example.com", false, "/", false, 0), "not an address", false},
  };
  for (const Case& c : cases) {
    // Neighbouring rows often differ in a single field, so the trace spells out the whole case.
    SCOPED_TRACE(testing::Message() << c.cookie.domain.toStdString()
                                    << (c.cookie.includeSubdomains ? " TRUE " : " FALSE ")
                                    << c.cookie.path.toStdString() << (c.cookie.secure ? " secure " : " ")
                                    << c.cookie.expiry << " -> " << c.address);
    // The expiry is exclusive: a cookie that expires at kNow is already refused, one at kNow +
    // 3600 is sent, and 0 is exempt from the comparison.
    EXPECT_EQ(CookieMatches(c.cookie, QString::fromLatin1(c.address), kNow), c.sent);
  }
}

TEST(WebCookies, ReadsABrowserExportAndNamesTheLineItCannotRead)
{
  const int64_t later = QDateTime::currentSecsSinceEpoch() + 86400;
  // One file with the variations the parser has to accept: a byte order mark, CRLF and LF line
  // ends, an empty line and one of spaces, flags in lower case, an empty path and an empty value.
  // The #HttpOnly_ prefix looks like a comment but introduces a cookie.
  const QByteArray file =
      "\xEF\xBB\xBF# Netscape HTTP Cookie File\r\n"
      "# a comment\r\n"
      "\r\n"
      ".example.com\tTRUE\t/\tFALSE\t0\tsession\tabc\r\n"
      "#HttpOnly_media.example.com\tFALSE\t/vod\tTRUE\t" +
      QByteArray::number(later) +
      "\tauth\tx=y z\r\n"
      "   \n"
      "old.example.com\tfalse\t\tfalse\t1\tgone\t\n";
  WebCookies cookies;
  QString error;
  ASSERT_TRUE(ParseCookieFile(file, cookies, error)) << error.toStdString();
  // Seven lines hold three cookies. The count is asserted because the checks below index the list.
  ASSERT_EQ(cookies.size(), 3);
  // The leading dot of ".example.com" is gone after parsing; the flag carries its meaning.
  WebCookie session = Cookie("example.com", true, "/", false, 0, "session");
  session.value = QStringLiteral("abc");
  WebCookie auth = Cookie("media.example.com", false, "/vod", true, later, "auth");
  auth.value = QStringLiteral("x=y z");
  // An empty path is read as "/". The expiry, one second after the epoch, is long past, yet the
  // cookie is kept: reading does not judge the expiry, matching does.
  WebCookie gone = Cookie("old.example.com", false, "/", false, 1, "gone");
  gone.value.clear();
  EXPECT_EQ(cookies[0], session);
  EXPECT_EQ(cookies[1], auth);
  EXPECT_EQ(cookies[2], gone);

  const struct {
    QByteArray text;
    const char* error;
  } bad[] = {
      {"# fine\nexample.com TRUE / FALSE 0 a secretvalue\n", "line 2 is not a cookie"},
      {"example.com\tTRUE\t/\tFALSE\t0\ta\n", "line 1 is not a cookie"},
      {"example.com\tYES\t/\tFALSE\t0\ta\tsecretvalue\n", "line 1 is not a cookie"},
      {"example.com\tTRUE\t/\tFALSE\tsoon\ta\tsecretvalue\n", "line 1 is not a cookie"},
      {"\tTRUE\t/\tFALSE\t0\ta\tsecretvalue\n", "line 1 is not a cookie"},
      {"#HttpOnly_\n", "line 1 is not a cookie"},
      {"example.com\tTRUE\t/\tFALSE\t0\ta\tsecret;value\n", "line 1: the cookie holds a character"},
      {"example.com\tTRUE\t/\tFALSE\t0\ta\tsecret\x01value\n", "line 1: the cookie holds a character"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.error);
    EXPECT_FALSE(ParseCookieFile(b.text, cookies, error));
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(b.error))) << error.toStdString();
    // The message names the line without quoting it: a cookie's value can be a login session, and
    // a message may be shown or logged.
    EXPECT_FALSE(error.contains(QStringLiteral("secret")));
  }
}

// A tool that reads a whole stream sends one Cookie header with every
// request: only what every address matches, and it is told when that leaves
// a cookie out.
TEST(WebCookies, AToolGetsOnlyTheCookiesEveryAddressMatches)
{
  // "site" fits example.com and the hosts below it, "vod" that host alone and under /vod, and
  // "far" none of the addresses used here.
  const WebCookies jar{
      Cookie("example.com", true, "/", false, 0, "site"), Cookie("example.com", false, "/vod", false, 0, "vod"),
      Cookie("cdn.net", false, "/", false, 0, "cdn"), Cookie("other.org", false, "/", false, 0, "far")};
  const QStringList sameSite{QStringLiteral("http://example.com/vod/list.m3u8"),
                             QStringLiteral("http://media.example.com/vod/s0.ts")};
  bool differ = true;
  EXPECT_EQ(CookieHeaderValue(CookiesForAll(jar, sameSite, &differ)), QStringLiteral("site=v"));
  EXPECT_TRUE(differ);  // "vod" goes to example.com only
  const QStringList onePlace{QStringLiteral("http://example.com/vod/list.m3u8"),
                             QStringLiteral("http://example.com/vod/s0.ts")};
  // The longer path goes first, so "vod" stands before "site" although the jar lists them the
  // other way round. The flag has to fall from true to false here: "cdn" and "far" are left out as
  // well, but no address wants them, so nothing is lost.
  EXPECT_EQ(CookieHeaderValue(CookiesForAll(jar, onePlace, &differ)), QStringLiteral("vod=v; site=v"));
  EXPECT_FALSE(differ);
  const QStringList twoSites{QStringLiteral("http://example.com/list.m3u8"), QStringLiteral("http://cdn.net/s0.ts")};
  // "site" matches the first address and "cdn" the second. Neither matches both, so nothing may be
  // sent and the flag is raised again.
  EXPECT_TRUE(CookiesForAll(jar, twoSites, &differ).isEmpty());
  EXPECT_TRUE(differ);

  // The user's own Cookie header comes first.
  const RequestHeaders given{{QStringLiteral("cookie"), QStringLiteral("mine=1")},
                             {QStringLiteral("Referer"), QStringLiteral("r")}};
  // The existing header is found although it is written "cookie". The new value is joined to it
  // with "; " instead of adding a second header, and the spelling and the order of the headers
  // stay.
  EXPECT_EQ(WithCookieHeader(given, QStringLiteral("site=v")),
            (RequestHeaders{{QStringLiteral("cookie"), QStringLiteral("mine=1; site=v")},
                            {QStringLiteral("Referer"), QStringLiteral("r")}}));
  EXPECT_EQ(WithCookieHeader({}, QStringLiteral("site=v")),
            (RequestHeaders{{QStringLiteral("Cookie"), QStringLiteral("site=v")}}));
  // An empty value changes nothing: no dangling "; " and no empty header.
  EXPECT_EQ(WithCookieHeader(given, QString()), given);
}

TEST(WebCookies, EachRequestOfAFetchSendsItsOwnAddressesCookies)
{
  CLoopbackHttpServer server;
  // /a/file redirects to /b/file on the same server, so one Get makes two requests whose paths
  // match different cookies.
  CLoopbackHttpServer::Reply moved;
  moved.status = 302;
  moved.headers = {{"Location", "/b/file"}};
  server.SetReply(QStringLiteral("/a/file"), moved);
  server.SetReply(QStringLiteral("/b/file"), 200, "body");
  // Get is given no time to compare with, so the expired cookie is dated a minute before the real
  // clock.
  const int64_t past = QDateTime::currentSecsSinceEpoch() - 60;
  CWebFetch fetch;
  fetch.SetHeaders({{QStringLiteral("Cookie"), QStringLiteral("given=1")}});
  fetch.SetCookies({Cookie("127.0.0.1", false, "/a", false, 0, "a"), Cookie("127.0.0.1", false, "/b", false, 0, "b"),
                    Cookie("127.0.0.1", false, "/", false, 0, "all"), Cookie("127.0.0.1", false, "/", true, 0, "tls"),
                    Cookie("127.0.0.1", false, "/", false, past, "old"),
                    Cookie("localhost", false, "/", false, 0, "lh")});
  QByteArray body;
  ASSERT_EQ(fetch.Get(server.Url(QStringLiteral("/a/file")), 1024, body), 0);
  EXPECT_EQ(body, QByteArray("body"));
  const QList<CLoopbackHttpServer::Request> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2);
  // The cookies are chosen anew for the redirected request: "a" is dropped there and "b" joins.
  // The user's own value leads both times, followed by the longer path.
  EXPECT_EQ(requests[0].headers.value("cookie"), QByteArray("given=1; a=v; all=v"));
  EXPECT_EQ(requests[1].headers.value("cookie"), QByteArray("given=1; b=v; all=v"));
}
