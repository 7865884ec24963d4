#include "FeedSocket.h"

#include "engine/LiveSegmentFeed.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// What the socket holds unsent at most before the feed waits.
constexpr qint64 kSocketBytes = 4 * 1024 * 1024;

}  // namespace

CFeedSocket::CFeedSocket() = default;

CFeedSocket::~CFeedSocket()
{
  Close();
}

bool CFeedSocket::Listen()
{
  m_server = std::make_unique<QTcpServer>();
  m_server->setMaxPendingConnections(1);
  return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 CFeedSocket::Port() const
{
  return m_server ? m_server->serverPort() : 0;
}

bool CFeedSocket::Pass(CLiveSegmentFeed& feed)
{
  if (m_closed)
    return true;
  if (!m_socket) {
    if (!m_server || !m_server->waitForNewConnection(0) || !m_server->hasPendingConnections())
      return false;
    m_socket.reset(m_server->nextPendingConnection());
    m_socket->setParent(nullptr);
    // One reader only: the port is given up once the encoder has it.
    m_server->close();
  }
  if (m_socket->state() != QAbstractSocket::ConnectedState) {
    Close();
    return true;
  }
  const bool ended = feed.Finished();
  while (m_socket->bytesToWrite() < kSocketBytes) {
    const QByteArray bytes = feed.Take(1024 * 1024);
    if (bytes.isEmpty())
      break;
    m_socket->write(bytes);
  }
  m_socket->flush();
  if (!ended)
    return false;
  for (QByteArray bytes = feed.Take(kSocketBytes); !bytes.isEmpty(); bytes = feed.Take(kSocketBytes))
    m_socket->write(bytes);
  Close();
  return true;
}

void CFeedSocket::Close()
{
  if (m_closed)
    return;
  m_closed = true;
  if (m_server)
    m_server->close();
  if (m_socket) {
    // What is still buffered goes out before the end of the input.
    while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState &&
           m_socket->waitForBytesWritten(1000)) {
    }
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
      m_socket->waitForDisconnected(1000);
  }
}
