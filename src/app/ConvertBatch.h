#pragma once

#include "engine/batch/TaskBatch.h"
#include "engine/batch/TaskBatchMailbox.h"
#include "engine/task/ITaskObserver.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class CAppSettings;
class CConvertTask;
class CConvertTaskModel;
class CMediaFormatCatalog;

// What a convert run applies to every row, taken when it starts.
struct ConvertChoices {
  bool sameAsInput = false;
  bool deleteSources = false;
  QString destination;
  QString formatKey;
  QString presetName;
};

// Runs the convert list's rows in list order on the batch's worker. The
// worker never touches the list's model: it asks this object's thread for
// its next row and hands each row back through queued calls. What the page
// shows beyond the rows comes as signals, on this object's thread.
class CConvertBatch final : public QObject, public CTaskBatch, public ITaskObserver {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CConvertBatch)

 public:
  // The model, settings and catalogue outlive the batch.
  CConvertBatch(CConvertTaskModel& model, CAppSettings& settings, const CMediaFormatCatalog& catalog);
  ~CConvertBatch() override;

  // Starts the rows not run yet with the choices; false when nothing started.
  bool Start(const ConvertChoices& choices);
  // Starts the row `id` alone, its missing or damaged segments left out.
  bool StartAllowingGaps(const ConvertChoices& choices, quint64 id);
  // The choices of the current or last run.
  const ConvertChoices& Choices() const { return m_choices; }
  // Whether the row's task runs now (any thread).
  bool IsRowRunning(quint64 id) const;
  // Rows added while the batch runs join it: they run after the rows before
  // them, even when the others have ended meanwhile, and show "Waiting" once
  // read (ShowJoining) until their turn. Nothing happens while idle.
  void JoinRows(const std::vector<quint64>& ids);
  void ShowJoining(quint64 id);

  // Worker side.
  bool PreRun() override;
  void PostRun() override {}
  void OnTaskChanged(CConvertTask& task) override;
  void OnNotice(CConvertTask& task, const QString& text) override;
  void OnTaskProgress(CConvertTask& task) override;

 signals:
  // The row's task is about to run.
  void rowStarted(int row);
  // The row's run has ended; the row shows its result.
  void rowFinished(quint64 id);
  // Something a run says beside its row's result.
  void runNotice(const QString& text);
  // The worker has ended.
  void ended();
  // The run was paused or resumed.
  void pausedChanged(bool paused);

 protected:
  CConvertTask* TakeNextTask(const std::atomic<int>* stopFlag) override;
  ITaskObserver* RunObserver() override { return this; }
  void TaskRunEnded(CConvertTask& task) override;
  void OnWorkerEnded() override;
  void OnPausedChanged(bool paused) override;

 private:
  struct NextRow {
    std::shared_ptr<CConvertTask> task;
    quint64 id = 0;
    bool waiting = false;
  };
  // The row of a running task and its "a redraw is queued" flag; id 0 when it runs no more.
  struct RunningRow {
    quint64 id = 0;
    std::shared_ptr<CConvertTask> task;  // held while it runs, even when its row is removed
    std::shared_ptr<std::atomic<bool>> progressQueued;
  };

  // This object's thread.
  bool StartRun(const ConvertChoices& choices);
  NextRow TakeNextRow();
  void PrepareRowTask(CConvertTask& task) const;
  void FinishRow(quint64 id);
  void RefreshRunningRow(quint64 id, bool progress);
  // Worker thread: the sources of a converted row go once its output is in place.
  void TrashSources(const CConvertTask& task) const;
  RunningRow RunningRowOf(const CConvertTask& task) const;

  CConvertTaskModel& m_model;
  CAppSettings& m_settings;
  const CMediaFormatCatalog& m_catalog;
  ConvertChoices m_choices;
  // The rows taken so far (worker only), and the rows whose tasks run now,
  // side by side when the batch runs several at once.
  std::set<quint64> m_doneIds;
  // Rows that joined the run and have not been taken yet (this object's thread).
  std::set<quint64> m_joining;
  // The worker starts again for rows that joined late: the rows done stay done.
  bool m_continuing = false;
  mutable std::mutex m_runningMutex;
  std::map<const CConvertTask*, RunningRow> m_running;
  // Declared last: goes first, so that no call it queued runs on a half-destroyed batch.
  CTaskBatchMailbox m_mailbox;
};
