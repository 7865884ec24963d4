/*
 * Runs one blocking GET: the object's settings, its cancel flag and the process-wide stall limits
 * go into a request for the network module, and the reply is kept so that the accessors can
 * explain the outcome. The setters therefore have to run before Get. The stall limits are read
 * when a Get starts, so a change applies to later fetches and not to one already running.
 */
#include "engine/web/WebFetch.h"

namespace {

std::atomic<int> g_stallSeconds{CWebFetch::kStallSeconds};
std::atomic<int> g_slowBytesPerSecond{CWebFetch::kSlowBytesPerSecond};
std::atomic<int> g_slowWindowSeconds{CWebFetch::kSlowWindowSeconds};

}  // namespace

CWebFetch::CWebFetch(const std::atomic<int>* cancel) : m_cancel(cancel) {}

void CWebFetch::SetDefaultStallLimits(int stallSeconds, int slowBytesPerSecond, int slowWindowSeconds)
{
  g_stallSeconds = stallSeconds;
  g_slowBytesPerSecond = slowBytesPerSecond;
  g_slowWindowSeconds = slowWindowSeconds;
}

int CWebFetch::Get(const QString& address, qint64 maxBytes, QByteArray& body)
{
  body.clear();
  m_reply = WebGetReply();
  if (const NetworkModule* network = LoadNetworkModule(&m_moduleFailure)) {
    WebGetRequest request;
    request.address = address;
    request.maxBytes = maxBytes;
    request.timeoutSeconds = m_timeoutSeconds;
    request.headers = m_headers;
    request.cancel = m_cancel;
    request.stallSeconds = g_stallSeconds.load();
    request.slowBytesPerSecond = g_slowBytesPerSecond.load();
    request.slowWindowSeconds = g_slowWindowSeconds.load();
    if (!m_cookies.isEmpty())
      request.cookiesFor = [this](const QString& to) { return CookieHeaderValue(CookiesFor(m_cookies, to)); };
    network->get(request, m_reply);
  }
  // The caller gets bytes only on kOk. On another result body stays empty, as cleared above, and a
  // partial body is dropped from m_reply too.
  if (m_reply.result == kOk)
    body = std::move(m_reply.body);
  m_reply.body.clear();
  return m_reply.result;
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
  // A code outside the table still gets a text: 418 gives "HTTP status 418".
  for (const auto& entry : kTexts) {
    if (entry.code == status)
      return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(entry.text));
  }
  return QStringLiteral("HTTP status %1").arg(status);
}
