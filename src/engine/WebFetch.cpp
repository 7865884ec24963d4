#include "WebFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// How often a fetch looks at its cancel flag.
constexpr int kCancelPollMs = 50;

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

QNetworkRequest MakeRequest(const QUrl& url, const RequestHeaders& headers)
{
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
  return request;
}

}  // namespace

CWebFetch::CWebFetch(const std::atomic<int>* cancel) : m_cancel(cancel) {}

int CWebFetch::Get(const QString& address, qint64 maxBytes, QByteArray& body)
{
  body.clear();
  m_statusCode = 0;
  m_contentLength = 0;
  m_effectiveUrl.clear();
  m_timedOut = false;
  m_certificateRejected = false;
  m_tooLarge = false;
  QUrl url = RequestUrl(address);
  if (url.isEmpty())
    return kConnectFailed;
  auto cancelled = [this] { return m_cancel && m_cancel->load(std::memory_order_relaxed) != 0; };
  if (cancelled())
    return kCancelled;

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
  if (m_timeoutSeconds > 0)
    overall.start(m_timeoutSeconds * 1000);
  QTimer stall;
  stall.setSingleShot(true);
  stall.setInterval(kStallSeconds * 1000);
  QObject::connect(&stall, &QTimer::timeout, [&] { end(Ended::TimedOut); });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (cancelled())
      end(Ended::Cancelled);
  });
  poll.start(kCancelPollMs);

  for (int redirects = 0;; ++redirects) {
    m_effectiveUrl = url.toString(QUrl::FullyEncoded);
    QByteArray received;
    reply = manager.get(MakeRequest(url, m_headers));
    const std::unique_ptr<QNetworkReply> owner(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
      stall.start();
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (status.isValid())
        m_statusCode = status.toUInt();
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      m_contentLength = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
      // Refused before a byte of it is read.
      if (m_statusCode < 300 && m_contentLength > maxBytes)
        end(Ended::TooLarge);
    });
    // The body of a redirection that is followed is not the answer: it is read and dropped.
    auto redirecting = [&] {
      return m_statusCode >= 300 && m_statusCode < 400 &&
             !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isEmpty();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
      stall.start();
      const QByteArray part = reply->readAll();
      if (redirecting())
        return;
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
      if (received.size() + rest.size() > maxBytes)
        ended = Ended::TooLarge;
      else
        received += rest;
    }
    reply->disconnect();
    reply = nullptr;
    if (const QVariant status = owner->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
      m_statusCode = status.toUInt();
    const QNetworkReply::NetworkError error = owner->error();
    m_certificateRejected = error == QNetworkReply::SslHandshakeFailedError;

    switch (ended) {
      case Ended::Cancelled:
        return kCancelled;
      case Ended::TimedOut:
        m_timedOut = true;
        return kFailed;
      case Ended::TooLarge:
        m_tooLarge = true;
        return kFailed;
      case Ended::No:
        break;
    }
    if (m_statusCode >= 300 && m_statusCode < 400) {
      const QUrl target = owner->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
      if (!target.isEmpty()) {
        const QUrl next = url.resolved(target);
        // Never to another scheme, and never from a secure request to a plain one.
        const bool downgrade =
            url.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https");
        if (redirects >= kMaxRedirects || !IsHttpScheme(next) || next.host().isEmpty() || downgrade)
          return kFailed;
        url = next;
        continue;
      }
    }
    if (m_statusCode >= 400)
      return kConnectFailed;
    switch (error) {
      case QNetworkReply::NoError:
        body = received;
        return kOk;
      case QNetworkReply::ConnectionRefusedError:
      case QNetworkReply::HostNotFoundError:
      case QNetworkReply::ProxyConnectionRefusedError:
      case QNetworkReply::ProxyNotFoundError:
        return kConnectFailed;
      default:
        return kFailed;
    }
  }
}

QString HttpStatusText(unsigned status)
{
  static const struct {
    unsigned code;
    const char* text;
  } kTexts[] = {{400, "Bad Request"},
                {401, "Unauthorized"},
                {403, "Forbidden"},
                {404, "Not Found"},
                {410, "Gone"},
                {429, "Too Many Requests"},
                {500, "Internal Server Error"},
                {502, "Bad Gateway"},
                {503, "Service Unavailable"},
                {504, "Gateway Timeout"}};
  for (const auto& entry : kTexts) {
    if (entry.code == status)
      return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(entry.text));
  }
  return QStringLiteral("HTTP status %1").arg(status);
}
