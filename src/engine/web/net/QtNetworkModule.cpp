// The engine's work over Qt Network, loaded only by a run that needs it: the
// GET of web inputs, the loopback port a fed input goes through and the relay
// a tool reads web addresses through.
#include "NetParts.h"

#include "engine/web/NetworkModule.h"
#include "engine/web/WebFetch.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// How often a fetch looks at its cancel flag.
constexpr int kCancelPollMs = 50;
// What a streamed answer keeps of the server's bytes before the reader takes them.
constexpr qint64 kStreamBufferBytes = 1 << 20;

// The proxy the environment names, asked per request and never set for the
// whole process.
class CEnvironmentProxies final : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

bool IsHttpScheme(const QUrl& url)
{
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The address as sent: absolute, http or https, with a host; the fragment never goes out.
QUrl RequestUrl(const QString& address)
{
  QString text = address.trimmed();
  if (const qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0)
    text.truncate(hash);
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !IsHttpScheme(url))
    return {};
  return url;
}

bool HasHeader(const RequestHeaders& headers, QLatin1String name)
{
  for (const RequestHeader& header : headers) {
    if (header.name.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

QNetworkRequest MakeRequest(const QUrl& url, const WebGetRequest& get)
{
  const RequestHeaders& headers = get.headers;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The bytes as the server stores them: the body cap counts what arrives.
  if (!HasHeader(headers, QLatin1String("Accept-Encoding")))
    request.setRawHeader("Accept-Encoding", "identity");
  for (const RequestHeader& header : headers) {
    const QByteArray name = header.name.trimmed().toUtf8();
    const QByteArray value = header.value.toUtf8();
    // A line break would let a value add headers of its own.
    if (name.isEmpty() || name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
      continue;
    request.setRawHeader(name, value);
  }
  // The cookies this address matches, after any the user gave as a header.
  const QByteArray cookies = get.cookiesFor ? get.cookiesFor(url.toString(QUrl::FullyEncoded)).toUtf8() : QByteArray();
  if (!cookies.isEmpty() && !cookies.contains('\r') && !cookies.contains('\n')) {
    const QByteArray given = request.rawHeader("Cookie").trimmed();
    request.setRawHeader("Cookie", given.isEmpty() ? cookies : given + "; " + cookies);
  }
  return request;
}

}  // namespace

int FetchOverNetwork(const WebGetRequest& request, WebGetReply& out)
{
  const qint64 maxBytes = request.maxBytes;
  QByteArray& body = out.body;
  body.clear();
  unsigned& statusCode = out.statusCode;
  qint64& contentLength = out.contentLength;
  QUrl url = RequestUrl(request.address);
  if (url.isEmpty())
    return CWebFetch::kConnectFailed;
  auto cancelled = [&request] { return request.cancel && request.cancel->load(std::memory_order_relaxed) != 0; };
  if (cancelled())
    return CWebFetch::kCancelled;

  // The loop first: it gives a thread the runtime did not start what its timers need.
  QEventLoop loop;
  QNetworkAccessManager manager;
  manager.setProxyFactory(new CEnvironmentProxies);
  manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

  enum class Ended { No, Cancelled, TimedOut, TooLarge };
  Ended ended = Ended::No;
  QNetworkReply* reply = nullptr;
  auto end = [&](Ended why) {
    if (ended == Ended::No)
      ended = why;
    if (reply && reply->isRunning())
      reply->abort();
  };
  QTimer overall;
  overall.setSingleShot(true);
  QObject::connect(&overall, &QTimer::timeout, [&] { end(Ended::TimedOut); });
  if (request.timeoutSeconds > 0)
    overall.start(request.timeoutSeconds * 1000);
  QTimer stall;
  stall.setSingleShot(true);
  stall.setInterval(request.stallSeconds * 1000);
  QObject::connect(&stall, &QTimer::timeout, [&] { end(Ended::TimedOut); });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (cancelled())
      end(Ended::Cancelled);
  });
  poll.start(kCancelPollMs);
  // A server that trickles a byte now and then never stalls: too little over a window is a stall too.
  qint64 windowBytes = 0;
  QTimer slow;
  slow.setInterval(request.slowWindowSeconds * 1000);
  QObject::connect(&slow, &QTimer::timeout, [&] {
    if (windowBytes < qint64(request.slowBytesPerSecond) * request.slowWindowSeconds)
      end(Ended::TimedOut);
    windowBytes = 0;
  });
  const bool streaming = bool(request.onBody);
  if (!streaming)
    slow.start();
  bool headGiven = false;

  for (int redirects = 0;; ++redirects) {
    out.effectiveUrl = url.toString(QUrl::FullyEncoded);
    QByteArray received;
    reply = manager.get(MakeRequest(url, request));
    const std::unique_ptr<QNetworkReply> owner(reply);
    // What the reader has not taken yet stays with the server.
    if (streaming)
      reply->setReadBufferSize(kStreamBufferBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
      stall.start();
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (status.isValid())
        statusCode = status.toUInt();
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      contentLength = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
      // Refused before a byte of it is read.
      if (!streaming && statusCode < 300 && contentLength > maxBytes)
        end(Ended::TooLarge);
    });
    // The body of a redirection that is followed is not the answer: it is read and dropped.
    auto redirecting = [&] {
      return statusCode >= 300 && statusCode < 400 &&
             !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isEmpty();
    };
    auto giveHead = [&] {
      if (headGiven || !request.onHead)
        return;
      headGiven = true;
      HttpFields fields;
      for (const QNetworkReply::RawHeaderPair& pair : reply->rawHeaderPairs())
        fields << qMakePair(pair.first, pair.second);
      request.onHead(statusCode, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), fields);
    };
    auto giveBody = [&](const QByteArray& part) {
      giveHead();
      if (!part.isEmpty() && !request.onBody(part))
        end(Ended::Cancelled);
      // A reader that paused is no stalled server.
      if (ended == Ended::No)
        stall.start();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
      stall.start();
      const QByteArray part = reply->readAll();
      windowBytes += part.size();
      if (redirecting())
        return;
      if (streaming) {
        giveBody(part);
        return;
      }
      if (received.size() + part.size() > maxBytes) {
        end(Ended::TooLarge);
        return;
      }
      received += part;
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start();
    if (!reply->isFinished())
      loop.exec();
    stall.stop();
    if (ended == Ended::No && reply->bytesAvailable() > 0 && !redirecting()) {
      const QByteArray rest = reply->readAll();
      if (streaming)
        giveBody(rest);
      else if (received.size() + rest.size() > maxBytes)
        ended = Ended::TooLarge;
      else
        received += rest;
    }
    // An answer without a body still has its head passed on.
    if (streaming && ended == Ended::No && statusCode > 0 && !redirecting())
      giveHead();
    reply->disconnect();
    reply = nullptr;
    if (const QVariant status = owner->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
      statusCode = status.toUInt();
    const QNetworkReply::NetworkError error = owner->error();
    out.certificateRejected = error == QNetworkReply::SslHandshakeFailedError;

    switch (ended) {
      case Ended::Cancelled:
        return CWebFetch::kCancelled;
      case Ended::TimedOut:
        out.timedOut = true;
        return CWebFetch::kFailed;
      case Ended::TooLarge:
        out.tooLarge = true;
        return CWebFetch::kFailed;
      case Ended::No:
        break;
    }
    if (statusCode >= 300 && statusCode < 400) {
      const QUrl target = owner->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
      if (!target.isEmpty()) {
        const QUrl next = url.resolved(target);
        // Never to another scheme, and never from a secure request to a plain one.
        const bool downgrade =
            url.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https");
        if (redirects >= CWebFetch::kMaxRedirects) {
          out.refusal = QStringLiteral("too many redirections");
          return CWebFetch::kFailed;
        }
        if (!IsHttpScheme(next) || next.host().isEmpty() || downgrade) {
          out.refusal = downgrade && IsHttpScheme(next)
                            ? QStringLiteral("redirected from https to http, refused")
                            : QStringLiteral("redirected to a %1: address, refused").arg(next.scheme().toLower());
          return CWebFetch::kFailed;
        }
        url = next;
        continue;
      }
    }
    if (statusCode >= 400)
      return CWebFetch::kConnectFailed;
    switch (error) {
      case QNetworkReply::NoError:
        body = received;
        return CWebFetch::kOk;
      case QNetworkReply::ConnectionRefusedError:
      case QNetworkReply::HostNotFoundError:
      case QNetworkReply::ProxyConnectionRefusedError:
      case QNetworkReply::ProxyNotFoundError:
        return CWebFetch::kConnectFailed;
      default:
        return CWebFetch::kFailed;
    }
  }
}

namespace {

int Get(const WebGetRequest& request, WebGetReply& reply)
{
  reply.result = FetchOverNetwork(request, reply);
  return reply.result;
}

class CLoopbackPort final : public ILoopbackPort {
 public:
  ~CLoopbackPort() override { Close(); }
  bool Listen() override
  {
    m_server = std::make_unique<QTcpServer>();
    m_server->setMaxPendingConnections(1);
    return m_server->listen(QHostAddress::LocalHost, 0);
  }
  quint16 Port() const override { return m_server ? m_server->serverPort() : 0; }
  bool Accept() override
  {
    if (m_socket)
      return true;
    if (!m_server || !m_server->waitForNewConnection(0) || !m_server->hasPendingConnections())
      return false;
    m_socket.reset(m_server->nextPendingConnection());
    m_socket->setParent(nullptr);
    // One reader only: the port is given up once it is taken.
    m_server->close();
    return true;
  }
  bool Connected() const override { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
  qint64 BytesToWrite() const override { return m_socket ? m_socket->bytesToWrite() : 0; }
  void Write(const QByteArray& bytes) override
  {
    if (m_socket)
      m_socket->write(bytes);
  }
  void Flush() override
  {
    if (m_socket)
      m_socket->flush();
  }
  void Close() override
  {
    if (m_closed)
      return;
    m_closed = true;
    if (m_server)
      m_server->close();
    if (m_socket) {
      // What is still buffered goes out before the end of the input.
      while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState &&
             m_socket->waitForBytesWritten(1000)) {
      }
      m_socket->disconnectFromHost();
      if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(1000);
    }
  }

 private:
  std::unique_ptr<QTcpServer> m_server;
  std::unique_ptr<QTcpSocket> m_socket;
  bool m_closed = false;
};

ILoopbackPort* MakeLoopbackPort()
{
  return new CLoopbackPort;
}

}  // namespace

extern "C" Q_DECL_EXPORT const NetworkModule* tessaly_network_module()
{
  static const NetworkModule module{&Get, &MakeLoopbackPort, &StartLoopbackRelay};
  return &module;
}
