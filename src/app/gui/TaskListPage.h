#pragma once

#include "engine/ITaskObserver.h"
#include "engine/TaskBatch.h"
#include "engine/TaskBatchMailbox.h"
#include "media/WebAddress.h"
#include "ui/CXDialog.h"

#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class CAppSettings;
class CConvertTask;
struct OutputReading;
class CConvertTaskModel;
class CTaskListCtrl;
class QLabel;
class QMimeData;
class QToolButton;

// A page whose list holds one task per row and runs them as a batch: adding
// rows (probed in the background, in the order added), removing them,
// dropping files and folders, and the batch's worker side. The worker never
// touches the list: it asks the user-interface thread for its next task and
// reports through queued calls.
class CTaskListPage : public CCXDialog, public CTaskBatch, public ITaskObserver {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTaskListPage)

 public:
  CTaskListPage(CAppSettings& settings, QWidget* parent);
  ~CTaskListPage() override;

  // Adds one row for the file; the row reads the file in the background and
  // leaves the list, named in the notice above it, when it cannot be read.
  void AddFile(const QString& path);
  // The same for many files, in order.
  void AddFiles(const QStringList& paths);
  // Rows for web addresses, each read with the headers; `recordForMs` limits
  // the recording of a live stream (0: until stopped).
  void AddAddresses(const QStringList& addresses, const RequestHeaders& headers, int64_t recordForMs);
  // Adds files and folders the way a drop does: playlists give their
  // entries, folders are scanned with the filter (sub-folders too when asked).
  // The scan runs in the background.
  void AddPaths(const QStringList& paths, const QString& folderFilter, bool subfolders);
  // Removes the row; a running row stops the batch first.
  void RemoveTaskAt(int row);
  void RemoveSelected();
  void RemoveAll();

  CConvertTaskModel* Model() const { return m_model; }
  CTaskListCtrl* List() const { return m_list; }
  bool IsRunning() const { return HasWorker(); }
  // Rows still being read plus scans still going.
  int PendingWork() const;
  // The notice about folders that gave nothing and files that were left out
  // ("" when hidden).
  QString LeftOutNotice() const;

  // Worker side of the batch.
  bool PreRun() override;
  void PostRun() override {}
  CConvertTask* TakeNextTask(const std::atomic<int>* stopFlag) override;
  ITaskObserver* RunObserver() override { return this; }
  void TaskRunEnded(CConvertTask& task) override;
  void OnTaskChanged(CConvertTask& task) override;
  void OnNotice(CConvertTask& task, const QString& text) override;
  void OnTaskProgress(CConvertTask& task) override;

 signals:
  // The rows or their states changed: commands may need updating.
  void rowsChanged();
  // The batch started or ended.
  void runningChanged(bool running);

 protected:
  // User-interface thread, just before the row's task runs: the page's
  // choices go into the task's options.
  virtual void PrepareRowTask(CConvertTask& task) = 0;
  // Worker thread, after a row's task has run.
  virtual void AfterTaskRun(CConvertTask& task) { (void)task; }
  // User-interface thread, when the worker has ended.
  virtual void OnBatchEnded() {}
  // Reads the row's input again off this thread, as a new row's is read
  // (another variant of an address was chosen); the row waits meanwhile.
  void RereadRow(int row);
  // Web addresses dropped on the page (none unless the page takes addresses).
  virtual bool TakesAddresses() const { return false; }
  virtual void OnAddressesDropped(const QStringList& addresses) { (void)addresses; }
  // Stops the batch and the background reads; the most derived page calls it
  // in its destructor, before its own parts are gone.
  void StopEverything();

  void OnWorkerEnded() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  CAppSettings& m_settings;
  CConvertTaskModel* m_model = nullptr;
  CTaskListCtrl* m_list = nullptr;
  QWidget* m_notice = nullptr;

 private:
  struct NextRow {
    std::shared_ptr<CConvertTask> task;
    quint64 id = 0;
    bool waiting = false;
  };
  NextRow TakeNextRow();
  void FinishRow(quint64 id);
  // Whether the row's task runs now (any thread).
  bool IsRowRunning(quint64 id) const;
  // The row of a running task and its "a redraw is queued" flag; id 0 when it runs no more.
  struct RunningRow {
    quint64 id = 0;
    std::shared_ptr<CConvertTask> task;  // held while it runs, even when its row is removed
    std::shared_ptr<std::atomic<bool>> progressQueued;
  };
  RunningRow RunningRowOf(const CConvertTask& task) const;
  // Probes a completed row's output and takes its thumbnail on the readers' pool.
  void ReadFinishedOutput(quint64 id, const CConvertTask& task);
  void OnOutputRead(quint64 id, const OutputReading& reading);
  void RefreshRunningRow(quint64 id, bool progress);
  // Appends reading rows for the inputs (files when `localFiles`, else
  // addresses) and reads each on the reader pool.
  void ReadNewRows(const QStringList& inputs, const std::vector<std::shared_ptr<CConvertTask>>& tasks, bool localFiles);
  void OnRowRead(quint64 id, bool ok, const QString& reason);
  void NoteLeftOut(const QString& path, const QString& reason);
  void NoteEmptyFolders(const QStringList& folders, const QString& filter);
  void UpdateNotice();
  void HandleDrop(const QMimeData* mime, Qt::KeyboardModifiers modifiers);
  // Whether a drop holds files or, on a page that takes them, web addresses.
  bool TakesDrop(const QMimeData* mime) const;
  QStringList DroppedAddresses(const QMimeData* mime) const;

  CTaskBatchMailbox m_mailbox;
  QThreadPool m_readers;
  QThreadPool m_scanner;
  std::atomic<int> m_readStop{0};
  std::shared_ptr<std::atomic<bool>> m_scanCancel = std::make_shared<std::atomic<bool>>(false);
  int m_pendingScans = 0;
  // Worker side of a batch: the rows taken so far (worker only), and the rows
  // whose tasks run now, side by side when the batch runs several at once.
  std::set<quint64> m_doneIds;
  mutable std::mutex m_runningMutex;
  std::map<const CConvertTask*, RunningRow> m_running;
  QStringList m_leftOut;
  QStringList m_emptyFolderNotes;
  QStringList m_runNotes;  // what a run says beside its row's result
  QLabel* m_noticeText = nullptr;
};
