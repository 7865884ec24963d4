#pragma once

#include "media/WebAddress.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// What the engine does over Qt Network, in a module of its own
// (libtessaly-net) that is loaded on first use: a run that reads no web
// address does not load Qt Network and the libraries under it. The module is
// built with the engine and never mixed with another build's.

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

struct NetworkModule {
  int (*get)(const WebGetRequest& request, WebGetReply& reply);
  ILoopbackPort* (*makeLoopbackPort)();
};

// The module's one entry point, a C function of this name.
inline constexpr char kNetworkModuleEntry[] = "tessaly_network_module";
using NetworkModuleEntry = const NetworkModule* (*)();

// The module, loaded once: TESSALY_NETWORK_MODULE names it, else it is looked
// for beside the program and then where it is installed. Null when it cannot
// be loaded; `failure` then says why.
const NetworkModule* LoadNetworkModule(QString* failure = nullptr);
