#pragma once

#include "media/WebAddress.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// What the engine does over Qt Network, in a module of its own
// (libtessaly-net) that is loaded on first use: a run that reads no web
// address does not load Qt Network and the libraries under it. The module is
// built with the engine and never mixed with another build's.

// An answer's header fields, names as the server wrote them.
using HttpFields = QList<QPair<QByteArray, QByteArray>>;

// One GET, as CWebFetch describes it.
struct WebGetRequest {
  QString address;
  qint64 maxBytes = 0;
  int timeoutSeconds = 0;
  RequestHeaders headers;
  // The cookies of one address as a Cookie header's value, asked again for
  // each address a redirection leads to; added to the headers' own Cookie.
  std::function<QString(const QString& address)> cookiesFor;
  const std::atomic<int>* cancel = nullptr;
  // No byte for stallSeconds, or fewer than slowBytesPerSecond over a window
  // of slowWindowSeconds, ends the request as timed out.
  int stallSeconds = 20;
  int slowBytesPerSecond = 2048;
  int slowWindowSeconds = 30;
  // Set: the body is handed on in parts as it comes rather than kept, with
  // no cap and no slow-transfer limit (the reader sets the pace): onHead has
  // the final answer's status, reason and fields first, once; onBody false
  // ends the request.
  std::function<void(unsigned status, const QByteArray& reason, const HttpFields& fields)> onHead;
  std::function<bool(const QByteArray& part)> onBody;
};

struct WebGetReply {
  int result = -1;  // CWebFetch's results
  QByteArray body;
  unsigned statusCode = 0;
  qint64 contentLength = 0;
  QString effectiveUrl;
  bool timedOut = false;
  bool certificateRejected = false;
  bool tooLarge = false;
  // A redirection that was not followed, and why ("too many redirections").
  QString refusal;
};

// A TCP port of the loopback interface that takes one connection, driven
// without an event loop.
class ILoopbackPort {
 public:
  virtual ~ILoopbackPort() = default;
  // Listens on 127.0.0.1 at a port the system picks, for one connection.
  virtual bool Listen() = 0;
  virtual quint16 Port() const = 0;
  // Takes the connection once it has come and stops listening. True once taken.
  virtual bool Accept() = 0;
  virtual bool Connected() const = 0;
  virtual qint64 BytesToWrite() const = 0;
  virtual void Write(const QByteArray& bytes) = 0;
  virtual void Flush() = 0;
  // Sends what is buffered (a second at most) and closes.
  virtual void Close() = 0;
};

// What a loopback relay serves: paths it is asked for stand for web
// addresses, which it reads with the request headers and cookies itself.
struct LoopbackRelayRoutes {
  // The web address a request's path stands for, and whether it is a
  // playlist; false when it stands for none. Asked on the relay's threads.
  std::function<bool(const QByteArray& path, QString& address, bool& playlist)> route;
  // A playlist's text as the tool is to read it, given the address it came
  // from after redirections.
  std::function<QByteArray(const QByteArray& text, const QString& address)> rewrite;
  RequestHeaders headers;
  std::function<QString(const QString& address)> cookiesFor;
};

// An HTTP server on 127.0.0.1 that a tool reads web addresses through, so
// that no request header reaches the tool's command line. It answers on
// threads of its own from its creation until it is deleted, passes a
// reader's byte ranges on (the tool can seek) and follows redirections
// itself, under CWebFetch's rules.
class ILoopbackRelay {
 public:
  virtual ~ILoopbackRelay() = default;
  // 0 when it could not listen.
  virtual quint16 Port() const = 0;
};

struct NetworkModule {
  int (*get)(const WebGetRequest& request, WebGetReply& reply);
  ILoopbackPort* (*makeLoopbackPort)();
  ILoopbackRelay* (*startLoopbackRelay)(const LoopbackRelayRoutes& routes);
};

// The module's one entry point, a C function of this name.
inline constexpr char kNetworkModuleEntry[] = "tessaly_network_module";
using NetworkModuleEntry = const NetworkModule* (*)();

// The module, loaded once: TESSALY_NETWORK_MODULE names it, else it is looked
// for beside the program and then where it is installed. Null when it cannot
// be loaded; `failure` then says why.
const NetworkModule* LoadNetworkModule(QString* failure = nullptr);
