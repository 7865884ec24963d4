#pragma once

#include "FormatChoice.h"
#include "app/ConvertBatch.h"

#include <QList>

#include <functional>

class CDestinationGroup;
class CPauseButton;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QToolBar;

// The first page: playlists in a list, one output format and preset for all
// of them, a destination, and the batch that converts them row by row.
class CConvertPage final : public CFormatChoice {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CConvertPage)

 public:
  // Command numbers; each action carries its number as data.
  enum Command {
    kCmdAddFiles = 32844,
    kCmdAddFolder = 32845,
    kCmdRemove = 32791,
    kCmdRemoveAll = 32801,
    kCmdSelectAll = 57642,
    kCmdPlayDestination = 32808,
    kCmdOpenDestinationFolder = 32831,
    kCmdRenameDestination = 32794,
    kCmdPlayAllDestination = 32810,
    kCmdPlaySource = 32821,
    kCmdOpenSourceFolder = 32830,
    kCmdMediaInfo = 32829,
    kCmdConversionSettings = 32820,
    kCmdAddUrl = 32846,
    kCmdPasteAddresses = 32847,
    kCmdConvertAnyway = 32848,
  };

  CConvertPage(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent = nullptr);
  ~CConvertPage() override;

  // Stops the batch and writes the page's choices back into the settings (the
  // main window calls it when it closes).
  Q_INVOKABLE void Shutdown();
  // The main window asks before it closes over a running batch.
  Q_INVOKABLE bool IsBatchRunning() const { return IsRunning(); }
  // The rows Escape would throw away.
  Q_INVOKABLE int RowCount() const;

  // The page's dialogs of a row's task; the commands stay disabled while unset.
  std::function<void(CConvertTask& task, QWidget* parent)> openMediaInfo;
  std::function<void(CConvertTask& task, QWidget* parent)> openConversionSettings;

  QAction* CommandAction(int command) const;
  // Brings every command's enabled state up to date.
  void UpdateCommands();
  // The menu a right click over a row (or elsewhere) opens, its default item bold.
  QMenu* RowMenu() const { return m_rowMenu; }
  QMenu* ListMenu() const { return m_listMenu; }
  QAction* DefaultRowCommand(int row) const;

  // Start as the button does; false when nothing started.
  bool Start();
  // Runs the focused row again with its missing or damaged segments left out
  // (offered when those alone failed it); false when nothing started.
  bool ConvertAnyway();
  void Stop();
  // Pause, or Resume while paused, as the button does.
  void TogglePause();
  void AddFilesFromDialog();
  void AddFolderFromDialog();
  // "Add URL": the dialog, with `text` in its address field.
  void AddUrlFromDialog(const QString& text = {});
  // Ctrl+V over the list: text with addresses opens "Add URL" with them.
  void PasteAddresses();
  // A row brought back without the header or cookie values its address
  // needs: the Add URL dialog asks for them, and the row is read with them.
  void AskRequestHeadersAgain(int row);

  QToolBar* ToolBar() const { return m_toolBar; }
  CDestinationGroup* Destination() const { return m_destination; }
  QCheckBox* DeleteSourceCheck() const { return m_deleteSources; }
  QPushButton* StartButton() const { return m_start; }
  QPushButton* StopButton() const { return m_stop; }
  CPauseButton* PauseButton() const { return m_pause; }
  QPushButton* CloseButton() const { return m_close; }

  // Runs a row's link or remove button as the list's cell buttons do.
  void RowCommand(int command, int row);
  void reject() override;

 protected:
  void OnBatchEnded() override;
  bool TakesAddresses() const override { return true; }
  // Dropped addresses open the Add URL dialog with them, as a paste does.
  void OnAddressesDropped(const QStringList& addresses) override
  {
    AddUrlFromDialog(addresses.join(QLatin1Char('\n')));
  }
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void CreateCommands();
  void CreateControls();
  void CreateMenus();
  QAction* AddCommand(int command, const QString& text, const std::function<void()>& run,
                      const std::function<bool()>& enabled);
  void EnterRunningState(bool running);
  // Says why the chosen preset cannot be written, when it cannot; true then.
  bool RefuseUnavailablePreset();
  // Start, of every row, or of the row `anywayId` alone with gaps allowed.
  bool StartRun(quint64 anywayId);
  void CommitControls();
  void ApplyColumnWidths();
  void ShowListMenu(const QPoint& globalPos, int row);
  int FocusedRow() const;
  bool RowCompleted(int row) const;
  void PlayDestination(const QList<int>& rows);
  void PlaySources(const QList<int>& rows);
  void OpenSourceFolderOf(int row);
  void OpenDestinationFolderOf(int row);
  void RenameDestination();
  bool RenameOutput(int row, const QString& newName);
  void OnDoubleClick(const QModelIndex& index);
  void OnCellButton(int row, int code);

  QToolBar* m_toolBar = nullptr;
  QWidget* m_topBand = nullptr;
  QWidget* m_bottomBand = nullptr;
  CDestinationGroup* m_destination = nullptr;
  QCheckBox* m_deleteSources = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;
  CPauseButton* m_pause = nullptr;
  QPushButton* m_close = nullptr;
  QMenu* m_rowMenu = nullptr;
  QMenu* m_listMenu = nullptr;
  QList<QAction*> m_actions;
  bool m_columnsApplied = false;
  bool m_applyingColumns = false;
  bool m_shutDown = false;

  // The choices a batch runs with, taken when Start is pressed.
  ConvertChoices m_committed;
};
