/*
 * Turns the settings into one blocking curl transfer and maps its outcome to a Result. GetText
 * calls GetBody, which calls Send with a memory stream; Send checks the URL, sets up a fresh curl
 * handle and performs the request. Meanwhile curl calls WriteBody and Progress, which share a
 * Transfer with Send to pass on the cancel flag and the reason for a stop. Settings must be in
 * place before Send, and the result fields describe the latest Send.
 */
#include "HttpClient.h"

#include "MemoryStream.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

// The first outcome is kept: if initialisation fails, later calls also get false, and Send returns
// kConnectFailed without trying again.
bool GlobalInit()
{
  // Once per process, before any handle; thread-safe through the static.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What curl's callbacks share with Send.
struct Transfer {
  const std::atomic<int>* cancel = nullptr;
  CMemoryStream* sink = nullptr;
  bool cancelled = false;
  bool storeFailed = false;
  bool headersOnly = false;

  // Latches: once a non-zero flag has been seen, the transfer counts as cancelled even if the
  // owner sets the flag back to 0. Relaxed order is enough because no other data depends on the
  // flag.
  bool Cancelled()
  {
    if (cancel && cancel->load(std::memory_order_relaxed) != 0)
      cancelled = true;
    return cancelled;
  }
};

// Any return value other than the number of bytes offered makes curl stop with CURLE_WRITE_ERROR.
// Send then reads the Transfer flags to tell cancellation, a wanted stop and a storage failure
// apart.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->Cancelled())
    return 0;
  if (!transfer->sink) {
    // Only the headers were wanted: stop at the first body byte.
    transfer->headersOnly = true;
    return 0;
  }
  // An empty body may be reported with no bytes; nothing to store.
  if (bytes == 0)
    return 0;
  qint64 written = 0;
  if (transfer->sink->Write(data, qint64(bytes), &written) != 0 || written != qint64(bytes)) {
    transfer->storeFailed = true;
    return 0;
  }
  return bytes;
}

// Curl calls this also while no data arrives, so a cancel is noticed during connecting and
// waiting; a non-zero return aborts the transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return static_cast<Transfer*>(user)->Cancelled() ? 1 : 0;
}

long CurlHttpVersion(const QString& version)
{
  const QString v = version.trimmed().toUpper();
  if (v == QStringLiteral("HTTP/1.0"))
    return CURL_HTTP_VERSION_1_0;
  if (v == QStringLiteral("HTTP/1.1"))
    return CURL_HTTP_VERSION_1_1;
  // Asks for HTTP/2 over TLS only; plain http requests stay with HTTP/1.1.
  if (v == QStringLiteral("HTTP/2") || v == QStringLiteral("HTTP/2.0"))
    return CURL_HTTP_VERSION_2TLS;
  // Empty and unknown versions leave the choice to curl.
  return CURL_HTTP_VERSION_NONE;
}

}  // namespace

CHttpClient::CHttpClient(const std::atomic<int>* cancel) : m_cancel(cancel)
{
  Reset();
}

CHttpClient::~CHttpClient() = default;

void CHttpClient::Reset()
{
  m_settings = Settings();
  m_statusCode = 0;
  m_contentLength = 0;
  m_certificateRejected = false;
}

// Host and path are filled before the validity test, so they are set even when -1 is returned for
// a URL that does not parse. A path of "/a?q=1#top" comes out as "/a?q=1".
int CHttpClient::CrackUrl(const QString& url, CrackedUrl& parts)
{
  parts = CrackedUrl();
  QString text = url;
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash >= 0)
    text.truncate(hash);
  if (text.trimmed().isEmpty())
    return -1;
  const QUrl parsed(text, QUrl::StrictMode);
  parts.host = parsed.host(QUrl::FullyEncoded);
  parts.path = parsed.path(QUrl::FullyEncoded);
  if (parsed.hasQuery())
    parts.path += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
  if (!parsed.isValid() || parsed.isRelative())
    return -1;
  const QString scheme = parsed.scheme().toLower();
  parts.scheme = scheme == QStringLiteral("http")    ? kSchemeHttp
                 : scheme == QStringLiteral("https") ? kSchemeHttps
                                                     : kSchemeUnknown;
  // An explicit port in the URL wins; otherwise https gives 443, http 80 and any other scheme 0.
  const int defaultPort = parts.scheme == kSchemeHttps ? 443 : parts.scheme == kSchemeHttp ? 80 : 0;
  parts.port = parsed.port(defaultPort);
  return 0;
}

// A named proxy needs a host and a port of 0 or more: host "proxy" with port 8080 gives
// "proxy:8080". Without them the access type falls back, so that Send leaves curl's proxy option
// unset.
void CHttpClient::GetSessionSettings(int& accessType, QString& proxy, QString& agent) const
{
  accessType = m_settings.accessType;
  agent = m_settings.agent;
  proxy.clear();
  if (accessType != kAccessProxy)
    return;
  if (!m_settings.proxyHost.isEmpty() && m_settings.proxyPort >= 0)
    proxy = QStringLiteral("%1:%2").arg(m_settings.proxyHost).arg(m_settings.proxyPort);
  else
    accessType = kAccessPreconfig;
}

int CHttpClient::Send(CMemoryStream* sink)
{
  // Cleared before the first return, so a request that fails early does not show the results of
  // the previous one.
  m_statusCode = 0;
  m_contentLength = 0;
  m_certificateRejected = false;
  m_timedOut = false;
  m_effectiveUrl.clear();
  CrackedUrl parts;
  if (CrackUrl(m_settings.url, parts) != 0 || parts.host.isEmpty() ||
      (parts.scheme != kSchemeHttp && parts.scheme != kSchemeHttps))
    return kConnectFailed;
  int accessType = kAccessPreconfig;
  QString proxy;
  QString agent;
  GetSessionSettings(accessType, proxy, agent);
  if (!GlobalInit())
    return kConnectFailed;
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle)
    return kConnectFailed;
  // The last check before any network work; from here on the callbacks watch the flag.
  if (Cancelled())
    return kCancelled;

  CURL* curl = handle.get();
  Transfer transfer;
  transfer.cancel = m_cancel;
  transfer.sink = sink;
  // The fragment never goes out; the rest is sent as it was given.
  QString target = m_settings.url;
  if (const qsizetype hash = target.indexOf(QLatin1Char('#')); hash >= 0)
    target.truncate(hash);
  const QByteArray url = QUrl(target, QUrl::StrictMode).toEncoded();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirection may not downgrade a secure request.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, parts.scheme == kSchemeHttps ? "https" : "http,https");
  // With redirections off, a 3xx status passes as kOk, since only 400 and above counts as an
  // error.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, m_settings.noRedirect ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(kMaxRedirects));
  // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Makes curl stop at a status of 400 or more instead of delivering the error page as a body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Together these end a transfer that stays below 1 byte per second for kStallSeconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(kStallSeconds));
  if (m_settings.timeoutSeconds > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_settings.timeoutSeconds));
  // Keeps the buffer between 1 KiB and 512 KiB: a setting of 100 becomes 1024, the default 4096
  // passes unchanged.
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(std::clamp(m_settings.readChunkSize, 1024, 512 * 1024)));
  const QByteArray proxyText = proxy.toUtf8();
  if (accessType == kAccessProxy)
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyText.constData());
  const QByteArray agentText = agent.toUtf8();
  if (!agentText.isEmpty())
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agentText.constData());
  const QByteArray referrer = m_settings.referrer.toUtf8();
  if (!referrer.isEmpty())
    curl_easy_setopt(curl, CURLOPT_REFERER, referrer.constData());
  // HEAD needs its own option, because as a mere custom verb curl would still wait for a body.
  const QByteArray verb = m_settings.verb.isEmpty() ? QByteArray("GET") : m_settings.verb.toUtf8();
  if (verb == "HEAD")
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  else if (verb != "GET")
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.constData());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CurlHttpVersion(m_settings.httpVersion));

  curl_slist* headers = nullptr;
  if (m_settings.reload)
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
  if (m_settings.noCache)
    headers = curl_slist_append(headers, "Pragma: no-cache");
  for (const auto& [name, value] : m_settings.headers) {
    // A line break would let a value add headers of its own.
    const QByteArray line = (name + QStringLiteral(": ") + value).toUtf8();
    // A header with a line break is left out silently; the others are still sent.
    if (!line.contains('\r') && !line.contains('\n'))
      headers = curl_slist_append(headers, line.constData());
  }
  // Curl does not copy the header list, so it must stay alive until the transfer is over.
  std::unique_ptr<curl_slist, SlistDeleter> headerList(headers);
  if (headers)
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  // Refuses a body whose announced length is over the limit before it is read. When no length is
  // announced, the sink's own limit stops the transfer in WriteBody.
  if (sink)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink->Limit()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Curl calls the progress function only when this is switched off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);

  long status = 0;
  // Read whatever the outcome, so that callers can see the status of a failed request; it stays 0
  // when no response came.
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0)
    m_statusCode = unsigned(status);
  curl_off_t length = -1;
  // Curl reports -1 for an unknown length, which leaves the field at 0.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
    m_contentLength = length;
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    m_effectiveUrl = QString::fromUtf8(effective);
  // Curl uses this one code for the overall limit and for a stall.
  m_timedOut = code == CURLE_OPERATION_TIMEDOUT;

  // Tested before the code itself: a cancel noticed in WriteBody shows up as CURLE_WRITE_ERROR and
  // would otherwise count as a failure.
  if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK)
    return kCancelled;
  m_certificateRejected = code == CURLE_PEER_FAILED_VERIFICATION;
  switch (code) {
    case CURLE_OK:
      // Checked again because curl's own error stop can miss some statuses, notably 401 and 407
      // when authentication is involved.
      return m_statusCode >= 400 ? kConnectFailed : kOk;
    case CURLE_WRITE_ERROR:
      // Without a sink WriteBody breaks off on purpose once the headers are in, so that write
      // error is a success.
      return transfer.headersOnly && !transfer.storeFailed ? kOk : kFailed;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return kConnectFailed;
    default:
      return kFailed;
  }
}

// Replaces the verb and URL in the settings and leaves the rest as configured. The body is handed
// over only on kOk, so a partly received answer is never returned.
int CHttpClient::GetBody(const QString& url, QByteArray& body)
{
  body.clear();
  m_settings.verb = QStringLiteral("GET");
  m_settings.url = url;
  CMemoryStream stream(1024);
  const int result = Send(&stream);
  if (result != kOk)
    return result;
  body = stream.Data();
  const qsizetype zero = body.indexOf('\0');
  if (zero >= 0)
    body.truncate(zero);
  return kOk;
}

int CHttpClient::GetText(const QString& url, QString& text)
{
  text.clear();
  QByteArray body;
  const int result = GetBody(url, body);
  if (result == kOk)
    text = QString::fromUtf8(body);
  return result;
}
