// The engine's own fetch for web inputs, against a server on 127.0.0.1 only:
// answers and their results, the body cap, redirections, the user's headers,
// time limits, cancelling, and a fetch from a thread the runtime did not start.
#include "engine/web/WebFetch.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

using tessaly::test::CLoopbackHttpServer;

namespace {

// The body limit most fetches here get. A body of exactly this size is accepted, one byte more is
// refused.
constexpr qint64 kCap = 64 * 1024;
// The quiet server announces a megabyte more than it sends.
constexpr qint64 kQuietCap = 4 * 1024 * 1024;

// Each test gets a server of its own, so the requests it counts are its own.
class WebFetch : public ::testing::Test {
 protected:
  CLoopbackHttpServer m_server;
};

}  // namespace

TEST_F(WebFetch, AnswersAndTheirResults)
{
  // One byte over the cap and no Content-Length, so the excess can only be noticed while the body
  // arrives. /long has the same size but announces it.
  CLoopbackHttpServer::Reply unannounced;
  unannounced.body = QByteArray(kCap + 1, 'b');
  unannounced.contentLength = false;
  CLoopbackHttpServer::Reply moved;
  moved.status = 302;
  moved.body = "moved";
  moved.headers = {{"Location", "/ok"}};
  // Keeps the Location of the reply it is copied from. The cap is meant for the final answer, so
  // this oversized page must not end the fetch.
  CLoopbackHttpServer::Reply movedWithPage = moved;
  movedWithPage.body = QByteArray(kCap + 1, 'm');  // a server's "moved" page, larger than the cap
  CLoopbackHttpServer::Reply loop;
  loop.status = 302;
  loop.headers = {{"Location", "/loop"}};
  // A redirection that leaves the web is not followed: the fetch ends at the 301 itself.
  CLoopbackHttpServer::Reply toFile;
  toFile.status = 301;
  toFile.headers = {{"Location", "file:///etc/hostname"}};
  m_server.SetReply(QStringLiteral("/ok"), 200, "#EXTM3U\n");
  m_server.SetReply(QStringLiteral("/empty"), 200, {});
  // The length is given because the text holds a zero byte, where a plain C string would end: 6 +
  // 1 + 5 = 12.
  m_server.SetReply(QStringLiteral("/zero"), 200, QByteArray("before\0after", 12));
  m_server.SetReply(QStringLiteral("/error"), 500, "server broke");
  m_server.SetReply(QStringLiteral("/cap"), 200, QByteArray(kCap, 'a'));
  m_server.SetReply(QStringLiteral("/long"), 200, QByteArray(kCap + 1, 'a'));
  m_server.SetReply(QStringLiteral("/long-unannounced"), unannounced);
  m_server.SetReply(QStringLiteral("/moved"), moved);
  m_server.SetReply(QStringLiteral("/moved-with-page"), movedWithPage);
  m_server.SetReply(QStringLiteral("/loop"), loop);
  m_server.SetReply(QStringLiteral("/to-file"), toFile);

  // In this table 0 means the body was read, -2 that the server answered with an error status, and
  // -1 that the fetch was broken off: too large a body, too many redirections, or one that may not
  // be followed.
  const struct {
    const char* path;
    int result;
    unsigned status;
    qint64 bodySize;
    bool tooLarge;
    const char* endsAt;  // the effective address's path
  } cases[] = {
      {"/ok", 0, 200, 8, false, "/ok"},
      {"/empty", 0, 200, 0, false, "/empty"},
      {"/zero", 0, 200, 12, false, "/zero"},  // every byte, zeros included
      {"/missing", -2, 404, 0, false, "/missing"},
      {"/error", -2, 500, 0, false, "/error"},
      {"/cap", 0, 200, kCap, false, "/cap"},
      {"/long", -1, 200, 0, true, "/long"},
      {"/long-unannounced", -1, 200, 0, true, "/long-unannounced"},
      {"/moved", 0, 200, 8, false, "/ok"},
      {"/moved-with-page", 0, 200, 8, false, "/ok"},
      {"/loop", -1, 302, 0, false, "/loop"},
      {"/to-file", -1, 301, 0, false, "/to-file"},
  };
  for (const auto& c : cases) {
    CWebFetch fetch;
    // Get must replace what the caller's buffer held even when it fails: /missing expects 0 bytes,
    // not the 9 of "left over".
    QByteArray body = "left over";
    EXPECT_EQ(fetch.Get(m_server.Url(QString::fromLatin1(c.path)), kCap, body), c.result) << c.path;
    EXPECT_EQ(fetch.StatusCode(), c.status) << c.path;
    EXPECT_EQ(body.size(), c.bodySize) << c.path;
    EXPECT_EQ(fetch.TooLarge(), c.tooLarge) << c.path;
    // After a followed redirection this is the target's address; where a redirection is not
    // followed it stays at the address that sent it.
    EXPECT_EQ(fetch.EffectiveUrl(), m_server.Url(QString::fromLatin1(c.endsAt))) << c.path;
    EXPECT_FALSE(fetch.TimedOut()) << c.path;
  }
  // The loop is followed five times and no more; nothing reaches past the web.
  int loopRequests = 0;
  for (const CLoopbackHttpServer::Request& request : m_server.Requests())
    loopRequests += request.target == "/loop" ? 1 : 0;
  // The first request and five followed redirections make six.
  EXPECT_EQ(loopRequests, CWebFetch::kMaxRedirects + 1);
}

TEST_F(WebFetch, SendsTheUsersHeadersPathAndQueryWithoutFragment)
{
  m_server.SetReply(QStringLiteral("/doc"), 200, "text");
  CWebFetch fetch;
  // The last value holds a line break. Written out as it stands, it would add a header line X-Evil
  // to the request, so the whole header is left out.
  fetch.SetHeaders({{QStringLiteral("User-Agent"), QStringLiteral("Tessaly-Test")},
                    {QStringLiteral("Referer"), QStringLiteral("https://example.test/page")},
                    {QStringLiteral("Cookie"), QStringLiteral("session=1")},
                    {QStringLiteral("X-Smuggled"), QStringLiteral("a\r\nX-Evil: 1")}});
  QByteArray body;
  ASSERT_EQ(fetch.Get(m_server.Url(QStringLiteral("/doc?v=7&x=%20y#section")), kCap, body), 0);
  EXPECT_EQ(body, QByteArray("text"));
  EXPECT_EQ(fetch.ContentLength(), 4);
  const QList<CLoopbackHttpServer::Request> requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, QByteArray("GET"));
  // The fragment stays on the client's side, and %20 is neither decoded nor encoded a second time.
  EXPECT_EQ(requests[0].target, QByteArray("/doc?v=7&x=%20y"));
  EXPECT_EQ(requests[0].headers.value("user-agent"), QByteArray("Tessaly-Test"));
  EXPECT_EQ(requests[0].headers.value("referer"), QByteArray("https://example.test/page"));
  EXPECT_EQ(requests[0].headers.value("cookie"), QByteArray("session=1"));
  EXPECT_FALSE(requests[0].headers.contains("x-smuggled"));
  EXPECT_FALSE(requests[0].headers.contains("x-evil"));
}

TEST_F(WebFetch, UnusableAddressesAndRefusedConnectionsFail)
{
  // None of these can be asked of a web server: the last but one has the right scheme but no host.
  // They fail with -2 and no request goes out.
  for (const char* url : {"", "no url at all", "ftp://127.0.0.1/list.m3u8", "file:///etc/hostname", "http:///path",
                          "data:text/plain,x"}) {
    CWebFetch fetch;
    QByteArray body;
    EXPECT_EQ(fetch.Get(QString::fromLatin1(url), kCap, body), -2) << url;
  }
  EXPECT_TRUE(m_server.Requests().isEmpty());

  const quint16 port = CLoopbackHttpServer::UnusedPort();
  ASSERT_NE(port, 0);
  CWebFetch fetch;
  QByteArray body;
  // A refused connection gives -2, like an address that cannot be used. No answer ever began,
  // unlike in the cases that give -1.
  EXPECT_EQ(fetch.Get(QStringLiteral("http://127.0.0.1:%1/list.m3u8").arg(port), kCap, body), -2);
  EXPECT_TRUE(body.isEmpty());
}

TEST_F(WebFetch, CancelledBeforeOrWhileTheServerIsQuiet)
{
  m_server.SetReply(QStringLiteral("/ok"), 200, "fine");
  // The flag is at 2 before the fetch begins, so Get returns 1 without contacting the server.
  std::atomic<int> cancel{2};
  QByteArray body;
  EXPECT_EQ(CWebFetch(&cancel).Get(m_server.Url(QStringLiteral("/ok")), kCap, body), 1);
  EXPECT_TRUE(m_server.Requests().isEmpty());

  CLoopbackHttpServer::Reply quiet;
  quiet.body = "first part of a body that never ends";
  quiet.stall = true;
  m_server.SetReply(QStringLiteral("/slow"), quiet);
  cancel = 0;
  // The server never finishes: only the flag can end the fetch.
  std::thread canceller([&] {
    // Waiting for the request puts the cancel into the time the server is quiet. A count of 1 is
    // enough, as the fetch cancelled above sent none.
    m_server.WaitForRequests(1);
    cancel.store(2);
  });
  CWebFetch fetch(&cancel);
  const int result = fetch.Get(m_server.Url(QStringLiteral("/slow")), kQuietCap, body);
  canceller.join();
  EXPECT_EQ(result, 1);
  // What arrived before the cancel is not handed out.
  EXPECT_TRUE(body.isEmpty());
  EXPECT_FALSE(fetch.TimedOut());
}

TEST_F(WebFetch, QuietServerEndsAtTheTimeLimit)
{
  CLoopbackHttpServer::Reply quiet;
  quiet.body = "first part";
  quiet.stall = true;
  m_server.SetReply(QStringLiteral("/slow"), quiet);
  CWebFetch fetch;
  fetch.SetTimeoutSeconds(1);
  QByteArray body;
  // The result is -1 as for other broken transfers, and TimedOut() tells the time limit apart. The
  // status is still 200, since the headers came before the silence.
  EXPECT_EQ(fetch.Get(m_server.Url(QStringLiteral("/slow")), kQuietCap, body), -1);
  EXPECT_TRUE(fetch.TimedOut());
  EXPECT_EQ(fetch.StatusCode(), 200u);
  EXPECT_TRUE(body.isEmpty());
}

// The live feed fetches on a plain thread of its own.
TEST_F(WebFetch, WorksOnAThreadTheRuntimeDidNotStart)
{
  m_server.SetReply(QStringLiteral("/segment.ts"), 200, QByteArray(3000, 'G'));
  // 99 is no result expected of Get in these tests, so a value that was never stored would show.
  int result = 99;
  QByteArray body;
  // The thread writes both variables by reference, so they may be read only after the join.
  std::thread worker([&] { result = CWebFetch().Get(m_server.Url(QStringLiteral("/segment.ts")), kCap, body); });
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(body, QByteArray(3000, 'G'));
}

TEST(WebFetchText, StatusTexts)
{
  // A code without a phrase of its own falls back to its number, as 418 does.
  EXPECT_EQ(HttpStatusText(404), QStringLiteral("404 Not Found"));
  EXPECT_EQ(HttpStatusText(503), QStringLiteral("503 Service Unavailable"));
  EXPECT_EQ(HttpStatusText(418), QStringLiteral("HTTP status 418"));
}
