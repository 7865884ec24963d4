#pragma once

#include "media/WebAddress.h"
#include "media/WebCookies.h"
#include "ui/CXDialog.h"

#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class CAppSettings;
class CConvertBatch;
class CConvertTask;
struct OutputReading;
class CConvertTaskModel;
class CMediaFormatCatalog;
class CTaskListCtrl;
struct ConvertRow;
struct QueuedRow;
class QLabel;
class QMimeData;
class QToolButton;

// A page whose list holds one task per row and runs them as a batch: adding
// rows (probed in the background, in the order added), removing them,
// dropping files and folders. The batch that runs the rows is an object of
// its own that the page owns.
class CTaskListPage : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTaskListPage)

 public:
  CTaskListPage(CAppSettings& settings, const CMediaFormatCatalog& catalog, QWidget* parent);
  ~CTaskListPage() override;

  // Adds one row for the file; the row reads the file in the background and
  // leaves the list, named in the notice above it, when it cannot be read.
  void AddFile(const QString& path);
  // The same for many files, in order.
  void AddFiles(const QStringList& paths);
  // Rows for web addresses, each read with the headers; `recordForMs` limits
  // the recording of a live stream (0: until stopped).
  void AddAddresses(const QStringList& addresses, const RequestHeaders& headers, int64_t recordForMs,
                    const WebCookies& cookies = {});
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
  bool IsRunning() const;
  // Rows still being read plus scans still going.
  int PendingWork() const;
  // The notice about folders that gave nothing and files that were left out
  // ("" when hidden).
  QString LeftOutNotice() const;
  // Everything the last add left out, as "Show all" lists it.
  QStringList AllLeftOut() const { return m_leftOut; }
  // Opens the full list of what was left out ("Show all" in the notice).
  void ShowAllLeftOut();
  // "Cancel" beside "Reading 120 of 500...": the rows not read yet leave the
  // list, and folder scans under way stop.
  void CancelReading();

  // Runs the rows.
  CConvertBatch& Batch() { return *m_batch; }

  // Rows of the kept list, below those there: each is read again as an added
  // row is, then shows how it had ended. A row whose input has gone stays,
  // marked; an address whose headers or cookies were not kept waits for them.
  void RestoreRows(const std::vector<QueuedRow>& rows);
  // The rows as the kept list keeps them.
  std::vector<QueuedRow> QueuedRows() const;
  // A line of its own in the notice above the list.
  void AddNote(const QString& text);

 signals:
  // The rows or their states changed: commands may need updating.
  void rowsChanged();
  // The batch started or ended.
  void runningChanged(bool running);

 protected:
  // Says in the notice that a paste or a drop held no web address.
  void NoteNoAddress(const QString& where);
  // The batch's worker has ended.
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
  // The notice's controls, in the order Tab visits them.
  QList<QWidget*> NoticeTabStops() const;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  CAppSettings& m_settings;
  CConvertTaskModel* m_model = nullptr;
  CTaskListCtrl* m_list = nullptr;
  QWidget* m_notice = nullptr;

 private:
  // A row's run has ended: a completed row's output is read.
  void OnRowFinished(quint64 id);
  void OnRunNotice(const QString& text);
  // Probes a completed row's output and takes its thumbnail on the readers' pool.
  void ReadFinishedOutput(quint64 id, const CConvertTask& task);
  void OnOutputRead(quint64 id, const OutputReading& reading);
  // Appends reading rows for the inputs (files when `localFiles`, else
  // addresses) and reads each on the reader pool.
  void ReadNewRows(const QStringList& inputs, const std::vector<std::shared_ptr<CConvertTask>>& tasks, bool localFiles);
  // Puts the next queued rows in the list and starts their reads; the rest
  // follow on later turns of the event loop.
  void AppendReadSlice();
  void OnRowRead(quint64 id, bool ok, const QString& reason);
  // Rows appended for their first read: the notice counts them.
  void CountNewReads(const std::vector<quint64>& ids);
  // "Reading 120 of 500..." while more than one row is read; empty otherwise.
  QString ReadingLine() const;
  // The row's picture, taken once no probe waits.
  void TakePicture(quint64 id, const std::shared_ptr<CConvertTask>& task);
  void OnRestoredRowRead(quint64 id, bool ok, const QString& reason, const QueuedRow& kept);
  // The status a kept row had ended with, over its read input.
  void ShowKeptResult(ConvertRow& entry, const QueuedRow& kept);
  // A new add starts a notice of its own, unless the last one is still being read.
  void BeginAdd();
  // Rows for files of the current add; those already listed are counted, not added.
  void AppendFiles(const QStringList& paths);
  // The keys of the inputs in the list now.
  QSet<QString> ListedKeys() const;
  void NoteAlreadyListed(int count);
  void NoteLeftOut(quint64 id, const QString& path, const QString& reason);
  void NoteEmptyFolders(const QStringList& folders, const QString& filter);
  void UpdateNotice();
  void HandleDrop(const QMimeData* mime, Qt::KeyboardModifiers modifiers);
  // Whether a drop holds files or, on a page that takes them, web addresses.
  bool TakesDrop(const QMimeData* mime) const;
  QStringList DroppedAddresses(const QMimeData* mime) const;

  std::unique_ptr<CConvertBatch> m_batch;
  // The background reads queue their results to it: they die with the page.
  QObject m_readGuard;
  QThreadPool m_readers;
  QThreadPool m_scanner;
  std::atomic<int> m_readStop{0};
  std::shared_ptr<std::atomic<bool>> m_scanCancel = std::make_shared<std::atomic<bool>>(false);
  int m_pendingScans = 0;
  int m_pendingPictures = 0;
  // Skips the reads not begun when the user cancels them.
  std::shared_ptr<std::atomic<bool>> m_readCancel = std::make_shared<std::atomic<bool>>(false);
  // Rows added but not yet in the list. Each insertion is announced to
  // assistive technology: a thousand at once would freeze the window.
  struct QueuedRead {
    QString input;
    std::shared_ptr<CConvertTask> task;
    bool localFiles = true;
  };
  static constexpr int kRowsPerSlice = 200;
  std::deque<QueuedRead> m_queuedReads;
  // Rows waiting for their first read, and how many the current burst of adds brought.
  QSet<quint64> m_unread;
  int m_readTotal = 0;
  QStringList m_leftOut;
  QList<quint64> m_leftOutIds;  // the rows they were, in the order added
  QStringList m_emptyFolderNotes;
  QStringList m_runNotes;  // what a run says beside its row's result
  int m_alreadyListed = 0;
  QString m_noAddressNote;
  QLabel* m_noticeText = nullptr;
  QToolButton* m_noticeDismiss = nullptr;
  QToolButton* m_showAll = nullptr;
  QToolButton* m_cancelReading = nullptr;
};
