#pragma once

#include "engine/web/NetworkModule.h"
#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// One blocking GET on the calling thread, over Qt Network in the network
// module (a local event loop runs while it waits), for the playlists, segments and keys of web inputs.
// Created for one fetch, used once. The caller owns the cancel flag: any
// non-zero value stops the fetch within a fraction of a second, and a flag
// already set makes no request.
//
// Safe forms: only http and https are spoken; at most kMaxRedirects
// redirections are followed, never from https to http nor to another scheme;
// the body is capped by the caller (a larger one is a failure, refused as
// soon as its announced length says so); a transfer that stalls (see
// kStallSeconds), or passes the caller's time limit, ends as a failure. The
// environment's proxy (http_proxy, https_proxy, no_proxy) is used.
class CWebFetch final {
 public:
  // The results of Get, the same as the desktop's HTTP client gives.
  enum Result { kOk = 0, kCancelled = 1, kFailed = -1, kConnectFailed = -2 };
  static constexpr int kMaxRedirects = 5;
  // No byte for this long, or less than kSlowBytesPerSecond over a window,
  // is a stall.
  static constexpr int kStallSeconds = 20;
  static constexpr int kSlowBytesPerSecond = 2048;
  static constexpr int kSlowWindowSeconds = 30;

  explicit CWebFetch(const std::atomic<int>* cancel = nullptr);
  // The stall limits of every fetch made afterwards (the constants above unless tests shorten them).
  static void SetDefaultStallLimits(int stallSeconds, int slowBytesPerSecond, int slowWindowSeconds);

  // The whole fetch ends as a failure after this many seconds; 0: no limit.
  void SetTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
  // The user's request headers, sent with every request of the fetch
  // (User-Agent and Referer among them; a value with a line break is left out).
  void SetHeaders(const RequestHeaders& headers) { m_headers = headers; }
  // Cookies of a browser's export: each request sends those its own address
  // matches, a redirection's target included.
  void SetCookies(const WebCookies& cookies) { m_cookies = cookies; }

  // GET of the address, with at most maxBytes of body. 0 with the body;
  // 1 cancelled; -1 reading failed, the body is too large, the time ran out
  // or a redirection was refused; -2 the address is not http or https, the
  // host cannot be reached or the status is 400 or higher.
  int Get(const QString& address, qint64 maxBytes, QByteArray& body);

  // About the last Get: the status code of its last answer (0: none), the
  // announced length (0 when absent), the address it ended at after
  // redirections, and why it failed.
  unsigned StatusCode() const { return m_reply.statusCode; }
  qint64 ContentLength() const { return m_reply.contentLength; }
  const QString& EffectiveUrl() const { return m_reply.effectiveUrl; }
  bool TimedOut() const { return m_reply.timedOut; }
  bool CertificateRejected() const { return m_reply.certificateRejected; }
  bool TooLarge() const { return m_reply.tooLarge; }
  // Why a redirection was refused; empty when none was.
  const QString& Refusal() const { return m_reply.refusal; }
  // Why the network module could not be loaded; empty when it was.
  const QString& ModuleFailure() const { return m_moduleFailure; }

 private:
  const std::atomic<int>* m_cancel;
  int m_timeoutSeconds = 0;
  RequestHeaders m_headers;
  WebCookies m_cookies;
  WebGetReply m_reply;  // of the last Get, its body handed on
  QString m_moduleFailure;
};

// The status a failed request names: "404 Not Found".
QString HttpStatusText(unsigned status);
