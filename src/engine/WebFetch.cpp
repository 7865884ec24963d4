/*
 * Fetches a web address through a separately loaded network module and copies the outcome into the
 * object's fields, and words HTTP statuses as text.
 */
#include "WebFetch.h"

#include "engine/NetworkModule.h"

CWebFetch::CWebFetch(const std::atomic<int>* cancel) : m_cancel(cancel) {}

int CWebFetch::Get(const QString& address, qint64 maxBytes, QByteArray& body)
{
  body.clear();
  WebGetReply reply;
  // Without the module no request is made, and the fields below take the values of a fresh reply,
  // so nothing from an earlier call remains.
  const NetworkModule* network = LoadNetworkModule(&m_moduleFailure);
  if (network) {
    const WebGetRequest request{address, maxBytes, m_timeoutSeconds, m_headers, m_cancel};
    network->get(request, reply);
  }
  m_statusCode = reply.statusCode;
  m_contentLength = reply.contentLength;
  m_effectiveUrl = reply.effectiveUrl;
  m_timedOut = reply.timedOut;
  m_certificateRejected = reply.certificateRejected;
  m_tooLarge = reply.tooLarge;
  // On any other result the body stays empty, while the status and flags still describe the
  // attempt.
  if (reply.result == kOk)
    body = std::move(reply.body);
  return reply.result;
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
    // 404 gives "404 Not Found"; an unlisted 418 gives "HTTP status 418".
    if (entry.code == status)
      return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(entry.text));
  }
  return QStringLiteral("HTTP status %1").arg(status);
}
