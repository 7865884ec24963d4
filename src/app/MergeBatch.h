#pragma once

#include "MergePageLogic.h"
#include "engine/batch/TaskBatch.h"
#include "engine/batch/TaskBatchMailbox.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/ITaskObserver.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

// A change of the merge task, as the worker saw it.
struct MergeTaskChange {
  int stage = 0;
  int state = 0;
  // Finished, canceled because the output exists.
  bool existsCanceled = false;
  QString output;
  TaskStatus status;
  // Failed on segments cut short alone: merging with gaps allowed would complete.
  bool failedOnSegments = false;
};

// Runs the merge page's one merge task on the batch's worker, then moves the
// segments to the trash when asked and the merged file is whole. The worker
// never touches a widget: what the page shows comes as signals, on this
// object's thread.
class CMergeBatch final : public QObject, public CTaskBatch, public ITaskObserver {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMergeBatch)

 public:
  CMergeBatch();
  ~CMergeBatch() override;

  // Runs the merge task (its segments and options filled in); false when
  // nothing started.
  bool Start(std::unique_ptr<CConvertTask> task);
  // The merge task of the last or current run; null before the first.
  const CConvertTask* Task() const { return m_task.get(); }
  // Follows the page's check box; read when a merge has completed.
  void SetDeleteSources(bool on) { m_deleteSources = on; }

  // Worker side.
  bool PreRun() override;
  void PostRun() override;
  void OnTaskChanged(CConvertTask& task) override;
  void OnTaskProgress(CConvertTask& task) override;
  void OnIndeterminateProgress(CConvertTask& task, bool on) override;

 signals:
  // Segments of the list are gone; nothing runs.
  void segmentsMissing(const QString& message);
  void taskChanged(const MergeTaskChange& change);
  // New progress: the status line (may be empty) and the bar.
  void progress(const QString& line, const MergeBarValues& bar);
  // Around a step whose progress cannot be measured.
  void indeterminateProgress(bool on);
  // The merge has run; what follows is the segments' trip to the trash, if any.
  void mergeEnded(bool completed, const QString& output);
  // The merged file could not be checked: the segments stay.
  void outputUnchecked();
  // The segments start going to the trash.
  void trashStarted(qint64 count);
  // `done` of the segments have gone to the trash.
  void trashProgress(qint64 done, qint64 count);
  // The segments have gone, those in `trashed`; `result` is the merge's status line.
  void trashEnded(const QString& result, const QStringList& trashed, qint64 count);
  // The worker has ended.
  void ended();
  // The merge was paused or resumed.
  void pausedChanged(bool paused);

 protected:
  CConvertTask* TakeNextTask(const std::atomic<int>* stopFlag) override;
  ITaskObserver* RunObserver() override { return this; }
  void OnWorkerEnded() override;
  void OnPausedChanged(bool paused) override { emit pausedChanged(paused); }

 private:
  // Worker side: the segments of a completed merge go to the trash.
  void TrashSegments(CConvertTask& task, const QString& output);

  std::unique_ptr<CConvertTask> m_task;
  std::atomic<bool> m_deleteSources{false};
  // The segments' total duration as the encoder reported it (microseconds), 0 when unknown.
  std::atomic<int64_t> m_expectedDuration{0};
  int64_t m_lastProgressPostMs = 0;  // worker thread
  bool m_taskTaken = false;          // worker thread: the task loop has had the task
  // Declared last: goes first, so that no call it queued runs on a half-destroyed batch.
  CTaskBatchMailbox m_mailbox;
};
