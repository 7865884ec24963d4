/*
 * Answers HTTP requests on a thread of its own with replies that tests set by path. The worker
 * gathers a request's header, asks ReplyFor for a copy of the reply, hands the request to Record
 * and then writes the answer or misbehaves as the reply asks. Replies, per-path counters and the
 * request list are shared between the threads under one mutex; the sockets belong to the server's
 * thread alone. Record wakes tests that wait for requests to arrive.
 */
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tessaly::test {

// Lives on the server's thread: accepts connections and answers them.
class LoopbackHttpWorker final : public QObject {
 public:
  explicit LoopbackHttpWorker(CLoopbackHttpServer& owner) : m_owner(owner)
  {
    connect(m_server, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so all are taken.
      while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // Port 0 lets the system pick a free port; 0 comes back when listening fails.
  quint16 Listen() { return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0; }

 private:
  void OnData(QTcpSocket* socket)
  {
    // A header may arrive in pieces, so each socket's bytes are kept until the blank line that
    // ends it.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
      return;
    // Copied out before the entry is removed, since buffer refers into the map. The "\r" left on
    // each line is trimmed off below.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    m_pending.remove(socket);
    CLoopbackHttpServer::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // The reply is chosen before the request is counted: a test that changes a
    // reply once it has seen the request knows which reply that request got.
    const QByteArray path = request.target.split('?').value(0);
    CLoopbackHttpServer::Reply reply = m_owner.ReplyFor(path);
    m_owner.Record(request);
    // Status 0 is ReplyFor's mark for a dropped request: the connection is cut without a response.
    if (reply.status == 0) {
      socket->abort();
      socket->deleteLater();
      return;
    }
    if (reply.silent)
      return;
    if (!reply.requiredHeader.isEmpty() && request.headers.value(reply.requiredHeader) != reply.requiredValue) {
      // A fresh reply, so that the 403 does not inherit a stall, trickle or extra headers.
      reply = CLoopbackHttpServer::Reply();
      reply.status = 403;
      reply.body = "forbidden";
    }
    if (reply.ranges && reply.status == 200)
      AnswerRange(request.headers.value("range"), reply);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
    if (reply.stall)
      head += "Content-Length: " + QByteArray::number(reply.body.size() + 1000000) + "\r\n";
    else if (reply.contentLength)
      head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
      head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // The timer is the socket's child and goes with it. A 3-byte body at 100 ms is sent at 100,
    // 200 and 300 ms, and the tick at 400 ms closes the connection.
    if (reply.trickleMs > 0 && request.method != "HEAD") {
      // One byte a tick, until the body is sent or the client has gone.
      auto* timer = new QTimer(socket);
      connect(timer, &QTimer::timeout, socket, [socket, timer, body = reply.body, sent = qsizetype(0)]() mutable {
        if (sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
          timer->stop();
          socket->disconnectFromHost();
          return;
        }
        socket->write(body.mid(sent++, 1));
      });
      timer->start(reply.trickleMs);
      return;
    }
    if (request.method != "HEAD")
      socket->write(reply.body);
    // Qt sends what is still buffered before it closes the connection.
    if (!reply.stall)
      socket->disconnectFromHost();
  }

  // Cuts the body to the range asked for. Of 10 bytes, "bytes=4-" gives 4-9/10 with 6 bytes, and
  // "bytes=2-100" is cut back to 2-9/10. A start at or past the end gets 416; without a range the
  // reply stays a whole 200.
  static void AnswerRange(const QByteArray& range, CLoopbackHttpServer::Reply& reply)
  {
    reply.headers << qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes"));
    if (!range.startsWith("bytes="))
      return;
    const QList<QByteArray> ends = range.mid(6).split('-');
    const qsizetype size = reply.body.size();
    bool ok = false;
    const qsizetype from = ends.value(0).toLongLong(&ok);
    const qsizetype to = ends.value(1).isEmpty() ? size - 1 : std::min(ends.value(1).toLongLong(), size - 1);
    if (!ok || from >= size || to < from) {
      reply.status = 416;
      reply.headers << qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size));
      reply.body.clear();
      return;
    }
    reply.status = 206;
    reply.headers << qMakePair(
        QByteArray("Content-Range"),
        "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' + QByteArray::number(size));
    reply.body = reply.body.mid(from, to - from + 1);
  }

  CLoopbackHttpServer& m_owner;
  // A child, so that it moves to the server's thread with the worker.
  QTcpServer* m_server = new QTcpServer(this);
  // Used only on the server's thread, so it needs no lock.
  QMap<QTcpSocket*, QByteArray> m_pending;
};

CLoopbackHttpServer::CLoopbackHttpServer() : m_thread(std::make_unique<QThread>())
{
  // A proxy named in the environment must not carry loopback requests.
  qputenv("no_proxy", "127.0.0.1,localhost");
  qputenv("NO_PROXY", "127.0.0.1,localhost");
  auto* worker = new LoopbackHttpWorker(*this);
  worker->moveToThread(m_thread.get());
  QObject::connect(m_thread.get(), &QThread::finished, worker, &QObject::deleteLater);
  m_thread->start();
  // Listening has to happen on the worker's thread; the blocking call makes sure m_port is set
  // before the constructor returns.
  QMetaObject::invokeMethod(
      worker, [this, worker] { m_port = worker->Listen(); }, Qt::BlockingQueuedConnection);
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
  // The worker uses this object's members, so its thread must have ended before they are
  // destroyed.
  m_thread->quit();
  m_thread->wait();
}

QString CLoopbackHttpServer::Site() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Replaces the reply but keeps the path's counters, so dropFirst, laterBody and silentFrom do not
// start over.
void CLoopbackHttpServer::SetReply(const QString& path, const Reply& reply)
{
  std::lock_guard lock(m_mutex);
  m_replies.insert(path.toUtf8(), reply);
}

void CLoopbackHttpServer::SetReply(const QString& path, int status, const QByteArray& body)
{
  Reply reply;
  reply.status = status;
  reply.body = body;
  SetReply(path, reply);
}

// Reads the files now; later changes in the folder are not served. The name is put straight after
// the prefix, which therefore needs its own final slash.
void CLoopbackHttpServer::ServeFolder(const QString& prefix, const QString& folder, const Reply& model)
{
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
      continue;
    Reply reply = model;
    reply.body = file.readAll();
    SetReply(prefix + name, reply);
  }
}

CLoopbackHttpServer::Reply CLoopbackHttpServer::ReplyFor(const QByteArray& path)
{
  std::lock_guard lock(m_mutex);
  Reply missing;
  missing.status = 404;
  missing.body = "not here";
  Reply reply = m_replies.value(path, missing);
  // With dropFirst 2 the first two requests are dropped and the third is answered. Dropped ones
  // return here and so do not count for laterBody or silentFrom.
  if (reply.dropFirst > 0 && m_dropped.value(path) < reply.dropFirst) {
    ++m_dropped[path];
    reply.status = 0;
    return reply;
  }
  if (!reply.laterBody.isEmpty() && m_served[path]++ > 0)
    reply.body = reply.laterBody;
  // The count is compared before it grows: silentFrom 2 answers two requests and leaves the third
  // waiting.
  if (reply.silentFrom >= 0 && m_answered[path]++ >= reply.silentFrom)
    reply.silent = true;
  return reply;
}

void CLoopbackHttpServer::Record(const Request& request)
{
  {
    std::lock_guard lock(m_mutex);
    m_requests.append(request);
  }
  // Notified after the lock is released, so a woken waiter can take it at once.
  m_arrived.notify_all();
}

QList<CLoopbackHttpServer::Request> CLoopbackHttpServer::Requests() const
{
  std::lock_guard lock(m_mutex);
  return m_requests;
}

// Counts from the server's start, so requests already in satisfy it without waiting.
bool CLoopbackHttpServer::WaitForRequests(int count, int timeoutMs) const
{
  std::unique_lock lock(m_mutex);
  return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

// Compares the query too: "/a?x=1" is not counted for "/a", though both get the reply set for
// "/a".
int CLoopbackHttpServer::RequestsTo(const QByteArray& target) const
{
  std::lock_guard lock(m_mutex);
  return int(std::count_if(m_requests.begin(), m_requests.end(),
                           [&](const Request& request) { return request.target == target; }));
}

bool CLoopbackHttpServer::WaitForRequestsTo(const QByteArray& target, int count, int timeoutMs) const
{
  std::unique_lock lock(m_mutex);
  return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(m_requests.begin(), m_requests.end(),
                         [&](const Request& request) { return request.target == target; }) >= count;
  });
}

quint16 CLoopbackHttpServer::UnusedPort()
{
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace tessaly::test
