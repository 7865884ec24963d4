#pragma once

#include <QByteArray>

#include <memory>

class CLiveSegmentFeed;
class ILoopbackPort;

// A second fed input of the encoder (the audio of a live stream) on a TCP
// port of the loopback interface: the encoder connects to it as to
// "tcp://127.0.0.1:PORT". A pipe of its own would be a named pipe, which is
// not the same thing on every system; a loopback port is. The first
// connection is the encoder's; the port then stops listening, so that no
// other is taken. Driven from the encoder's poll loop, without an event loop.
class CFeedSocket final {
 public:
  CFeedSocket();
  ~CFeedSocket();
  CFeedSocket(const CFeedSocket&) = delete;
  CFeedSocket& operator=(const CFeedSocket&) = delete;

  // Listens on 127.0.0.1 at a port the system picks. False when it cannot.
  bool Listen();
  quint16 Port() const;
  // Takes the connection once it comes, passes the feed's bytes on and
  // closes the connection once the feed has ended. True once closed.
  bool Pass(CLiveSegmentFeed& feed);
  // Ends the input now, whatever is left unsent.
  void Close();

 private:
  std::unique_ptr<ILoopbackPort> m_port;
  bool m_accepted = false;
  bool m_closed = false;
};
