#pragma once

#include "engine/output/BatchOutputs.h"
#include "engine/run/ConvertRunner.h"
#include "engine/tools/RunPause.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

class CConvertTask;
class CMediaConvertThread;
class CTaskBatchMailbox;
class ITaskObserver;
class QEventLoop;

// What a front end implements to run its tasks on one worker thread.
// PreRun, RunAll and PostRun run on the worker; OnTaskDone and OnWorkerEnded
// on the owner's thread. A derived class must stop its worker in its own
// destructor: the worker calls into the derived object.
class CTaskBatch {
 public:
  CTaskBatch();
  virtual ~CTaskBatch();
  CTaskBatch(const CTaskBatch&) = delete;
  CTaskBatch& operator=(const CTaskBatch&) = delete;

  enum class WorkerStart { Started, AlreadyRunning, Failed };
  // Starts the worker; owner's thread receives the notifications.
  WorkerStart StartWorker(QObject* owner);
  // Asks the worker to stop and keeps the owner's event loop running until it
  // has ended, so that calls the worker makes into this thread are answered.
  // False when there was no worker.
  bool StopWorker();
  bool HasWorker() const { return m_worker != nullptr; }
  // Whether the last worker was asked to stop (rather than running out of tasks).
  bool StopWasRequested() const { return m_stopRequested; }

  // Owner's thread. A paused run starts no task, and its running tasks'
  // tools are suspended, except a recording's. A stop continues them so that
  // they can end; a new run starts unpaused. Nothing happens without a worker.
  void SetPaused(bool paused);
  bool IsPaused() const { return m_pause.IsPaused(); }

  // Worker thread. False: nothing runs.
  virtual bool PreRun() = 0;
  // Worker thread, after the task loop.
  virtual void PostRun() = 0;

  // The task loop every front end shares, on the worker: takes each task
  // TakeNextTask gives, runs it and hands it to TaskRunEnded, while the stop
  // flag is 0. The input of the task FollowingTask names is read while the
  // current one converts, so that a batch waits for one probe, not one per
  // file. With more than one task at a time, each runs on a thread of its
  // own while TakeNextTask and TaskRunEnded stay on the worker, one call at
  // a time; tasks end in any order.
  virtual void RunAll(const std::atomic<int>* stopFlag);

  // Drives one task through a runner. Any thread; the file-exists questions
  // of tasks that run at once come one at a time.
  RunOutcome RunTask(CConvertTask& task, ITaskObserver* observer, const std::atomic<int>* stopFlag);

  // How many tasks run at once: kAutomaticTasks lets the batch decide (copies
  // and audio encodes one per core, a task that encodes a picture alone, as
  // the encoder already uses every core); any other count is a plain cap.
  // 1 unless set; set before StartWorker.
  static constexpr int kAutomaticTasks = 0;
  void SetSimultaneousTasks(int count) { m_simultaneous = count < 0 ? 1 : count; }
  int SimultaneousTasks() const { return m_simultaneous; }
  // The number of tasks kAutomaticTasks runs at once at most.
  static int AutomaticTaskLimit();

  // A stop flag of the front end's own for the worker to watch instead of
  // its own (the command line's, which a signal sets). Set before StartWorker.
  void SetStopFlag(std::atomic<int>* flag) { m_stopFlag = flag; }

  // The catalogue, settings and prompt the runs use. Set before StartWorker.
  void SetRunEnvironment(RunEnvironment environment) { m_environment = std::move(environment); }
  const RunEnvironment& GetRunEnvironment() const { return m_environment; }

 protected:
  // Owner's thread: one task has finished (the worker waits for the call).
  virtual void OnTaskDone(int index, CConvertTask& task)
  {
    (void)index;
    (void)task;
  }
  // Worker thread: the next task to run, null when none is left. The task
  // stays valid until TaskRunEnded.
  virtual CConvertTask* TakeNextTask(const std::atomic<int>* stopFlag)
  {
    (void)stopFlag;
    return nullptr;
  }
  // Worker thread: the task that will follow the one just taken, when it is
  // known already; null otherwise.
  virtual CConvertTask* FollowingTask() { return nullptr; }
  // Worker thread: whether the task just taken is known to be the last.
  virtual bool NoTaskFollows() { return false; }
  // Worker thread: the observer of the runs. With several tasks at a time its
  // calls come from their threads at once.
  virtual ITaskObserver* RunObserver() { return nullptr; }
  // Worker thread: a task taken has run.
  virtual void TaskRunEnded(CConvertTask& task) { (void)task; }
  // Owner's thread: the worker has ended and is gone.
  virtual void OnWorkerEnded() {}
  // Owner's thread: SetPaused changed the pause.
  virtual void OnPausedChanged(bool paused) { (void)paused; }
  // Worker thread: runs OnTaskDone on the owner's thread and waits for it.
  void NotifyTaskDone(int index, CConvertTask& task);

 private:
  friend class CMediaConvertThread;
  void PostWorkerEnded(int generation);
  void HandleWorkerEnded(int generation);
  void RunInTurn(const std::atomic<int>* stopFlag);
  void RunSideBySide(const std::atomic<int>* stopFlag);
  PromptFileExists OnePromptAtATime();

  RunEnvironment m_environment;
  // Lives on the owner's thread; notifications queued to it die with the batch.
  std::unique_ptr<CTaskBatchMailbox> m_mailbox;
  std::unique_ptr<CMediaConvertThread> m_worker;
  int m_generation = 0;
  QEventLoop* m_stopLoop = nullptr;
  bool m_stopRequested = false;
  std::atomic<int>* m_stopFlag = nullptr;
  int m_simultaneous = 1;
  CRunPause m_pause;
  // The names the tasks of the current run have taken.
  CBatchOutputs m_outputs;
  std::mutex m_promptMutex;
};
