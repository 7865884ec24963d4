/*
 * Pins down what callers of CMemoryStream and CHttpClient can rely on: result codes, what is left
 * in the output, and what goes out on the wire. The stream and URL cases need no server. The fetch
 * cases register replies by path on a loopback server, call the client, then compare its result
 * and status and, in places, the requests the server recorded. In the fetches 0 means an accepted
 * answer, 1 a cancelled call, -2 an HTTP error status, an unusable URL or a refused connection,
 * and -1 a body over the limit or an endless redirect.
 */
#include "support/LoopbackHttpServer.h"
#include "update/HttpClient.h"
#include "update/MemoryStream.h"

#include <gtest/gtest.h>

#include <thread>

using tessaly::test::CLoopbackHttpServer;

namespace {

// The largest body GetBody accepts: exactly this many bytes succeed below, and one byte more gives
// -1.
constexpr qint64 kCap = CMemoryStream::kDefaultLimit;

// GoogleTest builds a new fixture for each test, so replies and recorded requests never carry over
// from one test to the next; the request counts below depend on that.
class HttpClient : public ::testing::Test {
 protected:
  CLoopbackHttpServer m_server;
};

}  // namespace

TEST(MemoryStream, GrowsInWholeIncrementsUpToItsLimit)
{
  // Growth step 1024, limit 4096. The first 1500 bytes need two steps, so the capacity becomes
  // 2048; at 3000 bytes it takes three, 3072.
  CMemoryStream stream(1024, 4096);
  qint64 written = -1;
  // An empty write is a failure, and it must still set the count: starting from -1 shows whether
  // it was written.
  EXPECT_EQ(stream.Write("x", 0, &written), -1);
  EXPECT_EQ(written, 0);
  const QByteArray chunk(1500, 'a');
  ASSERT_EQ(stream.Write(chunk.constData(), chunk.size(), &written), 0);
  EXPECT_EQ(written, 1500);
  EXPECT_EQ(stream.Capacity(), 2048);
  ASSERT_EQ(stream.Write(chunk.constData(), chunk.size(), &written), 0);
  EXPECT_EQ(stream.Capacity(), 3072);
  EXPECT_EQ(stream.Size(), 3000);
  // 3000 + 1500 would pass 4096: refused whole, nothing stored.
  EXPECT_EQ(stream.Write(chunk.constData(), chunk.size(), &written), -1);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(stream.Data(), chunk + chunk);
}

// The fragment is dropped, while the query stays in the path and percent escapes are left as they
// are. A missing port follows from the scheme, 80 or 443. An ftp address still gives 0, but with
// kSchemeUnknown and port 0, so the result alone does not say that a URL can be fetched.
TEST(HttpClientUrl, CrackUrl)
{
  const struct {
    const char* url;
    int result;
    int scheme;
    const char* host;
    const char* path;
    int port;
  } cases[] = {
      {"http://example.test/doc/update.xml?v=1&x=2#part", 0, CHttpClient::kSchemeHttp, "example.test",
       "/doc/update.xml?v=1&x=2", 80},
      {"https://example.test:8443/a%20b", 0, CHttpClient::kSchemeHttps, "example.test", "/a%20b", 8443},
      {"HTTPS://Example.test", 0, CHttpClient::kSchemeHttps, "example.test", "", 443},
      {"ftp://example.test/file", 0, CHttpClient::kSchemeUnknown, "example.test", "/file", 0},
      {"", -1, 0, "", "", 0},
      {"#only-a-fragment", -1, 0, "", "", 0},
      {"relative/path.xml", -1, 0, "", "relative/path.xml", 0},
  };
  for (const auto& c : cases) {
    CrackedUrl parts;
    EXPECT_EQ(CHttpClient::CrackUrl(QString::fromLatin1(c.url), parts), c.result) << c.url;
    // Only the result counts for a URL that fails; the parts listed in those rows are not
    // compared.
    if (c.result != 0)
      continue;
    EXPECT_EQ(parts.scheme, c.scheme) << c.url;
    EXPECT_EQ(parts.host, QString::fromLatin1(c.host)) << c.url;
    EXPECT_EQ(parts.path, QString::fromLatin1(c.path)) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
  }
}

TEST(HttpClientUrl, SessionSettingsNameAProxyOnlyWithAHost)
{
  CHttpClient client;
  int access = -1;
  QString proxy;
  QString agent;
  client.Config().accessType = CHttpClient::kAccessProxy;
  client.Config().proxyHost = QStringLiteral("proxy.test");
  client.Config().proxyPort = 8080;
  client.Config().agent = QStringLiteral("Agent/1");
  client.GetSessionSettings(access, proxy, agent);
  EXPECT_EQ(access, CHttpClient::kAccessProxy);
  EXPECT_EQ(proxy, QStringLiteral("proxy.test:8080"));
  EXPECT_EQ(agent, QStringLiteral("Agent/1"));

  // accessType still says kAccessProxy here. Without a host the settings must fall back to
  // kAccessPreconfig, and the proxy string filled by the call before must come back empty.
  client.Config().proxyHost.clear();
  client.GetSessionSettings(access, proxy, agent);
  EXPECT_EQ(access, CHttpClient::kAccessPreconfig);
  EXPECT_TRUE(proxy.isEmpty());

  client.Reset();
  EXPECT_EQ(client.Config().accessType, CHttpClient::kAccessPreconfig);
  EXPECT_EQ(client.Config().readChunkSize, 4096);
  EXPECT_EQ(client.Config().proxyPort, 80);
  EXPECT_TRUE(client.Config().agent.isEmpty());
}

TEST_F(HttpClient, AnswersAndTheirResults)
{
  // As long as the body of /long but sent without a length, so the limit has to hold while the
  // body is being read and not only against the header.
  CLoopbackHttpServer::Reply longUnannounced;
  longUnannounced.body = QByteArray(kCap + 1, 'b');
  longUnannounced.contentLength = false;
  CLoopbackHttpServer::Reply moved;
  moved.status = 302;
  moved.body = "moved";
  moved.headers = {{"Location", "/ok"}};
  CLoopbackHttpServer::Reply loop;
  loop.status = 302;
  loop.headers = {{"Location", "/loop"}};
  m_server.SetReply(QStringLiteral("/ok"), 200, "<Updates/>");
  m_server.SetReply(QStringLiteral("/empty"), 200, {});
  // The length 12 is given (6 + 1 + 5) because QByteArray would otherwise stop at the zero byte.
  // The server sends all of it; GetBody hands back only what comes before the zero.
  m_server.SetReply(QStringLiteral("/zero"), 200, QByteArray("before\0after", 12));
  m_server.SetReply(QStringLiteral("/error"), 500, "server broke");
  m_server.SetReply(QStringLiteral("/cap"), 200, QByteArray(kCap, 'a'));
  m_server.SetReply(QStringLiteral("/long"), 200, QByteArray(kCap + 1, 'a'));
  m_server.SetReply(QStringLiteral("/long-unannounced"), longUnannounced);
  m_server.SetReply(QStringLiteral("/moved"), moved);
  m_server.SetReply(QStringLiteral("/loop"), loop);

  // With noRedirect a 302 is a success and its own body is returned; otherwise /moved ends with
  // the status and body of /ok. /loop points at itself, so following it has to give up, leaving
  // 302 as the status. A body over the limit fails although its status is 200.
  const struct {
    const char* path;
    bool noRedirect;
    int result;
    unsigned status;
    qint64 bodySize;  // -1: do not compare
    const char* body;
  } cases[] = {
      {"/ok", false, 0, 200, -1, "<Updates/>"},
      {"/empty", false, 0, 200, 0, ""},
      {"/zero", false, 0, 200, -1, "before"},
      {"/missing", false, -2, 404, 0, ""},
      {"/error", false, -2, 500, 0, ""},
      {"/cap", false, 0, 200, kCap, nullptr},
      {"/long", false, -1, 200, 0, ""},
      {"/long-unannounced", false, -1, 200, 0, ""},
      {"/moved", false, 0, 200, -1, "<Updates/>"},
      {"/moved", true, 0, 302, -1, "moved"},
      {"/loop", false, -1, 302, 0, ""},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.path) + (c.noRedirect ? " no redirect" : "");
    CHttpClient client;
    client.Config().noRedirect = c.noRedirect;
    // Filled beforehand so that the rows expecting size 0 also prove that a failed or empty fetch
    // clears what the caller had in the buffer.
    QByteArray body = "left over";
    EXPECT_EQ(client.GetBody(m_server.Url(QString::fromLatin1(c.path)), body), c.result) << label;
    EXPECT_EQ(client.StatusCode(), c.status) << label;
    if (c.bodySize >= 0) {
      EXPECT_EQ(body.size(), c.bodySize) << label;
    }
    if (c.body) {
      EXPECT_EQ(body, QByteArray(c.body)) << label;
    }
  }
}

TEST_F(HttpClient, SendsPathAndQueryWithoutFragmentAndAsksForAFreshCopy)
{
  m_server.SetReply(QStringLiteral("/doc"), 200, "text");
  CHttpClient client;
  client.Config().reload = true;
  client.Config().noCache = true;
  client.Config().agent = QStringLiteral("Tessaly-Test");
  QString text;
  ASSERT_EQ(client.GetText(m_server.Url(QStringLiteral("/doc?v=7.1.0&x=%20y#section")), text), 0);
  EXPECT_EQ(text, QStringLiteral("text"));
  EXPECT_EQ(client.ContentLength(), 4);
  const QList<CLoopbackHttpServer::Request> requests = m_server.Requests();
  // An assertion that ends the test, since the lines after it index the first request.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, QByteArray("GET"));
  EXPECT_EQ(requests[0].target, QByteArray("/doc?v=7.1.0&x=%20y"));
  EXPECT_EQ(requests[0].headers.value("pragma"), QByteArray("no-cache"));
  EXPECT_EQ(requests[0].headers.value("cache-control"), QByteArray("no-cache"));
  EXPECT_EQ(requests[0].headers.value("user-agent"), QByteArray("Tessaly-Test"));
}

TEST_F(HttpClient, TextIsUtf8)
{
  // 9 characters in 15 bytes, mixing one-, two- and three-byte sequences, so decoding byte by byte
  // would not give the same text.
  m_server.SetReply(QStringLiteral("/utf8"), 200, QStringLiteral("Grüße, 東京").toUtf8());
  CHttpClient client;
  QString text;
  ASSERT_EQ(client.GetText(m_server.Url(QStringLiteral("/utf8")), text), 0);
  EXPECT_EQ(text, QStringLiteral("Grüße, 東京"));

  // Failures leave the text empty.
  text = QStringLiteral("left over");
  EXPECT_EQ(client.GetText(m_server.Url(QStringLiteral("/missing")), text), -2);
  EXPECT_TRUE(text.isEmpty());
}

TEST_F(HttpClient, WithoutASinkOnlyTheHeadersAreRead)
{
  // Twice the limit: GetBody would refuse it. With no sink the call succeeds, and ContentLength
  // still reports the full announced size.
  m_server.SetReply(QStringLiteral("/big"), 200, QByteArray(kCap * 2, 'h'));
  CHttpClient client;
  client.Config().url = m_server.Url(QStringLiteral("/big"));
  EXPECT_EQ(client.Send(nullptr), 0);
  EXPECT_EQ(client.StatusCode(), 200u);
  EXPECT_EQ(client.ContentLength(), kCap * 2);
}

TEST_F(HttpClient, UnusableUrlsFailBeforeAnyConnection)
{
  // The ftp URL is one that CrackUrl parses with result 0; GetBody has to turn it down by its
  // scheme.
  for (const char* url : {"", "no url at all", "ftp://127.0.0.1/update.xml", "file:///etc/hostname", "http:///path"}) {
    CHttpClient client;
    QByteArray body;
    EXPECT_EQ(client.GetBody(QString::fromLatin1(url), body), -2) << url;
  }
  EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(HttpClient, RefusedConnection)
{
  const quint16 port = CLoopbackHttpServer::UnusedPort();
  ASSERT_NE(port, 0);
  CHttpClient client;
  QByteArray body;
  EXPECT_EQ(client.GetBody(QStringLiteral("http://127.0.0.1:%1/update.xml").arg(port), body), -2);
  EXPECT_TRUE(body.isEmpty());
}

TEST_F(HttpClient, CancelledBeforeTheCallMakesNoRequest)
{
  m_server.SetReply(QStringLiteral("/ok"), 200, "fine");
  // A non-zero flag before the call: the result is 1 and the server sees nothing.
  std::atomic<int> cancel{2};
  CHttpClient client(&cancel);
  QByteArray body;
  EXPECT_EQ(client.GetBody(m_server.Url(QStringLiteral("/ok")), body), 1);
  EXPECT_TRUE(body.isEmpty());
  EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(HttpClient, SlowAnswerIsCancelledThroughTheFlag)
{
  CLoopbackHttpServer::Reply quiet;
  quiet.body = "first part of a body that never ends";
  quiet.stall = true;
  m_server.SetReply(QStringLiteral("/slow"), quiet);
  std::atomic<int> cancel{0};
  // The flag is set once the server holds the request; the server never
  // finishes, so only the flag can end the fetch.
  std::thread canceller([&] {
    // Waiting for the request first makes this a cancel in mid-fetch; a flag set earlier would
    // only repeat the test above.
    m_server.WaitForRequests(1);
    cancel.store(2);
  });
  CHttpClient client(&cancel);
  QByteArray body;
  const int result = client.GetBody(m_server.Url(QStringLiteral("/slow")), body);
  // The thread uses cancel and m_server by reference and must be joined before it goes out of
  // scope, or std::thread ends the program.
  canceller.join();
  EXPECT_EQ(result, 1);
  // Whatever part of the body had arrived is dropped on cancel.
  EXPECT_TRUE(body.isEmpty());
}
