#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The built-in copy's child process (tessaly-remux), spoken to in messages:
// one line of tokens each, every token as its length, a colon and its bytes,
// so that paths and header values pass whatever they hold.
class CCopyHelperProcess final {
 public:
  CCopyHelperProcess() = default;
  // Closes its input, which ends it; one that does not end soon is killed.
  ~CCopyHelperProcess();
  CCopyHelperProcess(const CCopyHelperProcess&) = delete;
  CCopyHelperProcess& operator=(const CCopyHelperProcess&) = delete;

  // Starts the program and waits for its first message. False with the reason.
  bool Start(const QString& program, QString* error);
  bool Send(const QList<QByteArray>& tokens);
  // One message: 1, 0 when none came within timeoutMs, -1 when the child has ended.
  int Read(QList<QByteArray>& tokens, int timeoutMs);
  // After Read returned -1: how the child ended ("signal 11", "exit code 1").
  QString EndDescription();
  // Asks the child to end now (SIGTERM); Kill ends it and waits until it has.
  void Terminate();
  void Kill();
  // Suspends the child (a paused run) or continues it; nothing once it has ended.
  void Suspend(bool on);

  static QByteArray Encode(const QList<QByteArray>& tokens);
  // Takes one whole message off the front of `buffer`: 1, 0 when it is not whole yet, -1 when malformed.
  static int Decode(QByteArray& buffer, QList<QByteArray>& tokens);

 private:
  void Reap(bool wait);

  qint64 m_pid = -1;
  int m_socket = -1;
  QByteArray m_buffer;
  bool m_ended = false;
  int m_status = 0;
  bool m_reaped = false;
};

// Helpers that have ended a copy wait here for the next one, so a batch
// starts the program once per simultaneous task, not once per task.
// Thread-safe.
namespace CopyHelperPool {
// An idle helper of that program, else a new one; null with the reason when it cannot start.
std::unique_ptr<CCopyHelperProcess> Take(const QString& program, QString* error);
// A helper whose copy has ended in order, kept for the next.
void Give(const QString& program, std::unique_ptr<CCopyHelperProcess> helper);
// Starts a helper off the calling thread, so that its start overlaps the
// caller's own work; the next Take waits for it rather than start another.
void WarmUp(const QString& program);
// Ends the idle helpers.
void Clear();
}  // namespace CopyHelperPool
