#include "engine/batch/TaskBatch.h"

#include "engine/batch/MediaConvertThread.h"
#include "engine/batch/TaskBatchMailbox.h"
#include "engine/run/ConvertJob.h"
#include "engine/task/ConvertTask.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

CTaskBatch::CTaskBatch() = default;

CTaskBatch::~CTaskBatch()
{
  if (m_worker) {
    qWarning("CTaskBatch destroyed with a running worker; stopping it");
    m_worker->RequestStop();
    m_pause.Resume();
    m_worker->wait();
    m_worker->BodyDone();
  }
}

CTaskBatch::WorkerStart CTaskBatch::StartWorker(QObject* owner)
{
  if (m_worker)
    return WorkerStart::AlreadyRunning;
  if (!owner)
    return WorkerStart::Failed;
  if (!m_mailbox || m_mailbox->thread() != owner->thread()) {
    m_mailbox = std::make_unique<CTaskBatchMailbox>();
    if (owner->thread() != QThread::currentThread())
      m_mailbox->moveToThread(owner->thread());
  }
  m_stopRequested = false;
  m_pause.Resume();
  m_worker = std::make_unique<CMediaConvertThread>(*this, ++m_generation, m_stopFlag);
  m_worker->start(QThread::NormalPriority);
  if (!m_worker->isRunning() && !m_worker->isFinished()) {
    m_worker.reset();
    return WorkerStart::Failed;
  }
  return WorkerStart::Started;
}

bool CTaskBatch::StopWorker()
{
  if (!m_worker)
    return false;
  m_stopRequested = true;
  m_worker->RequestStop();
  // Suspended tools are continued, after the stop flag is set, so that they end.
  m_pause.Resume();
  if (QThread::currentThread() == m_worker.get())
    return true;  // asked from inside the batch: the worker ends on its own
  m_worker->setPriority(QThread::HighPriority);

  // The worker may be waiting for a call into this thread (a finished task,
  // a prompt): keep serving events until its "worker ended" notice arrives.
  QEventLoop loop;
  m_stopLoop = &loop;
  loop.exec();
  m_stopLoop = nullptr;
  if (m_worker)
    HandleWorkerEnded(m_generation);
  return true;
}

void CTaskBatch::SetPaused(bool paused)
{
  if (!m_worker || m_stopRequested || paused == m_pause.IsPaused())
    return;
  if (paused)
    m_pause.Pause();
  else
    m_pause.Resume();
  OnPausedChanged(paused);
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

void CTaskBatch::RunAll(const std::atomic<int>* stopFlag)
{
  m_outputs.Clear();
  const int limit = m_simultaneous == kAutomaticTasks ? AutomaticTaskLimit() : m_simultaneous;
  if (limit <= 1)
    RunInTurn(stopFlag);
  else
    RunSideBySide(stopFlag);
}

int CTaskBatch::AutomaticTaskLimit()
{
  return std::max(1, QThread::idealThreadCount());
}

void CTaskBatch::RunInTurn(const std::atomic<int>* stopFlag)
{
  CInputReadAhead ahead;
  while (stopFlag->load() == 0) {
    // The task read ahead is whole before anything else touches it.
    ahead.Wait();
    m_pause.WaitWhilePaused(stopFlag);
    if (stopFlag->load() != 0)
      break;
    CConvertTask* task = TakeNextTask(stopFlag);
    if (!task)
      break;
    if (CConvertTask* following = FollowingTask(); following && following != task)
      ahead.Start(*following, stopFlag);
    RunTask(*task, RunObserver(), stopFlag);
    TaskRunEnded(*task);
  }
  ahead.Wait();
}

namespace {

struct RunningTask {
  CConvertTask* task = nullptr;
  bool alone = false;
  std::atomic<bool> ended{false};
  std::thread thread;
};

}  // namespace

void CTaskBatch::RunSideBySide(const std::atomic<int>* stopFlag)
{
  const bool automatic = m_simultaneous == kAutomaticTasks;
  const size_t limit = static_cast<size_t>(automatic ? AutomaticTaskLimit() : m_simultaneous);
  std::vector<std::unique_ptr<RunningTask>> running;
  std::mutex mutex;
  std::condition_variable endedSignal;

  // Hands the tasks that have ended to TaskRunEnded, on this thread.
  auto collectEnded = [&] {
    for (auto it = running.begin(); it != running.end();) {
      if (!(*it)->ended.load()) {
        ++it;
        continue;
      }
      (*it)->thread.join();
      TaskRunEnded(*(*it)->task);
      it = running.erase(it);
    }
  };
  // Waits until `ready` holds, handing on the tasks that end meanwhile.
  // False when the stop flag ends the wait first (unless `throughStop`).
  auto waitUntil = [&](const auto& ready, bool throughStop) {
    for (;;) {
      collectEnded();
      if (ready())
        return true;
      if (!throughStop && stopFlag->load() != 0)
        return false;
      // The stop flag is set without a signal: look at it now and then.
      std::unique_lock lock(mutex);
      endedSignal.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return std::any_of(running.begin(), running.end(), [](const auto& entry) { return entry->ended.load(); });
      });
    }
  };
  const auto someoneAlone = [&] {
    return std::any_of(running.begin(), running.end(), [](const auto& entry) { return entry->alone; });
  };

  CInputReadAhead ahead;
  while (stopFlag->load() == 0) {
    // A paused run starts nothing; the tasks that end meanwhile are handed on.
    if (!waitUntil([&] { return running.size() < limit && !someoneAlone() && !m_pause.IsPaused(); }, false) ||
        stopFlag->load() != 0)
      break;
    ahead.Wait();
    CConvertTask* task = TakeNextTask(stopFlag);
    if (!task) {
      if (running.empty())
        break;
      // A task may still be added while these run: ask again after an end or a while.
      std::unique_lock lock(mutex);
      endedSignal.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return std::any_of(running.begin(), running.end(), [](const auto& entry) { return entry->ended.load(); });
      });
      continue;
    }
    auto entry = std::make_unique<RunningTask>();
    entry->task = task;
    if (automatic) {
      // The class is known before the task starts: its input is read first,
      // unless no task waits to start beside it (the run reads it meanwhile).
      const bool unread =
          task->kind == kTaskConvert && !task->IsWebInput() && !(task->probeFlags.load() & kProbedInput);
      if (unread && NoTaskFollows()) {
        entry->alone = true;  // a task added later waits for it
      } else {
        if (unread)
          task->ProbeInput(task->inputPath, stopFlag);
        entry->alone = m_environment.catalog && TaskEncodesVideo(*task, *m_environment.catalog);
      }
      // A taken task always runs, so that its front end hears of its end;
      // after a stop the run ends at once.
      if (entry->alone)
        waitUntil([&] { return running.empty(); }, true);
    }
    RunningTask* started = entry.get();
    ITaskObserver* observer = RunObserver();
    started->thread = std::thread([this, started, observer, stopFlag, &mutex, &endedSignal] {
      RunTask(*started->task, observer, stopFlag);
      std::lock_guard lock(mutex);
      started->ended.store(true);
      endedSignal.notify_all();
    });
    running.push_back(std::move(entry));
    if (CConvertTask* following = FollowingTask(); following && following != task)
      ahead.Start(*following, stopFlag);
  }
  waitUntil([&] { return running.empty(); }, true);
  ahead.Wait();
}

PromptFileExists CTaskBatch::OnePromptAtATime()
{
  if (!m_environment.prompt)
    return {};
  return [this, prompt = m_environment.prompt,
          store = m_environment.settings](const FileExistsQuestion& question) -> FileExistsAnswer {
    std::lock_guard lock(m_promptMutex);
    // An "always" answered while this question waited answers it too.
    switch (store ? store->Overwrite() : OVERWRITE_PROMPT) {
      case OVERWRITE_ALWAYS_NEW_NAME:
        return {OVERWRITE_ALWAYS_NEW_NAME, question.proposedTitle};
      case OVERWRITE_ALWAYS_REPLACE:
        return {OVERWRITE_ALWAYS_REPLACE, {}};
      case OVERWRITE_ALWAYS_CANCEL:
        return {OVERWRITE_ALWAYS_CANCEL, {}};
      default:
        break;
    }
    const FileExistsAnswer answer = prompt(question);
    // Kept before the next question is let in, not once this task's conflict is resolved.
    if (store && StoredOverwritePolicy(answer.action) == answer.action && answer.action != OVERWRITE_PROMPT)
      store->SetOverwrite(answer.action);
    return answer;
  };
}

RunOutcome CTaskBatch::RunTask(CConvertTask& task, ITaskObserver* observer, const std::atomic<int>* stopFlag)
{
  RunEnvironment environment = m_environment;
  environment.prompt = OnePromptAtATime();
  environment.outputs = &m_outputs;
  environment.pause = &m_pause;
  CConvertRunner runner(task, observer, environment, stopFlag);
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
  m_pause.Resume();
  if (m_stopLoop)
    m_stopLoop->quit();
  OnWorkerEnded();
}
