/*
 * Moves a feed's bytes to the one client of a loopback port, some at each call of Pass from a
 * polling loop. Listen has to come first, as Pass accepts nobody without a port; Close is final,
 * and Pass then reports true.
 */
#include "engine/web/FeedSocket.h"

#include "engine/web/LiveSegmentFeed.h"
#include "engine/web/NetworkModule.h"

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
  const NetworkModule* network = LoadNetworkModule();
  if (!network)
    return false;
  m_port.reset(network->makeLoopbackPort());
  return m_port->Listen();
}

quint16 CFeedSocket::Port() const
{
  return m_port ? m_port->Port() : 0;
}

bool CFeedSocket::Pass(CLiveSegmentFeed& feed)
{
  if (m_closed)
    return true;
  if (!m_accepted) {
    if (!m_port || !m_port->Accept())
      return false;
    m_accepted = true;
  }
  if (!m_port->Connected()) {
    Close();
    return true;
  }
  // Read before any bytes are taken: a feed that ends during this pass is closed on the next one,
  // after its last bytes were written.
  const bool ended = feed.Finished();
  while (m_port->BytesToWrite() < kSocketBytes) {
    const QByteArray bytes = feed.Take(1024 * 1024);
    if (bytes.isEmpty())
      break;
    m_port->Write(bytes);
  }
  m_port->Flush();
  if (!ended)
    return false;
  for (QByteArray bytes = feed.Take(kSocketBytes); !bytes.isEmpty(); bytes = feed.Take(kSocketBytes))
    m_port->Write(bytes);
  Close();
  return true;
}

void CFeedSocket::Close()
{
  if (m_closed)
    return;
  m_closed = true;
  if (m_port)
    m_port->Close();
}
