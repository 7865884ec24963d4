#pragma once

#include <QThread>

#include <atomic>

class CTaskBatch;

// The worker of one batch run: PreRun, then RunAll and PostRun, then the
// batch hears "worker ended" on its owner's thread.
class CMediaConvertThread final : public QThread {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMediaConvertThread)

 public:
  // With `stopFlag` the worker watches that flag instead of its own.
  CMediaConvertThread(CTaskBatch& batch, int generation, std::atomic<int>* stopFlag = nullptr);

  // The only value written is 2.
  void RequestStop() { m_stop->store(2); }
  const std::atomic<int>& StopFlag() const { return *m_stop; }
  // After wait(): true once the body has ended. The acquire pairs with the
  // body's last release, so that everything the worker did is ordered before
  // what follows for tools that cannot see QThread::wait (ThreadSanitizer
  // with an uninstrumented Qt).
  bool BodyDone() const { return m_bodyDone.load(std::memory_order_acquire); }

 protected:
  void run() override;

 private:
  CTaskBatch& m_batch;
  const int m_generation;
  std::atomic<int> m_stopFlag{0};
  std::atomic<int>* m_stop;
  std::atomic<bool> m_bodyDone{false};
};
