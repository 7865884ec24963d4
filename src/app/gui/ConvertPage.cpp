#include "ConvertPage.h"

#include "Player.h"
#include "TaskListCtrl.h"
#include "TaskPictures.h"
#include "app/AddressList.h"
#include "app/AppSettings.h"
#include "app/ConvertTaskModel.h"
#include "app/SourceFiles.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/FileExistsDlg.h"
#include "app/gui/MediaInfoDlg.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "engine/ConvertTask.h"
#include "engine/WebAddress.h"
#include "services/ShellFileOps.h"
#include "services/gui/FileSelectDlg.h"
#include "services/gui/FolderSelectDlg.h"
#include "services/gui/ShellCommands.h"
#include "services/gui/UserMessage.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kTopBandHeight = 51;
constexpr int kBottomBandHeight = 48;
constexpr QColor kTopBand(240, 240, 240);
constexpr QColor kTopLine(224, 224, 224);
constexpr QColor kBottomBand(232, 232, 232);
constexpr QColor kBottomLine(216, 216, 216);
constexpr QColor kMiddle(240, 240, 240);

const char* const kToolBarStyle = R"(
QToolBar { background: transparent; border: none; spacing: 2px; }
QToolButton { padding: 4px 8px; border: 1px solid transparent; border-radius: 3px; }
QToolButton:hover { background: #e2e8f0; border-color: #c8d2de; }
QToolButton:pressed { background: #d0dae6; }
QToolButton:disabled { color: #a0a0a0; }
)";

QIcon ToolIcon(QPixmap (*draw)(qreal))
{
  QIcon icon;
  icon.addPixmap(draw(1.0));
  icon.addPixmap(draw(2.0));
  return icon;
}

}  // namespace

CConvertPage::CConvertPage(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent)
    : CFormatChoice(settings, catalog, parent)
{
  setObjectName(QStringLiteral("convertPage"));
  setAccessibleName(QStringLiteral("Convert M3U8 to MP4"));
  CreateCommands();
  CreateControls();
  CreateMenus();

  const CConvertSettings& page = m_settings.Convert();
  InitFormatChoice(page.MediaFormatId(), page.MediaFormatPresetName());
  m_destination->SetSameAsInput(page.SameAsInput());
  m_deleteSources->setChecked(page.DeleteSourceFiles());
  m_model->renameOutput = [this](int row, const QString& name) { return RenameOutput(row, name); };
  openFormatSettings = [](CMediaFormatCatalog& catalog, QString& formatKey, QString& presetName, QWidget* parent) {
    CFormatSettingsDlg dialog(catalog, formatKey, presetName, parent);
    if (dialog.exec() != QDialog::Accepted)
      return false;
    formatKey = dialog.FormatKey();
    presetName = dialog.PresetName();
    if (dialog.CatalogChanged())
      catalog.Save();
    return true;
  };
  openMediaInfo = [](CConvertTask& task, QWidget* parent) {
    CMediaInfoDlg dialog(task, parent);
    dialog.exec();
  };
  openConversionSettings = [this](CConvertTask& task, QWidget* parent) {
    CConvertSettingsDlg dialog(task, parent);
    dialog.exec();
    const int row = m_model->RowOfTask(&task);
    m_model->RefreshRow(row);
  };
  SetRunEnvironment(MakePageRunEnvironment(this, m_catalog, m_settings));

  connect(this, &CTaskListPage::rowsChanged, this, &CConvertPage::UpdateCommands);
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CConvertPage::UpdateCommands);
  connect(m_list, &QAbstractItemView::doubleClicked, this, &CConvertPage::OnDoubleClick);
  connect(m_list, &CCXListCtrl::cellButtonClicked, this, &CConvertPage::OnCellButton);
  connect(m_list, &CTaskListCtrl::emptyAreaDoubleClicked, this, [this] { CommandAction(kCmdAddFiles)->trigger(); });
  connect(m_list, &CTaskListCtrl::outputNameClicked, this, [this](int row) {
    if (RowCompleted(row) && QFileInfo::exists(m_model->Row(row)->task->OutputPath()))
      m_list->EditOutputName(row);
  });
  connect(this, &CTaskListPage::runningChanged, this, [this](bool running) { EnterRunningState(running); });
  EnterRunningState(false);
}

CConvertPage::~CConvertPage()
{
  Shutdown();
}

void CConvertPage::Shutdown()
{
  if (m_shutDown)
    return;
  m_shutDown = true;
  StopEverything();
  CommitControls();
  CConvertSettings& page = m_settings.Convert();
  page.SetSameAsInput(m_committed.sameAsInput);
  page.SetDeleteSourceFiles(m_committed.deleteSources);
  if (!m_committed.formatKey.isEmpty()) {
    page.SetMediaFormatId(m_committed.formatKey);
    page.SetMediaFormatPresetName(m_committed.presetName);
  }
}

QAction* CConvertPage::AddCommand(int command, const QString& text, const std::function<void()>& run,
                                  const std::function<bool()>& enabled)
{
  auto* action = new QAction(text, this);
  action->setData(command);
  action->setObjectName(QStringLiteral("command%1").arg(command));
  connect(action, &QAction::triggered, this, [run] { run(); });
  Commands().Register(action, [enabled](CommandState& state) { state.enabled = enabled(); });
  m_actions << action;
  return action;
}

void CConvertPage::CreateCommands()
{
  auto any = [this] { return m_model->Count() > 0; };
  auto selected = [this] { return !m_list->SelectedRows().isEmpty(); };
  auto focusedCompleted = [this, selected] { return selected() && RowCompleted(FocusedRow()); };
  QAction* addFiles = AddCommand(
      kCmdAddFiles, QStringLiteral("Add Files..."), [this] { AddFilesFromDialog(); }, [] { return true; });
  QAction* addFolder = AddCommand(
      kCmdAddFolder, QStringLiteral("Add Folder..."), [this] { AddFolderFromDialog(); }, [] { return true; });
  QAction* addUrl = AddCommand(
      kCmdAddUrl, QStringLiteral("Add URL..."), [this] { AddUrlFromDialog(); }, [] { return true; });
  QAction* paste = AddCommand(
      kCmdPasteAddresses, QStringLiteral("Paste Addresses\tCtrl+V"), [this] { PasteAddresses(); }, [] { return true; });
  QAction* remove = AddCommand(
      kCmdRemove, QStringLiteral("Remove\tDel"), [this] { RemoveSelected(); }, selected);
  QAction* removeAll = AddCommand(
      kCmdRemoveAll, QStringLiteral("Remove All\tCtrl+Del"), [this] { RemoveAll(); }, any);
  QAction* selectAll = AddCommand(
      kCmdSelectAll, QStringLiteral("Select All\tCtrl+A"), [this] { m_list->SelectAllRows(); }, any);
  QAction* play = AddCommand(
      kCmdPlayDestination, QStringLiteral("Play Destination File"), [this] { PlayDestination(m_list->SelectedRows()); },
      focusedCompleted);
  QAction* openDestination = AddCommand(
      kCmdOpenDestinationFolder, QStringLiteral("Open Destination Folder"),
      [this] { OpenDestinationFolderOf(FocusedRow()); }, selected);
  QAction* rename = AddCommand(
      kCmdRenameDestination, QStringLiteral("Rename Destination File"), [this] { RenameDestination(); },
      focusedCompleted);
  QAction* playAll = AddCommand(
      kCmdPlayAllDestination, QStringLiteral("Play All Destination Files"),
      [this] {
        QList<int> rows;
        for (int i = 0; i < m_model->Count(); ++i)
          rows << i;
        PlayDestination(rows);
      },
      [this] {
        for (int i = 0; i < m_model->Count(); ++i) {
          if (RowCompleted(i))
            return true;
        }
        return false;
      });
  QAction* playSource = AddCommand(
      kCmdPlaySource, QStringLiteral("Play Source File"), [this] { PlaySources(m_list->SelectedRows()); }, selected);
  QAction* openSource = AddCommand(
      kCmdOpenSourceFolder, QStringLiteral("Open Source Folder"), [this] { OpenSourceFolderOf(FocusedRow()); },
      selected);
  QAction* mediaInfo = AddCommand(
      kCmdMediaInfo, QStringLiteral("Media Info..."),
      [this] {
        const ConvertRow* row = m_model->Row(FocusedRow());
        if (row && !row->reading && openMediaInfo)
          openMediaInfo(*row->task, this);
      },
      [this, selected] { return selected() && static_cast<bool>(openMediaInfo); });
  QAction* conversionSettings = AddCommand(
      kCmdConversionSettings, QStringLiteral("Conversion Settings..."),
      [this] {
        const ConvertRow* row = m_model->Row(FocusedRow());
        if (row && !row->reading && openConversionSettings)
          openConversionSettings(*row->task, this);
      },
      // The worker reads a row's edits while it runs: they change between batches only.
      [this, selected] { return selected() && !IsRunning() && static_cast<bool>(openConversionSettings); });

  // Keys of the page; the list's own keys act only while the list has the focus.
  selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  play->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  for (QAction* action : {selectAll, play, rename}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  // The other commands answer anywhere in the window while the page shows.
  const std::pair<QAction*, QKeySequence> windowKeys[] = {
      {addFiles, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {addFolder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {addUrl, QKeySequence(Qt::CTRL | Qt::Key_U)},
      {openDestination, QKeySequence(Qt::CTRL | Qt::Key_D)},
      {playAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
      {playSource, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)},
      {openSource, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
      {mediaInfo, QKeySequence(Qt::CTRL | Qt::Key_I)},
      {conversionSettings, QKeySequence(Qt::CTRL | Qt::Key_E)},
  };
  for (const auto& [action, key] : windowKeys) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  removeAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  paste->setShortcut(QKeySequence::Paste);
  for (QAction* action : {remove, removeAll, paste}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(action);
  }
}

QAction* CConvertPage::CommandAction(int command) const
{
  for (QAction* action : m_actions) {
    if (action->data().toInt() == command)
      return action;
  }
  return nullptr;
}

void CConvertPage::UpdateCommands()
{
  Commands().Update(m_actions);
}

void CConvertPage::CreateControls()
{
  // Top band with the toolbar.
  m_topBand = new QWidget(this);
  m_topBand->setObjectName(QStringLiteral("topBand"));
  m_topBand->setFixedHeight(kTopBandHeight);
  m_toolBar = new QToolBar(m_topBand);
  m_toolBar->setObjectName(QStringLiteral("convertToolBar"));
  m_toolBar->setAccessibleName(QStringLiteral("Toolbar"));
  m_toolBar->setIconSize(QSize(24, 24));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_toolBar->setStyleSheet(QString::fromLatin1(kToolBarStyle));
  struct Tool {
    int command;
    const char* text;
    const char* tip;
    QPixmap (*picture)(qreal);
  };
  const Tool tools[] = {
      {kCmdAddFiles, "Add M3U8 Files", "Add M3U8 files (.m3u8) (Ctrl+O)", TaskPictures::AddFiles},
      {kCmdAddFolder, "Add Folder", "Add M3U8 files (.m3u8) in a folder (Ctrl+Shift+O)", TaskPictures::AddFolder},
      {kCmdAddUrl, "Add URL", "Add HLS playlists by their web address (Ctrl+U)", TaskPictures::AddFiles},
      {kCmdRemove, "Remove", "Remove selected items (Delete)", TaskPictures::Remove},
      {kCmdRemoveAll, "Remove All", "Remove all items (Ctrl+Delete)", TaskPictures::RemoveAll},
  };
  for (const Tool& tool : tools) {
    // Toolbar buttons have their own texts; they run the same command.
    QAction* command = CommandAction(tool.command);
    auto* button = new QAction(ToolIcon(tool.picture), QString::fromLatin1(tool.text), this);
    button->setObjectName(QStringLiteral("tool%1").arg(tool.command));
    button->setToolTip(QString::fromLatin1(tool.tip));
    connect(button, &QAction::triggered, command, &QAction::trigger);
    Commands().Register(button, [command](CommandState& state) { state.enabled = command->isEnabled(); });
    m_toolBar->addAction(button);
    if (QWidget* widget = m_toolBar->widgetForAction(button)) {
      widget->setObjectName(QStringLiteral("toolButton%1").arg(tool.command));
      widget->setAccessibleName(QString::fromLatin1(tool.text));
      widget->setFocusPolicy(Qt::TabFocus);
    }
    m_actions << button;
  }
  // Never narrower than its buttons, so no command hides behind an overflow arrow.
  m_toolBar->setMinimumWidth(m_toolBar->sizeHint().width());
  auto* topLayout = new QHBoxLayout(m_topBand);
  topLayout->setContentsMargins(8, 6, 8, 7);
  topLayout->addWidget(m_toolBar);
  topLayout->addStretch(1);

  // Format row.
  auto* formatRow = new QHBoxLayout;
  formatRow->setContentsMargins(12, 10, 12, 6);
  formatRow->setSpacing(6);
  formatRow->addWidget(FormatLabel());
  formatRow->addWidget(FormatCombo(), 3);
  formatRow->addWidget(PresetCombo(), 2);
  formatRow->addWidget(AdvancedButton());

  m_destination = new CDestinationGroup(m_settings, false, this);
  m_destination->setObjectName(QStringLiteral("destinationGroup"));
  auto* destinationRow = new QHBoxLayout;
  destinationRow->setContentsMargins(12, 0, 12, 0);
  destinationRow->addWidget(m_destination);
  // The labels of both rows share one width, so the fields line up.
  if (auto* label = m_destination->findChild<QLabel*>(QStringLiteral("destinationLabel"))) {
    const int width = std::max(FormatLabel()->sizeHint().width(), label->sizeHint().width());
    label->setFixedWidth(width);
    FormatLabel()->setFixedWidth(width);
  }

  // Bottom band.
  m_bottomBand = new QWidget(this);
  m_bottomBand->setObjectName(QStringLiteral("bottomBand"));
  m_bottomBand->setFixedHeight(kBottomBandHeight);
  m_deleteSources =
      new QCheckBox(QStringLiteral("Delete source M3U8 files to Recycle Bin if converted successfully"), m_bottomBand);
  m_deleteSources->setObjectName(QStringLiteral("deleteSourceFiles"));
  m_deleteSources->setAccessibleName(m_deleteSources->text());
  AddTool(m_deleteSources, QStringLiteral("After a playlist has been converted and its output checked, the playlist\n"
                                          "and the segment files it names are moved to the trash"));
  m_start = new QPushButton(QStringLiteral("Start"), m_bottomBand);
  m_start->setObjectName(QStringLiteral("startButton"));
  m_start->setAccessibleName(QStringLiteral("Start"));
  m_start->setFont(CUiResources::Instance().BoldFont());
  m_start->setDefault(true);
  m_start->setMinimumSize(96, 30);
  AddTool(m_start, QStringLiteral("Start converting"));
  m_stop = new QPushButton(QStringLiteral("Stop"), m_bottomBand);
  m_stop->setObjectName(QStringLiteral("stopButton"));
  m_stop->setAccessibleName(QStringLiteral("Stop"));
  m_stop->setFont(CUiResources::Instance().BoldFont());
  m_stop->setMinimumSize(96, 30);
  AddTool(m_stop, QStringLiteral("Stop converting"));
  m_close = new QPushButton(QStringLiteral("Close"), m_bottomBand);
  m_close->setObjectName(QStringLiteral("closeButton"));
  m_close->setAccessibleName(QStringLiteral("Close"));
  m_close->setMinimumSize(80, 30);
  AddTool(m_close, QStringLiteral("Stop converting and exit the program"));
  auto* bottomLayout = new QHBoxLayout(m_bottomBand);
  bottomLayout->setContentsMargins(12, 8, 12, 8);
  bottomLayout->setSpacing(8);
  bottomLayout->addWidget(m_deleteSources);
  bottomLayout->addStretch(1);
  bottomLayout->addWidget(m_start);
  bottomLayout->addWidget(m_stop);
  bottomLayout->addWidget(m_close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_topBand);
  layout->addWidget(m_notice);
  layout->addWidget(m_list, 1);
  layout->addLayout(formatRow);
  layout->addLayout(destinationRow);
  layout->addSpacing(10);
  layout->addWidget(m_bottomBand);

  connect(m_start, &QPushButton::clicked, this, [this] { Start(); });
  connect(m_stop, &QPushButton::clicked, this, &CConvertPage::Stop);
  connect(m_close, &QPushButton::clicked, this, &CConvertPage::reject);
}

void CConvertPage::CreateMenus()
{
  m_rowMenu = new QMenu(this);
  m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
  const int rowCommands[] = {kCmdPlayDestination,
                             kCmdOpenDestinationFolder,
                             kCmdRenameDestination,
                             0,
                             kCmdPlaySource,
                             kCmdOpenSourceFolder,
                             0,
                             kCmdMediaInfo,
                             kCmdConversionSettings,
                             0,
                             kCmdAddFiles,
                             kCmdAddFolder,
                             kCmdAddUrl,
                             0,
                             kCmdRemove,
                             kCmdRemoveAll,
                             kCmdSelectAll,
                             0,
                             kCmdPlayAllDestination};
  for (int command : rowCommands) {
    if (command == 0)
      m_rowMenu->addSeparator();
    else
      m_rowMenu->addAction(CommandAction(command));
  }
  m_listMenu = new QMenu(this);
  m_listMenu->setObjectName(QStringLiteral("listMenu"));
  const int listCommands[] = {kCmdAddFiles,  kCmdAddFolder, kCmdAddUrl, 0,
                              kCmdRemoveAll, kCmdSelectAll, 0,          kCmdPlayAllDestination};
  for (int command : listCommands) {
    if (command == 0)
      m_listMenu->addSeparator();
    else
      m_listMenu->addAction(CommandAction(command));
  }
  PrepareMenu(m_rowMenu);
  PrepareMenu(m_listMenu);
  m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
}

QAction* CConvertPage::DefaultRowCommand(int row) const
{
  if (row < 0)
    return CommandAction(kCmdAddFiles);
  return CommandAction(RowCompleted(row) ? kCmdPlayDestination : kCmdConversionSettings);
}

void CConvertPage::ShowListMenu(const QPoint& globalPos, int row)
{
  QMenu* menu = row >= 0 ? m_rowMenu : m_listMenu;
  QAction* bold = DefaultRowCommand(row);
  for (QAction* action : menu->actions()) {
    QFont font = action->font();
    font.setBold(action == bold);
    action->setFont(font);
  }
  menu->setDefaultAction(bold);
  menu->exec(globalPos);
}

void CConvertPage::contextMenuEvent(QContextMenuEvent* event)
{
  if (!m_list->isAncestorOf(childAt(event->pos())) && childAt(event->pos()) != m_list) {
    CFormatChoice::contextMenuEvent(event);
    return;
  }
  QPoint pos = m_list->viewport()->mapFromGlobal(event->globalPos());
  int row = -1;
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the keyboard: the centre of the focused row, else the list's corner.
    row = FocusedRow();
    const QRect rect = m_list->RowRect(row);
    pos = rect.isValid() && m_list->viewport()->rect().contains(rect.center()) ? rect.center() : QPoint(0, 0);
    if (!rect.isValid())
      row = -1;
  } else {
    const QModelIndex index = m_list->indexAt(pos);
    row = index.isValid() ? index.row() : -1;
    if (row >= 0 && !m_list->selectionModel()->isRowSelected(row, {}))
      m_list->SelectRow(row);
  }
  UpdateCommands();
  ShowListMenu(m_list->viewport()->mapToGlobal(pos), row);
}

int CConvertPage::FocusedRow() const
{
  const QModelIndex current = m_list->currentIndex();
  if (current.isValid() && m_list->selectionModel()->isRowSelected(current.row(), {}))
    return current.row();
  return m_list->FirstSelectedRow();
}

bool CConvertPage::RowCompleted(int row) const
{
  const ConvertRow* entry = m_model->Row(row);
  return entry && entry->view.completed;
}

void CConvertPage::EnterRunningState(bool running)
{
  SetFormatControlsEnabled(!running);
  m_destination->SetRunning(running);
  m_deleteSources->setEnabled(!running);
  m_start->setVisible(!running);
  m_stop->setVisible(running);
  m_stop->setEnabled(true);
  m_start->setDefault(!running);
  m_stop->setDefault(running);
  if (isVisible())
    (running ? m_stop : m_start)->setFocus();
  UpdateCommands();
}

void CConvertPage::CommitControls()
{
  m_committed.sameAsInput = m_destination->SameAsInput();
  m_committed.deleteSources = m_deleteSources->isChecked();
  m_committed.destination = m_destination->Text().trimmed();
  m_committed.formatKey = ChosenFormatKey();
  m_committed.presetName = ChosenPresetName();
}

bool CConvertPage::Start()
{
  if (IsRunning())
    return false;
  CommitControls();
  // Start with nothing to run says what to do instead of doing nothing.
  if (m_model->Count() == 0) {
    ShowMessage(this, QStringLiteral("Please add M3U8 files."));
    return false;
  }
  if (!ChosenFormat()) {
    ShowMessage(this, QStringLiteral("Please choose an output format."));
    return false;
  }
  if (RefuseUnavailablePreset())
    return false;
  if (m_destination->CheckDestination(this) != 0)
    return false;
  m_start->setEnabled(false);
  EnterRunningState(true);
  const bool started = StartWorker(this) == 0;
  m_start->setEnabled(true);
  if (!started)
    EnterRunningState(false);
  else
    emit runningChanged(true);
  return started;
}

bool CConvertPage::RefuseUnavailablePreset()
{
  const QString missing = ChosenPresetUnavailable();
  if (missing.isEmpty())
    return false;
  ShowMessage(this, QStringLiteral("The preset \"%1\" cannot be used.\n%2\nPlease choose another preset or format.")
                        .arg(ChosenPresetName(), missing));
  return true;
}

void CConvertPage::Stop()
{
  if (!IsRunning())
    return;
  m_stop->setEnabled(false);
  m_stop->setText(QStringLiteral("Stopping"));
  StopWorker();
  m_stop->setText(QStringLiteral("Stop"));
  m_stop->setEnabled(true);
}

void CConvertPage::reject()
{
  // Close and Escape close the program's window, which asks first while the
  // batch runs and stops it when it closes.
  if (auto* top = qobject_cast<QDialog*>(window()); top && top != this) {
    top->reject();
    return;
  }
  StopWorker();
}

void CConvertPage::PrepareRowTask(CConvertTask& task)
{
  CConvertOptions& options = task.options;
  options.flags = m_committed.sameAsInput ? kOptionSameFolder : 0;
  options.formatKey = m_committed.formatKey;
  options.presetKey = m_committed.presetName;
  options.outputFolder = m_committed.destination;
  options.outputSubfolder.clear();
  options.streamCopy = m_settings.StreamCopy();
  // The output card shows the right kind of picture before the output exists.
  task.GetOutputKindFromFormat(m_catalog);
}

void CConvertPage::AfterTaskRun(CConvertTask& task)
{
  // The source goes only after a converted output is where it belongs.
  if (!m_committed.deleteSources || task.state.load() != kStateFinished || task.result.load() != kResultCompleted)
    return;
  const QFileInfo output(task.OutputPath());
  if (!output.isFile() || output.size() <= 0)
    return;
  QStringList files = CollectSourceFiles(task.inputPath);
  files.removeAll(output.canonicalFilePath());
  TrashFiles(files);
}

void CConvertPage::OnBatchEnded()
{
  if (!m_committed.sameAsInput && !m_committed.destination.isEmpty())
    m_destination->AddToRecent();
}

void CConvertPage::AddFilesFromDialog()
{
  CFileSelectDlg dialog(
      true, {}, {}, QStringLiteral("M3U8 Files (*.m3u8)|*.m3u8|HLS Files (*.hls)|*.hls|All Files (*.*)|*.*||"), this);
  dialog.SetTitle(QStringLiteral("Add M3U8 Files"));
  dialog.SetAllowMultiSelect(true);
  dialog.SetFilterIndex(m_settings.Convert().LastFileFilterIndex());
  if (!m_settings.Convert().LastInputFolder().isEmpty())
    dialog.SetInitialFolder(m_settings.Convert().LastInputFolder());
  if (dialog.DoModal() != QDialog::Accepted)
    return;
  m_settings.Convert().SetLastFileFilterIndex(dialog.FilterIndex());
  AddPaths(dialog.SelectedPaths(), QString(), false);
}

void CConvertPage::AddFolderFromDialog()
{
  CFolderSelectDlg dialog(this);
  dialog.SetTitle(QStringLiteral("Add Folder"));
  dialog.SetPrompt(QStringLiteral("Add M3U8 files (.m3u8) in the selected folder:"));
  dialog.SetFilterList(QStringLiteral("*.m3u8|*.hls|*.*"));
  dialog.SetInitialFolder(m_settings.Convert().LastInputFolder());
  dialog.SetFilter(m_settings.Convert().LastFileFilter());
  dialog.SetScanSubfolders(m_settings.Convert().LastScanSubfolders());
  if (dialog.DoModal() != QDialog::Accepted || dialog.ChosenFolder().isEmpty())
    return;
  AddPaths({dialog.ChosenFolder()}, dialog.Filter(), dialog.ScanSubfolders());
  m_settings.Convert().SetLastInputFolder(dialog.ChosenFolder());
  m_settings.Convert().SetLastFileFilter(dialog.Filter());
  m_settings.Convert().SetLastScanSubfolders(dialog.ScanSubfolders());
}

void CConvertPage::AddUrlFromDialog(const QString& text)
{
  CAddUrlDlg dialog(this);
  if (!text.isEmpty())
    dialog.SetAddressText(text);
  // Addresses and headers live in the rows only: nothing of them is stored.
  if (dialog.exec() != QDialog::Accepted)
    return;
  AddAddresses(dialog.Addresses(), dialog.Headers(), dialog.RecordForMs());
}

void CConvertPage::PasteAddresses()
{
  const QString text = QGuiApplication::clipboard()->text();
  const AddressLines lines = ReadAddressLines(text);
  if (lines.addresses.isEmpty())
    return;
  AddUrlFromDialog(lines.addresses.join(QLatin1Char('\n')));
}

void CConvertPage::PlayDestination(const QList<int>& rows)
{
  QStringList files;
  for (int row : rows) {
    const ConvertRow* entry = m_model->Row(row);
    if (entry && entry->view.completed && QFileInfo::exists(entry->task->OutputPath()))
      files << entry->task->OutputPath();
  }
  PlayFiles(files, this);
}

void CConvertPage::PlaySources(const QList<int>& rows)
{
  QStringList files;
  for (int row : rows) {
    const ConvertRow* entry = m_model->Row(row);
    if (entry && QFileInfo::exists(entry->path))
      files << entry->path;
  }
  PlayFiles(files, this);
}

void CConvertPage::OpenSourceFolderOf(int row)
{
  // An address has no folder to open.
  if (const ConvertRow* entry = m_model->Row(row); entry && !IsWebAddress(entry->path))
    OpenSourceFolder(this, entry->path);
}

void CConvertPage::OpenDestinationFolderOf(int row)
{
  const ConvertRow* entry = m_model->Row(row);
  if (!entry)
    return;
  const bool same = IsRunning() ? m_committed.sameAsInput : m_destination->SameAsInput();
  const QString folder = IsRunning() ? m_committed.destination : m_destination->Text().trimmed();
  OpenDestinationFolder(this, entry->task->OutputPath(), entry->path, same, folder);
}

void CConvertPage::RenameDestination()
{
  const int row = FocusedRow();
  const ConvertRow* entry = m_model->Row(row);
  if (entry && entry->view.completed && QFileInfo::exists(entry->task->OutputPath()))
    m_list->EditOutputName(row);
}

bool CConvertPage::RenameOutput(int row, const QString& newName)
{
  ConvertRow* entry = m_model->Row(row);
  if (!entry || newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
      newName == QLatin1String(".."))
    return false;
  const QString oldPath = entry->task->OutputPath();
  const QFileInfo old(oldPath);
  if (newName.compare(old.fileName(), Qt::CaseInsensitive) == 0 && newName == old.fileName())
    return false;
  const QString newPath = old.dir().filePath(newName);
  if (RenameFile(oldPath, newPath) != 0)
    return false;
  entry->task->SetOutputPath(newPath);
  return true;
}

void CConvertPage::OnDoubleClick(const QModelIndex& index)
{
  if (!index.isValid())
    return;
  UpdateCommands();
  QAction* action = CommandAction(RowCompleted(index.row()) ? kCmdPlayDestination : kCmdConversionSettings);
  if (action && action->isEnabled())
    action->trigger();
}

void CConvertPage::OnCellButton(int row, int code)
{
  switch (code) {
    case CTaskListCtrl::kRemove:
      RowCommand(kCmdRemove, row);
      break;
    case CTaskListCtrl::kInputPlay:
      RowCommand(kCmdPlaySource, row);
      break;
    case CTaskListCtrl::kInputFolder:
      RowCommand(kCmdOpenSourceFolder, row);
      break;
    case CTaskListCtrl::kOutputPlay:
      RowCommand(kCmdPlayDestination, row);
      break;
    case CTaskListCtrl::kOutputFolder:
      RowCommand(kCmdOpenDestinationFolder, row);
      break;
    default:
      break;
  }
}

void CConvertPage::RowCommand(int command, int row)
{
  const ConvertRow* entry = m_model->Row(row);
  if (!entry)
    return;
  switch (command) {
    case kCmdRemove:
      RemoveTaskAt(row);
      break;
    case kCmdPlayDestination:
      if (entry->view.completed && QFileInfo::exists(entry->task->OutputPath()))
        PlayFiles({entry->task->OutputPath()}, this);
      break;
    case kCmdPlaySource:
      if (QFileInfo::exists(entry->path))
        PlayFiles({entry->path}, this);
      break;
    case kCmdOpenSourceFolder:
      OpenSourceFolderOf(row);
      break;
    case kCmdOpenDestinationFolder:
      OpenDestinationFolderOf(row);
      break;
    default:
      break;
  }
}

void CConvertPage::ApplyColumnWidths()
{
  CConvertSettings& page = m_settings.Convert();
  QHeaderView* header = m_list->Header();
  const int statusWidth = page.ColumnWidth(4) > 0 ? page.ColumnWidth(4) : 160;
  int input = page.ColumnWidth(2);
  int output = page.ColumnWidth(3);
  if (input == -1 || output == -1) {
    const int scrollBar = m_list->verticalScrollBar()->sizeHint().width();
    input = output = SharedColumnWidth(m_list->width(), CTaskListCtrl::kIconColumnWidth, statusWidth, scrollBar);
  }
  header->resizeSection(CConvertTaskModel::kColumnInput, std::max(input, 40));
  header->resizeSection(CConvertTaskModel::kColumnOutput, std::max(output, 40));
  header->resizeSection(CConvertTaskModel::kColumnStatus, statusWidth);
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    // The status column stretches with the window; only the user's widths are kept.
    if (column == CConvertTaskModel::kColumnInput || column == CConvertTaskModel::kColumnOutput)
      m_settings.Convert().SetColumnWidth(column + 1, width);
  });
}

void CConvertPage::showEvent(QShowEvent* event)
{
  CFormatChoice::showEvent(event);
  if (!m_columnsApplied) {
    m_columnsApplied = true;
    ApplyColumnWidths();
  }
  UpdateCommands();
}

void CConvertPage::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), kMiddle);
  const QRect top = m_topBand->geometry();
  painter.fillRect(top, kTopBand);
  painter.setPen(kTopLine);
  painter.drawLine(top.bottomLeft(), top.bottomRight());
  const QRect bottom = m_bottomBand->geometry();
  painter.fillRect(bottom, kBottomBand);
  painter.setPen(kBottomLine);
  painter.drawLine(bottom.topLeft(), bottom.topRight());
}
