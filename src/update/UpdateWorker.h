#pragma once

#include "UpdateCheck.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

// Runs one update check on a thread of its own and reports on the thread
// that owns it, so neither start-up nor the window ever waits on the
// network. Destroying it cancels a running check and joins the thread; the
// HTTP client notices the flag within about a second.
class CUpdateWorker final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CUpdateWorker)

 public:
  using CheckFunction = std::function<void(CUpdateInfo& info, const std::atomic<int>* cancel)>;

  explicit CUpdateWorker(QObject* parent = nullptr);
  ~CUpdateWorker() override;

  // Checks a copy of info with the function (RunUpdateCheck when empty);
  // finished() follows. Ignored while a check runs.
  void Start(const CUpdateInfo& info, CheckFunction check = {});
  // Asks the running check to stop (the flag becomes 2); finished() still follows.
  void Cancel() { m_cancel.store(2, std::memory_order_relaxed); }
  bool IsCancelled() const { return m_cancel.load(std::memory_order_relaxed) != 0; }
  bool IsRunning() const { return m_running; }

 signals:
  // The checked copy; error -1 when the check failed or was cancelled.
  void finished(const CUpdateInfo& info);

 private:
  std::atomic<int> m_cancel{0};
  std::thread m_thread;
  bool m_running = false;
};
