// The relay a tool reads web addresses through: an HTTP server on 127.0.0.1
// that makes each request itself, with the user's headers and cookies, and
// passes the answer on as it comes.
#include "NetParts.h"

#include "engine/web/WebFetch.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long a wait lasts before the relay looks whether it is closing.
constexpr int kPollMs = 100;
// The largest request head a reader may send.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// What waits for a slow reader before the relay takes more from the server.
constexpr qint64 kMaxQueuedBytes = 1 << 20;
// The largest playlist, and how long its fetch may take, as the run reads them.
constexpr qint64 kMaxPlaylistBytes = 4 * 1024 * 1024;
constexpr int kPlaylistTimeoutSeconds = 30;

// A reader's request: only what the relay passes on or acts on.
struct RelayRequest {
  QByteArray method;
  QByteArray path;
  QByteArray range;
  bool keepAlive = true;
};

// Hands the connections it takes to the relay rather than keeping sockets:
// each is answered on a thread of its own.
class CDescriptorServer final : public QTcpServer {
 public:
  QList<qintptr> Take() { return std::exchange(m_taken, {}); }

 protected:
  void incomingConnection(qintptr descriptor) override { m_taken << descriptor; }

 private:
  QList<qintptr> m_taken;
};

bool ParseHead(const QByteArray& head, RelayRequest& request)
{
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
    return false;
  request.method = first[0];
  request.path = first[1];
  request.keepAlive = first[2] != "HTTP/1.0";
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0)
      continue;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    if (name == "range" && value.startsWith("bytes=") && !value.contains('\r'))
      request.range = value;
    else if (name == "connection")
      request.keepAlive = value.toLower() != "close";
  }
  return true;
}

// The answer's fields a reader needs to read and seek; the rest stays with the relay.
bool PassedOn(const QByteArray& name)
{
  const QByteArray lower = name.toLower();
  return lower == "content-length" || lower == "content-range" || lower == "content-type" || lower == "accept-ranges" ||
         lower == "last-modified";
}

QByteArray Head(unsigned status, QByteArray reason, const HttpFields& fields, bool keepAlive)
{
  if (reason.isEmpty() || reason.contains('\r') || reason.contains('\n'))
    reason = status < 400 ? "OK" : "Failed";
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  for (const auto& [name, value] : fields)
    head += name + ": " + value + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

// The status a request the relay could not make is answered with.
unsigned FailureStatus(const WebGetReply& reply)
{
  if (reply.statusCode >= 400)
    return reply.statusCode;
  return reply.timedOut ? 504 : 502;
}

class CLoopbackRelay final : public ILoopbackRelay {
 public:
  explicit CLoopbackRelay(const LoopbackRelayRoutes& routes) : m_routes(routes)
  {
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    m_acceptor = std::thread([this, &listening] { AcceptLoop(listening); });
    m_port = port.get();
  }
  ~CLoopbackRelay() override
  {
    m_closing = 1;
    m_acceptor.join();
    // Every transfer sees the flag within a poll and ends.
    for (Connection& connection : m_connections)
      connection.thread.join();
  }
  CLoopbackRelay(const CLoopbackRelay&) = delete;
  CLoopbackRelay& operator=(const CLoopbackRelay&) = delete;

  quint16 Port() const override { return m_port; }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  static constexpr size_t kMaxConnections = 32;

  bool Closing() const { return m_closing.load() != 0; }

  void AcceptLoop(std::promise<quint16>& listening)
  {
    CDescriptorServer server;
    const bool listens = server.listen(QHostAddress::LocalHost, 0);
    listening.set_value(listens ? server.serverPort() : 0);
    if (!listens)
      return;
    while (!Closing()) {
      server.waitForNewConnection(kPollMs);
      // Readers that have gone leave their threads to be joined here.
      m_connections.remove_if([](Connection& connection) {
        if (!connection.done->load())
          return false;
        connection.thread.join();
        return true;
      });
      for (const qintptr descriptor : server.Take()) {
        // A tool opens a few connections at most; beyond that, something else is knocking.
        if (m_connections.size() >= kMaxConnections) {
          QTcpSocket refused;
          if (refused.setSocketDescriptor(descriptor))
            refused.abort();
          continue;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_connections.push_back({std::thread([this, descriptor, done] {
                                   Serve(descriptor);
                                   done->store(true);
                                 }),
                                 done});
      }
    }
  }

  void Serve(qintptr descriptor)
  {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(descriptor))
      return;
    QByteArray buffer;
    RelayRequest request;
    while (!Closing() && ReadRequest(socket, buffer, request) && Answer(socket, request)) {
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
      socket.waitForDisconnected(1000);
  }

  bool ReadRequest(QTcpSocket& socket, QByteArray& buffer, RelayRequest& request)
  {
    for (;;) {
      if (const qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        request = RelayRequest();
        return ParseHead(head, request);
      }
      if (buffer.size() > kMaxHeadBytes || Closing())
        return false;
      if (!socket.waitForReadyRead(kPollMs) && socket.state() != QAbstractSocket::ConnectedState)
        return false;
      buffer += socket.readAll();
    }
  }

  // Writes and waits while the reader is behind. False when it has gone or the relay closes.
  bool Send(QTcpSocket& socket, const QByteArray& bytes) const
  {
    socket.write(bytes);
    while (socket.bytesToWrite() > kMaxQueuedBytes) {
      if (Closing() || socket.state() != QAbstractSocket::ConnectedState)
        return false;
      socket.waitForBytesWritten(kPollMs);
    }
    return socket.state() == QAbstractSocket::ConnectedState;
  }

  bool Finish(QTcpSocket& socket, bool keepAlive) const
  {
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !Closing())
      socket.waitForBytesWritten(kPollMs);
    return keepAlive && socket.state() == QAbstractSocket::ConnectedState;
  }

  bool Reply(QTcpSocket& socket, unsigned status, const HttpFields& fields, const QByteArray& body,
             bool keepAlive) const
  {
    HttpFields all = fields;
    all << qMakePair(QByteArray("Content-Length"), QByteArray::number(body.size()));
    return Send(socket, Head(status, {}, all, keepAlive) + body) && Finish(socket, keepAlive);
  }

  WebGetRequest Upstream(const QString& address) const
  {
    WebGetRequest get;
    get.address = address;
    get.headers = m_routes.headers;
    get.cookiesFor = m_routes.cookiesFor;
    get.cancel = &m_closing;
    return get;
  }

  bool Answer(QTcpSocket& socket, const RelayRequest& request) const
  {
    if (request.method != "GET")
      return Reply(socket, 405, {}, {}, false);
    QString address;
    bool playlist = false;
    if (!m_routes.route || !m_routes.route(request.path, address, playlist))
      return Reply(socket, 404, {}, {}, request.keepAlive);
    WebGetRequest get = Upstream(address);
    WebGetReply reply;
    if (playlist) {
      // Read whole and rewritten, so that what it names comes through the relay too.
      get.maxBytes = kMaxPlaylistBytes;
      get.timeoutSeconds = kPlaylistTimeoutSeconds;
      if (FetchOverNetwork(get, reply) != CWebFetch::kOk)
        return Reply(socket, FailureStatus(reply), {}, {}, request.keepAlive);
      const QByteArray text = m_routes.rewrite ? m_routes.rewrite(reply.body, reply.effectiveUrl) : reply.body;
      return Reply(socket, 200, {qMakePair(QByteArray("Content-Type"), QByteArray("application/vnd.apple.mpegurl"))},
                   text, request.keepAlive);
    }
    if (!request.range.isEmpty())
      get.headers << RequestHeader{QStringLiteral("Range"), QString::fromLatin1(request.range)};
    bool headSent = false;
    bool keepAlive = request.keepAlive;
    bool reading = true;
    get.onHead = [&](unsigned status, const QByteArray& reason, const HttpFields& fields) {
      HttpFields passed;
      bool length = false;
      for (const auto& field : fields) {
        if (!PassedOn(field.first))
          continue;
        passed << field;
        length = length || field.first.toLower() == "content-length";
      }
      // Without a length the end of the body is the end of the connection.
      keepAlive = keepAlive && length;
      headSent = true;
      reading = Send(socket, Head(status, reason, passed, keepAlive));
    };
    get.onBody = [&](const QByteArray& part) { return reading && (reading = Send(socket, part)); };
    const int result = FetchOverNetwork(get, reply);
    if (!headSent)
      return Reply(socket, FailureStatus(reply), {}, {}, false);
    // A body cut short leaves the reader to see the connection end.
    return Finish(socket, keepAlive && reading && (result == CWebFetch::kOk || reply.statusCode >= 400));
  }

  const LoopbackRelayRoutes m_routes;
  std::atomic<int> m_closing{0};
  quint16 m_port = 0;
  std::thread m_acceptor;
  // Touched by the acceptor's thread only, and by the destructor once it has ended.
  std::list<Connection> m_connections;
};

}  // namespace

ILoopbackRelay* StartLoopbackRelay(const LoopbackRelayRoutes& routes)
{
  return new CLoopbackRelay(routes);
}
