/*
 * Queues calls under a mutex and wakes this object's thread with a queued Drain, which runs them
 * in order.
 */
#include "engine/batch/TaskBatchMailbox.h"

#include <future>
#include <memory>

void CTaskBatchMailbox::Post(std::function<void()> call)
{
  {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void CTaskBatchMailbox::Send(std::function<void()> call)
{
  // A call dropped unrun destroys the promise, which releases the waiter too.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  Post([call = std::move(call), done] {
    call();
    done->set_value();
  });
  finished.wait();
}

void CTaskBatchMailbox::Drain()
{
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(m_mutex);
      // One Drain may serve several posts; the later ones then find nothing and return.
      if (m_calls.empty())
        return;
      call = std::move(m_calls.front());
      m_calls.pop_front();
    }
    // Runs outside the lock, so the call may itself post.
    call();
  }
}
