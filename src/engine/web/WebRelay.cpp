/*
 * Lets a program read a web stream through a loopback server run by the network module, which is
 * given the headers and cookies to use. Serve gives an address a numbered local path, Find turns a
 * requested path back into the address, and RewritePlaylist passes the addresses in a playlist
 * through Serve, so that the reader stays on the relay from playlist to segment. These calls share
 * m_routes and m_served under m_mutex. Start has to succeed before Serve, because the local
 * addresses contain its port.
 */
#include "engine/web/WebRelay.h"

#include "engine/web/NetworkModule.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The tags of a playlist whose URI names another playlist rather than media or a key.
bool NamesPlaylist(const QByteArray& line)
{
  return line.startsWith("#EXT-X-MEDIA:") || line.startsWith("#EXT-X-I-FRAME-STREAM-INF:") ||
         line.startsWith("#EXT-X-RENDITION-REPORT:");
}

QString Resolved(const QString& base, const QByteArray& reference)
{
  return QUrl(base).resolved(QUrl(QString::fromUtf8(reference).trimmed())).toString(QUrl::FullyEncoded);
}

}  // namespace

CWebRelay::CWebRelay(const RequestHeaders& headers, const WebCookies& cookies) : m_headers(headers), m_cookies(cookies)
{
  // 128 bits: the path is what keeps other local users' programs out.
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  // Padding to 8 hex digits gives the token a fixed length of 32: the word 0x1f becomes
  // "0000001f".
  for (const quint32 word : words)
    m_token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
}

CWebRelay::~CWebRelay() = default;

bool CWebRelay::Start(QString* failure)
{
  QString why;
  const NetworkModule* network = LoadNetworkModule(&why);
  if (network) {
    LoopbackRelayRoutes routes;
    // The callbacks hold this object's address, so it must outlive the relay and stay where it is
    // while the relay runs.
    routes.route = [this](const QByteArray& path, QString& address, bool& playlist) {
      Route route;
      if (!Find(path, route))
        return false;
      address = route.address;
      playlist = route.playlist;
      return true;
    };
    routes.rewrite = [this](const QByteArray& text, const QString& address) {
      return RewritePlaylist(text, address, [this](const QString& to, bool playlist) { return Serve(to, playlist); });
    };
    routes.headers = m_headers;
    const WebCookies cookies = m_cookies;
    if (!cookies.isEmpty())
      routes.cookiesFor = [cookies](const QString& to) { return CookieHeaderValue(CookiesFor(cookies, to)); };
    m_relay.reset(network->startLoopbackRelay(routes));
    // Port 0 means that the relay could not listen. It stays in m_port after the failure, and
    // Original and Shown then return addresses unchanged.
    m_port = m_relay->Port();
    if (m_port != 0)
      return true;
    m_relay.reset();
    why = QStringLiteral("no port on 127.0.0.1 to pass the stream on");
  }
  if (failure)
    *failure = why;
  return false;
}

QString CWebRelay::Prefix() const
{
  return QStringLiteral("http://127.0.0.1:%1/%2/").arg(m_port).arg(m_token);
}

QString CWebRelay::Serve(const QString& address, bool playlist)
{
  // What is no web address is refused as the playlist's reading refuses it: the relay answers 404.
  if (!IsWebAddress(address))
    return Prefix() + QStringLiteral("-/refused");
  // The mark keeps an address served both as playlist and as media on two routes, since each route
  // has a single playlist flag.
  const QString key = playlist ? QLatin1Char('*') + address : address;
  QString name = QUrl(address).fileName(QUrl::FullyEncoded);
  if (name.isEmpty())
    name = QStringLiteral("media");
  // Lookup and insertion share one lock, so two threads cannot add the same address twice. An
  // address seen before gets its old index, and appending leaves earlier indexes valid, so a live
  // playlist read again names its segments as before.
  std::lock_guard lock(m_mutex);
  qsizetype index = m_served.value(key, -1);
  if (index < 0) {
    index = m_routes.size();
    m_routes << Route{address, playlist};
    m_served.insert(key, index);
  }
  // The name stays last: readers judge a file by its extension.
  return Prefix() + QString::number(index) + QLatin1Char('/') + name;
}

bool CWebRelay::Find(const QByteArray& path, Route& route) const
{
  const QByteArray prefix = '/' + m_token.toLatin1() + '/';
  if (!path.startsWith(prefix))
    return false;
  const qsizetype slash = path.indexOf('/', prefix.size());
  bool ok = false;
  // Only the part up to the next slash counts: "12/seg.ts" after the token gives 12, and the name
  // is ignored. The "-" of a refused address is no number, so it finds no route.
  const qsizetype index = path.mid(prefix.size(), slash < 0 ? -1 : slash - prefix.size()).toLongLong(&ok);
  std::lock_guard lock(m_mutex);
  if (!ok || index < 0 || index >= m_routes.size())
    return false;
  // Copied while the lock is held, because a later Serve may move the list's storage.
  route = m_routes[index];
  return true;
}

QString CWebRelay::Original(const QString& address) const
{
  // Addresses that are not the relay's come back as they are, so callers need not tell them apart
  // first.
  if (m_port == 0 || !address.startsWith(Prefix()))
    return address;
  Route route;
  return Find(QUrl(address).path(QUrl::FullyEncoded).toLatin1(), route) ? route.address : address;
}

QString CWebRelay::Shown(const QString& address) const
{
  if (m_port == 0 || !address.startsWith(Prefix()))
    return address;
  // Port and token give way to fixed words, which keeps the token out of the text; the index and
  // the name remain.
  return QStringLiteral("http://127.0.0.1:<port>/<relay>/") + address.mid(Prefix().size());
}

QByteArray CWebRelay::RewritePlaylist(const QByteArray& text, const QString& base,
                                      const std::function<QString(const QString&, bool)>& serve)
{
  static const QRegularExpression uri(QStringLiteral(R"re(URI="([^"]*)")re"));
  // In a master the lines without "#" name playlists, in a media playlist segments. The flag tells
  // serve which, and so whether the relay has to rewrite the answer in turn.
  const bool master = text.contains("#EXT-X-STREAM-INF");
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines) {
    // trimmed() also removes the "\r" of a CRLF line, so it is noted here and put back after a
    // rewrite. Lines that are skipped keep their bytes.
    const bool carriageReturn = line.endsWith('\r');
    const QByteArray bare = line.trimmed();
    if (bare.isEmpty())
      continue;
    if (!bare.startsWith('#')) {
      line = serve(Resolved(base, bare), master).toUtf8();
    } else if (bare.contains("URI=\"")) {
      QString tag = QString::fromUtf8(bare);
      const QRegularExpressionMatch match = uri.match(tag);
      if (!match.hasMatch())
        continue;
      const QString relayed = serve(Resolved(base, match.captured(1).toUtf8()), NamesPlaylist(bare));
      // Only the text between the quotes is exchanged, so the tag's other attributes, such as an
      // IV, stay as written.
      tag.replace(match.capturedStart(1), match.capturedLength(1), relayed);
      line = tag.toUtf8();
    } else {
      continue;
    }
    if (carriageReturn)
      line += '\r';
  }
  return lines.join('\n');
}
