#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

class CMemoryStream;

// The parts of an absolute URL a request is made from. The fragment is cut
// off; a query stays part of the path.
struct CrackedUrl {
  int scheme = 0;  // HttpScheme
  QString host;
  QString path;
  int port = 0;
};

// One blocking HTTP(S) request on the calling thread, over libcurl. Created
// for one fetch, configured, used once. The caller owns the cancel flag: any
// non-zero value stops the request at its next check (before connecting,
// while waiting for the server, between body chunks).
//
// Safe forms: a body goes into a memory stream capped at 1 MiB (a larger one
// is a failure); at most kMaxRedirects redirections are followed, and never
// from https to http; only http and https are spoken; a transfer that stalls
// for kStallSeconds ends as a failure rather than hanging its thread forever.
class CHttpClient final {
 public:
  enum Result { kOk = 0, kCancelled = 1, kFailed = -1, kConnectFailed = -2 };
  enum HttpScheme { kSchemeUnknown = -1, kSchemeHttp = 3, kSchemeHttps = 4 };
  enum AccessType { kAccessPreconfig = 0, kAccessProxy = 3 };
  static constexpr int kMaxRedirects = 5;
  static constexpr int kStallSeconds = 60;

  struct Settings {
    int readChunkSize = 4096;
    // kAccessPreconfig: the environment's proxy settings (http_proxy, ...);
    // kAccessProxy: the proxy below.
    int accessType = kAccessPreconfig;
    QString proxyHost;
    int proxyPort = 80;
    QString verb;  // empty: GET
    QString url;
    QString httpVersion;  // "HTTP/1.0", "HTTP/1.1"; empty: the library's choice
    QString agent;
    QString referrer;
    bool reload = false;      // ask caches on the way for a fresh copy
    bool noCache = false;     // send a no-cache pragma
    bool noRedirect = false;  // a 3xx answer is the result
    // Further request headers ("Cookie", "Authorization", ...), sent as given.
    QList<QPair<QString, QString>> headers;
    // The whole request ends as a failure after this many seconds; 0: no limit.
    int timeoutSeconds = 0;
  };

  explicit CHttpClient(const std::atomic<int>* cancel = nullptr);
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // Restores every setting to its default and clears the last results.
  void Reset();
  Settings& Config() { return m_settings; }
  const Settings& Config() const { return m_settings; }

  // Performs the request. With no sink only the headers are wanted; the body
  // is not read. 0 success; 1 cancelled; -1 sending the request or reading
  // or storing the body failed; -2 the URL does not parse or is not http or
  // https, the host cannot be reached, or the status is 400 or higher.
  int Send(CMemoryStream* sink);
  // GET of the URL. The body up to its first zero byte; empty unless 0.
  int GetBody(const QString& url, QByteArray& body);
  // GetBody decoded as UTF-8 (invalid sequences become U+FFFD).
  int GetText(const QString& url, QString& text);

  // Status code and Content-Length of the last Send (0 when absent).
  unsigned StatusCode() const { return m_statusCode; }
  // The last Send failed because the server's certificate is not trusted.
  bool CertificateRejected() const { return m_certificateRejected; }
  qint64 ContentLength() const { return m_contentLength; }
  // The address the last Send ended at, after redirections.
  const QString& EffectiveUrl() const { return m_effectiveUrl; }
  // The last Send ended because its time limit passed.
  bool TimedOut() const { return m_timedOut; }

  // 0, or -1 when the URL is empty or not absolute. Host and path are set
  // in any case (empty when absent).
  static int CrackUrl(const QString& url, CrackedUrl& parts);
  // The proxy for the session: "host:port" when a named proxy is set up,
  // else empty with the access type turned back to the preconfigured one.
  void GetSessionSettings(int& accessType, QString& proxy, QString& agent) const;

 private:
  bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed) != 0; }

  Settings m_settings;
  const std::atomic<int>* m_cancel;
  unsigned m_statusCode = 0;
  qint64 m_contentLength = 0;
  bool m_certificateRejected = false;
  bool m_timedOut = false;
  QString m_effectiveUrl;
};
