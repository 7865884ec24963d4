#pragma once

#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class ILoopbackRelay;

// Web addresses served to a tool from 127.0.0.1, so that the request headers
// and cookies a web input needs never reach the tool's command line (where
// any local user can read them): the run's relay makes every request itself.
// Each relay has a path of its own no one can guess, answers only what it has
// been given to serve (and what its playlists name) and closes when it goes.
class CWebRelay final {
 public:
  CWebRelay(const RequestHeaders& headers, const WebCookies& cookies);
  ~CWebRelay();
  CWebRelay(const CWebRelay&) = delete;
  CWebRelay& operator=(const CWebRelay&) = delete;

  // Listens on 127.0.0.1. False, with the reason, when it cannot.
  bool Start(QString* failure = nullptr);
  // The loopback address a tool reads `address` at. A playlist is served
  // with every address it names (segments, keys, initialisation segments)
  // made one of the relay's too.
  QString Serve(const QString& address, bool playlist);
  // The web address a relayed one stands for; any other address unchanged.
  QString Original(const QString& address) const;
  // A relayed address as a dry run shows it: the port and the path that
  // exist only while a run reads them as "<port>" and "<relay>".
  QString Shown(const QString& address) const;

  // The playlist text with every address it names, resolved against `base`,
  // replaced by what `serve` makes of it (address, and whether it is a playlist).
  static QByteArray RewritePlaylist(const QByteArray& text, const QString& base,
                                    const std::function<QString(const QString&, bool)>& serve);

 private:
  struct Route {
    QString address;
    bool playlist = false;
  };
  bool Find(const QByteArray& path, Route& route) const;
  QString Prefix() const;

  RequestHeaders m_headers;
  WebCookies m_cookies;
  QString m_token;
  quint16 m_port = 0;
  mutable std::mutex m_mutex;
  QList<Route> m_routes;
  QHash<QString, qsizetype> m_served;  // a route's index by its address, "*" before a playlist's
  std::unique_ptr<ILoopbackRelay> m_relay;
};
