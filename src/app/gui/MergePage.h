#pragma once

#include "app/MergeBatch.h"
#include "ui/CXDialog.h"

#include <QHash>
#include <QImage>
#include <QThreadPool>

#include <atomic>

class CAppSettings;
class CDestinationGroup;
class CMediaFormatCatalog;
class CMergePicture;
class CMergeStatusWindow;
class CPauseButton;
class CSegmentListCtrl;
class CSegmentListModel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;

// The second page: segment files collected in a list, put in order, merged
// into one file by a single merge task that the page's batch runs on its
// worker. The page shows what the batch signals.
class CMergePage final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMergePage)

 public:
  enum Command {
    kCmdRemove = 32791,
    kCmdRemoveAll = 32801,
    kCmdAddFiles = 32839,
    kCmdAddFolder = 32840,
    kCmdAutoSort = 32841,
    kCmdMoveUp = 32842,
    kCmdMoveDown = 32843,
    kCmdSelectAll = 57642,
  };

  CMergePage(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent = nullptr);
  ~CMergePage() override;

  // The main window is closing: stops the merge and writes the page's settings back.
  Q_INVOKABLE void Shutdown();
  // The main window asks before it closes over a running merge.
  Q_INVOKABLE bool IsBatchRunning() const { return m_running || m_batch.HasWorker(); }
  // The rows Escape would throw away.
  Q_INVOKABLE int RowCount() const;

  // Commands.
  void AddFiles();
  void AddFolder();
  // Adds the files (playlists give their entries) at the end, then sorts and
  // runs the follow-up steps.
  void AddPaths(const QStringList& paths);
  // The kept list of the last session, in its order: not sorted again, and
  // missing segments stay listed (Start names them).
  void RestoreSegments(const QStringList& paths);
  // Scans the folder off this thread, then adds what it found; foldersScanned follows.
  void AddFolderContents(const QString& folder, const QString& filter, bool subfolders);
  // What the last add left out, "name (reason)" each, in the order added; its notice shows above the list.
  const QStringList& LeftOut() const { return m_leftOut; }
  QString LeftOutNotice() const;
  void RemoveSelected();
  void RemoveRow(int row);
  void RemoveAll();
  void SelectAll();
  // Sorts, then: destination from the first segment (when "Same as input
  // folder"), the output name when empty, the picture.
  void AutoSort();
  void MoveUp();
  void MoveDown();
  void Start();
  // Start with segments cut short joined anyway; offered when they alone failed the last merge.
  void MergeAnyway();
  void Stop();
  // Pause, or Resume while paused, as the button does.
  void TogglePause();
  void Play();

  bool IsRunning() const { return m_running; }
  // The command's state as its menu item and toolbar button show it.
  bool IsCommandEnabled(int command) const;
  QAction* CommandAction(int command) const { return m_actions.value(command); }

  CSegmentListModel* Model() const { return m_model; }
  CSegmentListCtrl* List() const { return m_list; }
  CDestinationGroup* Destination() const { return m_destination; }
  QLineEdit* NameEdit() const { return m_nameEdit; }
  QCheckBox* DeleteSourcesCheck() const { return m_deleteSources; }
  QPushButton* StartButton() const { return m_start; }
  QPushButton* MergeAnywayButton() const { return m_mergeAnyway; }
  QPushButton* StopButton() const { return m_stop; }
  CPauseButton* PauseButton() const { return m_pause; }
  QPushButton* CloseButton() const { return m_close; }
  QPushButton* PlayButton() const { return m_play; }
  CMergeStatusWindow* Status() const { return m_status; }
  QLabel* StatusIcon() const { return m_statusIcon; }
  QToolBar* ToolBar() const { return m_toolbar; }
  // The segment whose picture is shown; empty when none.
  const QString& PicturePath() const { return m_picturePath; }
  bool HasPicture() const;
  // The panel beside the list shows while it has a picture or a merge's state.
  void UpdatePanel();
  // The merge task of the last or current run; null before the first.
  const CConvertTask* Task() const { return m_batch.Task(); }
  const CMergeBatch& Batch() const { return m_batch; }

  void SaveData() override;

 signals:
  // The worker has ended and the page is idle again.
  void mergeFinished();
  // A picture request has been answered (shown or left as it was).
  void pictureSettled();
  // A folder scan has been added.
  void folderScanned(int added);
  // The files of an add have been checked and those that are not media left out.
  void filesChecked();

 public slots:
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateControls();
  void CreateLayout();
  void ApplyColumnWidths();
  void UpdateCommands();
  void SetRunningState(bool running);
  // Adds the files in the automatic order, or at the end while a merge runs.
  void AddInOrder(const QStringList& files);
  // Reads the kind of every added file off this thread; rows that are not media leave the list.
  void CheckAddedFiles(const QStringList& files);
  void OnFilesChecked(const QList<QPair<QString, QString>>& problems);
  void SetLeftOut(const QStringList& leftOut);
  void FollowUp();
  void OnCountChanged(int count);
  // The merged file "Play" would play: the last merge's, else the one the
  // name and destination give when it exists already.
  QString PlayTarget() const;
  void UpdatePlayButton();
  // After the segments went to the trash: their rows leave the list.
  void RemoveTrashedRows(const QStringList& trashed);
  void ShowContextMenu(const QPoint& pos);
  void RefreshPicture();
  void OnPictureReady(const QString& path, const QImage& image, bool ok);
  void ResetProgress();
  void SetStatusLine(const QString& text);
  // What the batch signals, shown.
  void ConnectBatch();
  void ShowTaskChange(const MergeTaskChange& change);
  void ShowMergeEnded(bool completed, const QString& output);
  void ShowTrashEnded(const QString& result, const QStringList& trashed, qint64 count);
  void ShowPaused(bool paused);

  CAppSettings& m_settings;
  CMediaFormatCatalog& m_catalog;
  QHash<int, QAction*> m_actions;
  QToolBar* m_toolbar = nullptr;
  CSegmentListModel* m_model = nullptr;
  CSegmentListCtrl* m_list = nullptr;
  QWidget* m_panel = nullptr;
  CMergePicture* m_picture = nullptr;
  QLabel* m_statusIcon = nullptr;
  CMergeStatusWindow* m_status = nullptr;
  QLabel* m_nameLabel = nullptr;
  QLineEdit* m_nameEdit = nullptr;
  QPushButton* m_play = nullptr;
  CDestinationGroup* m_destination = nullptr;
  QCheckBox* m_deleteSources = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_mergeAnyway = nullptr;
  bool m_allowGaps = false;  // the next Start joins segments cut short
  QPushButton* m_stop = nullptr;
  CPauseButton* m_pause = nullptr;
  // What the status line said when the merge was paused, and has said since.
  QString m_lineBeforePause;
  QPushButton* m_close = nullptr;
  QLabel* m_notice = nullptr;
  QStringList m_leftOut;
  QMenu* m_rowMenu = nullptr;
  QMenu* m_listMenu = nullptr;
  QTimer* m_animation = nullptr;

  bool m_running = false;
  bool m_shutDown = false;
  QString m_outputPath;
  bool m_mergeCompleted = false;
  bool m_keepResult = false;  // an emptied list keeps the merge's name and outcome

  QString m_picturePath;
  QString m_pictureRequest;
  std::atomic<int> m_pictureStop{0};
  std::atomic<bool> m_scanCancel{false};
  std::atomic<int> m_checkStop{0};
  QThreadPool m_background;
  // Declared last: goes first, so that nothing it signals reaches a half-destroyed page.
  CMergeBatch m_batch;
  bool m_columnsApplied = false;
  bool m_applyingColumns = false;
};
