#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace tessaly::test {

// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP client and the update
// check. It runs on a thread of its own, so a client that blocks the test's
// thread can still be answered. One reply per connection, then it closes.
class CLoopbackHttpServer final {
 public:
  struct Reply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Announce the length (else the body ends when the connection closes).
    bool contentLength = true;
    // Send the headers and the body, then keep the connection open without
    // ever finishing the announced length: a server that has gone quiet.
    bool stall = false;
    // Read the request and never answer it; or only from this many requests on (-1: never).
    bool silent = false;
    int silentFrom = -1;
    // Send the body one byte each this many milliseconds: a server that trickles.
    int trickleMs = 0;
    // A request without this header and value (name in lower case) gets 403.
    QByteArray requiredHeader;
    QByteArray requiredValue;
    // The first this many requests are dropped: the connection closes unanswered.
    int dropFirst = 0;
    // When set, the body of every request after the first: a file that
    // changes once it has been looked at.
    QByteArray laterBody;
    // Answer a request for a byte range ("bytes=A-", "bytes=A-B") with 206
    // and that part, and say that ranges are taken: a file a reader can seek in.
    bool ranges = false;
  };
  struct Request {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
  };

  CLoopbackHttpServer();
  ~CLoopbackHttpServer();
  CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
  CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

  quint16 Port() const { return m_port; }
  // "http://127.0.0.1:<port>"
  QString Site() const;
  QString Url(const QString& path) const { return Site() + path; }

  // The reply for a path (without its query); any other path gets 404.
  // Replies may be changed while the server runs (a live playlist grows).
  void SetReply(const QString& path, const Reply& reply);
  void SetReply(const QString& path, int status, const QByteArray& body);
  // Every file of a folder, with its name under a path prefix ("/hls/").
  // `model` gives everything of each reply but its body.
  void ServeFolder(const QString& prefix, const QString& folder, const Reply& model);

  QList<Request> Requests() const;
  // Waits (at most timeoutMs) until count requests have come in.
  bool WaitForRequests(int count, int timeoutMs = 10000) const;
  // The same for the requests of one target (path and query as sent).
  int RequestsTo(const QByteArray& target) const;
  bool WaitForRequestsTo(const QByteArray& target, int count, int timeoutMs = 10000) const;

  // A port on 127.0.0.1 that nothing listens on (just freed).
  static quint16 UnusedPort();

 private:
  friend class LoopbackHttpWorker;
  // The reply for a request; a dropped one comes back with status 0.
  Reply ReplyFor(const QByteArray& path);
  void Record(const Request& request);

  std::unique_ptr<QThread> m_thread;
  quint16 m_port = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_arrived;
  QMap<QByteArray, Reply> m_replies;
  QMap<QByteArray, int> m_dropped;
  QMap<QByteArray, int> m_served;
  QMap<QByteArray, int> m_answered;
  QList<Request> m_requests;
};

}  // namespace tessaly::test
