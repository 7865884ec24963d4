/*
 * Runs one check at a time on its own thread, working on a copy of the caller's info, and returns
 * that copy through finished on the worker object's thread. A Start during a running check is
 * ignored.
 */
#include "UpdateWorker.h"

CUpdateWorker::CUpdateWorker(QObject* parent) : QObject(parent) {}

CUpdateWorker::~CUpdateWorker()
{
  Cancel();
  // The thread uses this object and its m_cancel, so it must end before they are destroyed.
  if (m_thread.joinable())
    m_thread.join();
}

void CUpdateWorker::Start(const CUpdateInfo& info, CheckFunction check)
{
  if (m_running)
    return;
  if (m_thread.joinable())
    m_thread.join();
  m_running = true;
  m_cancel.store(0, std::memory_order_relaxed);
  if (!check)
    check = RunUpdateCheck;
  m_thread = std::thread([this, checked = info, check = std::move(check)]() mutable {
    check(checked, &m_cancel);
    // Queued to the owner's thread; dropped if the worker is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, checked] {
          if (m_thread.joinable())
            m_thread.join();
          // Cleared before the signal, so a slot called directly by it may call Start again.
          m_running = false;
          emit finished(checked);
        },
        Qt::QueuedConnection);
  });
}
