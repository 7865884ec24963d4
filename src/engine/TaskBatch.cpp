#include "TaskBatch.h"

#include "ConvertTask.h"
#include "MediaConvertThread.h"
#include "TaskBatchMailbox.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

CTaskBatch::CTaskBatch() = default;

CTaskBatch::~CTaskBatch()
{
  if (m_worker) {
    qWarning("CTaskBatch destroyed with a running worker; stopping it");
    m_worker->RequestStop();
    m_worker->wait();
    m_worker->BodyDone();
  }
}

int CTaskBatch::StartWorker(QObject* owner)
{
  if (m_worker)
    return 1;
  if (!owner)
    return -1;
  if (!m_mailbox || m_mailbox->thread() != owner->thread()) {
    m_mailbox = std::make_unique<CTaskBatchMailbox>();
    if (owner->thread() != QThread::currentThread())
      m_mailbox->moveToThread(owner->thread());
  }
  m_worker = std::make_unique<CMediaConvertThread>(*this, ++m_generation, m_stopFlag);
  m_worker->start(QThread::NormalPriority);
  if (!m_worker->isRunning() && !m_worker->isFinished()) {
    m_worker.reset();
    return -1;
  }
  return 0;
}

int CTaskBatch::StopWorker()
{
  if (!m_worker)
    return 1;
  m_worker->RequestStop();
  if (QThread::currentThread() == m_worker.get())
    return 0;  // asked from inside the batch: the worker ends on its own
  m_worker->setPriority(QThread::HighPriority);

  // The worker may be waiting for a call into this thread (a finished task,
  // a prompt): keep serving events until its "worker ended" notice arrives.
  QEventLoop loop;
  m_stopLoop = &loop;
  loop.exec();
  m_stopLoop = nullptr;
  if (m_worker)
    HandleWorkerEnded(m_generation);
  return 0;
}

namespace {

// Reads one task's input on a thread of its own.
class CInputReadAhead final {
 public:
  ~CInputReadAhead() { Wait(); }
  void Start(CConvertTask& task, const std::atomic<int>* stopFlag)
  {
    Wait();
    if (task.kind != kTaskConvert || task.inputPath.isEmpty() || (task.probeFlags.load() & kProbedInput))
      return;
    m_thread = std::thread([&task, stopFlag] { task.ProbeInput(task.inputPath, stopFlag); });
  }
  void Wait()
  {
    if (m_thread.joinable())
      m_thread.join();
  }

 private:
  std::thread m_thread;
};

}  // namespace

int CTaskBatch::RunAll(const std::atomic<int>* stopFlag)
{
  CInputReadAhead ahead;
  while (stopFlag->load() == 0) {
    // The task read ahead is whole before anything else touches it.
    ahead.Wait();
    CConvertTask* task = TakeNextTask(stopFlag);
    if (!task)
      break;
    if (CConvertTask* following = FollowingTask(); following && following != task)
      ahead.Start(*following, stopFlag);
    RunTask(*task, RunObserver(), stopFlag);
    TaskRunEnded(*task);
  }
  ahead.Wait();
  return stopFlag->load() != 0 ? 1 : 0;
}

int CTaskBatch::RunTask(CConvertTask& task, ITaskObserver* observer, const std::atomic<int>* stopFlag)
{
  CConvertRunner runner(task, observer, m_environment, stopFlag);
  return runner.Run();
}

void CTaskBatch::NotifyTaskDone(int index, CConvertTask& task)
{
  if (m_mailbox->thread() == QThread::currentThread()) {
    OnTaskDone(index, task);
    return;
  }
  m_mailbox->Send([this, index, &task] { OnTaskDone(index, task); });
}

void CTaskBatch::PostWorkerEnded(int generation)
{
  m_mailbox->Post([this, generation] { HandleWorkerEnded(generation); });
}

void CTaskBatch::HandleWorkerEnded(int generation)
{
  // A late notice of a worker that StopWorker has already cleaned up.
  if (!m_worker || generation != m_generation)
    return;
  m_worker->wait();
  m_worker->BodyDone();
  m_worker.reset();
  if (m_stopLoop)
    m_stopLoop->quit();
  OnWorkerEnded();
}
