#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Runs calls on the thread this object lives in. The calls travel through a
// std::mutex rather than inside Qt's events, so that what the calling thread
// wrote before a call is ordered before the call for every tool that checks
// threads (ThreadSanitizer does not see Qt's own locking).
class CTaskBatchMailbox final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTaskBatchMailbox)

 public:
  CTaskBatchMailbox() = default;

  // Any thread: queues the call; it runs when this object's thread serves events.
  void Post(std::function<void()> call);
  // Another thread: runs the call on this object's thread and waits for it.
  // Returns without it when the mailbox goes away first.
  void Send(std::function<void()> call);

  Q_INVOKABLE void Drain();

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_calls;
};
