/*
 * Puts together the convert page: a toolbar, the task list, the format and destination rows and a
 * bottom band with the run buttons. Commands are created first, then the controls that trigger
 * them, and only then are the stored settings put into the controls. While the page lives, signals
 * from the list, the batch and the base page keep buttons and commands up to date. Shutdown goes
 * the other way: it stops the work, commits the controls and writes their values back to the
 * settings. Column widths are handled apart, from the first show on, because they depend on the
 * real width of the list.
 */
#include "ConvertPage.h"

#include "PageLook.h"
#include "Player.h"
#include "TaskListCtrl.h"
#include "TaskPictures.h"
#include "app/AddressList.h"
#include "app/ConvertTaskModel.h"
#include "app/MainWindowLayout.h"
#include "app/SourceFiles.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/FileExistsDlg.h"
#include "app/gui/MediaInfoDlg.h"
#include "app/gui/PauseButton.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "desktop/FileSelectDlg.h"
#include "desktop/FolderSelectDlg.h"
#include "desktop/ShellCommands.h"
#include "desktop/UserMessage.h"
#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"
#include "services/ShellFileOps.h"
#include "settings/AppSettings.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/DialogButtons.h"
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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

using PageLook::kBottomBand;
using PageLook::kBottomLine;
using PageLook::kTopLine;
constexpr QColor kTopBand = PageLook::kBand;
constexpr QColor kMiddle = PageLook::kBand;

}  // namespace

CConvertPage::CConvertPage(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent)
    : CFormatChoice(settings, catalog, parent)
{
  setObjectName(QStringLiteral("convertPage"));
  setAccessibleName(QStringLiteral("Convert M3U8 to MP4"));
  // CreateControls looks up each toolbar command with CommandAction, so the commands have to exist
  // before it runs.
  CreateCommands();
  CreateControls();
  CreateMenus();

  // Comes after CreateControls, which makes the m_destination and m_deleteSources set here.
  const CConvertSettings& page = m_settings.Convert();
  InitFormatChoice(page.MediaFormatId(), page.MediaFormatPresetName());
  m_destination->SetSameAsInput(page.SameAsInput());
  m_deleteSources->setChecked(page.DeleteSourceFiles());
  // A name typed into the list reaches the page through this hook, so RenameOutput decides whether
  // the rename succeeds and the model gets its answer.
  m_model->renameOutput = [this](int row, const QString& name) { return RenameOutput(row, name); };
  // The caller's format key and preset are references and change only when the dialog is accepted;
  // on cancel they keep their values and false is returned. The catalog is saved only if the
  // dialog reports a change to it.
  openFormatSettings = [](CMediaFormatCatalog& formats, QString& formatKey, QString& presetName, QWidget* owner) {
    CFormatSettingsDlg dialog(formats, formatKey, presetName, owner);
    if (dialog.exec() != QDialog::Accepted)
      return false;
    formatKey = dialog.FormatKey();
    presetName = dialog.PresetName();
    if (dialog.CatalogChanged())
      formats.Save();
    return true;
  };
  openMediaInfo = [](CConvertTask& task, QWidget* owner) {
    CMediaInfoDlg dialog(task, owner);
    dialog.exec();
  };
  openConversionSettings = [this](CConvertTask& task, QWidget* owner) {
    CConvertSettingsDlg dialog(task, owner);
    dialog.exec();
    // The row is looked up by its task once the dialog has closed, as exec() runs an event loop in
    // which the list can change. The dialog's result is not asked for, so the row is refreshed
    // either way. For a web input, a cleared kProbedInput flag means reading it again; with the
    // flag still set, showing the values already read is enough. Other inputs need only the
    // refresh.
    const int row = m_model->RowOfTask(&task);
    m_model->RefreshRow(row);
    // Another variant or audio of an address: the row shows its resolution and bit rate at once.
    if (task.IsWebInput() && !(task.probeFlags.load() & kProbedInput))
      RereadRow(row);
    else if (task.IsWebInput())
      m_model->ShowInput(row);
  };
  Batch().SetRunEnvironment(MakePageRunEnvironment(this, m_catalog, m_settings));

  connect(this, &CTaskListPage::rowsChanged, this, &CConvertPage::UpdateCommands);
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CConvertPage::UpdateCommands);
  connect(m_list, &QAbstractItemView::doubleClicked, this, &CConvertPage::OnDoubleClick);
  connect(m_list, &CCXListCtrl::cellButtonClicked, this, &CConvertPage::OnCellButton);
  // Triggers the action rather than calling its handler, so a double-click does nothing while the
  // command is disabled.
  connect(m_list, &CTaskListCtrl::emptyAreaDoubleClicked, this, [this] { CommandAction(kCmdAddFiles)->trigger(); });
  // A click on the output name starts a rename only for a completed row whose file is still on
  // disk; the file may have been moved or deleted since the run ended.
  connect(m_list, &CTaskListCtrl::outputNameClicked, this, [this](int row) {
    if (RowCompleted(row) && QFileInfo::exists(m_model->Row(row)->task->OutputPath()))
      m_list->EditOutputName(row);
  });
  connect(this, &CTaskListPage::runningChanged, this, [this](bool running) { EnterRunningState(running); });
  // The connection above acts only when the signal comes, so this call sets the idle look for the
  // start.
  EnterRunningState(false);

  // Tab follows the layout, top to bottom.
  QList<QWidget*> chain;
  for (QAction* action : m_toolBar->actions())
    chain << m_toolBar->widgetForAction(action);
  chain << NoticeTabStops() << m_list << FormatCombo() << PresetCombo() << AdvancedButton() << m_destination->TabStops()
        << m_deleteSources << m_start << m_stop << m_pause << m_close;
  SetTabChain(chain);
}

CConvertPage::~CConvertPage()
{
  // Does nothing if Shutdown was already called; otherwise the work stops here, while the page's
  // members still exist.
  Shutdown();
}

int CConvertPage::RowCount() const
{
  return m_model->Count();
}

// The controls are read through CommitControls into m_committed, and the settings take their
// values from there. An empty format key leaves the stored format and preset untouched, so having
// no choice does not wipe the last one. The setters only change the settings object; no save is
// called here.
void CConvertPage::Shutdown()
{
  if (m_shutDown)
    return;
  // Set before the work is stopped, so that a second call arriving during StopEverything returns
  // at once.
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

void CConvertPage::CreateControls()
{
  // Top band with the toolbar.
  m_topBand = new QWidget(this);
  m_topBand->setObjectName(QStringLiteral("topBand"));
  m_toolBar = new QToolBar(m_topBand);
  m_toolBar->setObjectName(QStringLiteral("convertToolBar"));
  m_toolBar->setAccessibleName(QStringLiteral("Toolbar"));
  m_toolBar->setIconSize(QSize(24, 24));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_toolBar->setStyleSheet(CUiResources::ToolBarStyle());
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
  // Each button is an action of its own that forwards to the command: a click triggers the
  // command, and the registered function copies the command's enabled state back to the button.
  // The behaviour therefore stays in one place, while text and tip can differ from the menu's.
  for (const Tool& tool : tools) {
    // Toolbar buttons have their own texts; they run the same command.
    QAction* command = CommandAction(tool.command);
    auto* button = new QAction(PageLook::Icon(tool.picture), QString::fromLatin1(tool.text), this);
    button->setObjectName(QStringLiteral("tool%1").arg(tool.command));
    button->setToolTip(QString::fromLatin1(tool.tip));
    connect(button, &QAction::triggered, command, &QAction::trigger);
    Commands().Register(button, [command](CommandState& state) { state.enabled = command->isEnabled(); });
    m_toolBar->addAction(button);
    // The toolbar creates the widget in addAction, so it can be looked up only after that call.
    // Qt::TabFocus lets Tab reach the button, while a click leaves the focus where it was, for
    // example in the list.
    if (QWidget* widget = m_toolBar->widgetForAction(button)) {
      widget->setObjectName(QStringLiteral("toolButton%1").arg(tool.command));
      widget->setAccessibleName(QString::fromLatin1(tool.text));
      widget->setFocusPolicy(Qt::TabFocus);
    }
    m_actions << button;
  }
  // Never narrower than its buttons, so no command hides behind an overflow arrow.
  m_toolBar->setMinimumWidth(m_toolBar->sizeHint().width());
  PageLook::LayOutToolBand(m_topBand, m_toolBar);

  // Format row.
  auto* formatRow = new QHBoxLayout;
  formatRow->setContentsMargins(12, 10, 12, 6);
  formatRow->setSpacing(6);
  formatRow->addWidget(FormatLabel());
  // The stretch factors 3 and 2 share the free width: of 500 pixels for both boxes, the format
  // gets about 300 and the preset about 200, as far as their minimum sizes allow.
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
    // The wider label sets the width for both: hints of 60 and 85 pixels make each label 85 wide.
    // If no label of that name is found, both rows keep their natural widths.
    const int width = std::max(FormatLabel()->sizeHint().width(), label->sizeHint().width());
    label->setFixedWidth(width);
    FormatLabel()->setFixedWidth(width);
  }

  // Bottom band.
  m_bottomBand = new QWidget(this);
  m_bottomBand->setObjectName(QStringLiteral("bottomBand"));
  m_deleteSources =
      new QCheckBox(QStringLiteral("Delete source M3U8 files to Trash if converted successfully"), m_bottomBand);
  m_deleteSources->setObjectName(QStringLiteral("deleteSourceFiles"));
  m_deleteSources->setAccessibleName(m_deleteSources->text());
  AddTool(m_deleteSources, QStringLiteral("After a playlist has been converted and its output checked, the playlist\n"
                                          "and the segment files it names are moved to the trash"));
  m_start = new QPushButton(QStringLiteral("Start"), m_bottomBand);
  m_start->setObjectName(QStringLiteral("startButton"));
  m_start->setAccessibleName(QStringLiteral("Start"));
  m_start->setFont(CUiResources::Instance().BoldFont());
  m_start->setDefault(true);
  AddTool(m_start, QStringLiteral("Start converting"));
  m_stop = new QPushButton(QStringLiteral("Stop"), m_bottomBand);
  m_stop->setObjectName(QStringLiteral("stopButton"));
  m_stop->setAccessibleName(QStringLiteral("Stop"));
  m_stop->setFont(CUiResources::Instance().BoldFont());
  AddTool(m_stop, QStringLiteral("Stop converting"));
  m_pause = new CPauseButton(QStringLiteral("converting"), this);
  m_close = new QPushButton(QStringLiteral("Close"), m_bottomBand);
  m_close->setObjectName(QStringLiteral("closeButton"));
  m_close->setAccessibleName(QStringLiteral("Close"));
  AddTool(m_close, QStringLiteral("Stop converting and exit the program"));
  PageLook::LayOutButtonRow(m_bottomBand, m_deleteSources, {m_start, m_stop, m_pause}, m_close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_topBand);
  layout->addWidget(m_notice);
  // The list alone has a stretch factor, so extra window height goes to it and the other rows keep
  // their height.
  layout->addWidget(m_list, 1);
  layout->addLayout(formatRow);
  layout->addLayout(destinationRow);
  layout->addSpacing(10);
  layout->addWidget(m_bottomBand);

  // Start (Stop while running) stays the page's default, whatever the user tabbed past.
  KeepPageDefaultButton(this, [this] { return m_stop->isVisibleTo(this) ? m_stop : m_start; });
  connect(m_start, &QPushButton::clicked, this, [this] { Start(); });
  connect(m_stop, &QPushButton::clicked, this, &CConvertPage::Stop);
  connect(m_pause, &QPushButton::clicked, this, &CConvertPage::TogglePause);
  connect(&Batch(), &CConvertBatch::pausedChanged, m_pause, &CPauseButton::ShowPaused);
  connect(m_close, &QPushButton::clicked, this, &CConvertPage::reject);
}

// Computes the three widths from the settings and the list's present width, then sets them without
// storing anything. It can be called again after each change of the list's width: it starts from
// the stored widths every time, so a window made narrow and then wide again gets its columns back.
void CConvertPage::ApplyColumnWidths()
{
  CConvertSettings& page = m_settings.Convert();
  QHeaderView* header = m_list->Header();
  // resizeSection emits sectionResized at once, and the handler connected in showEvent would store
  // the fitted widths as if the user had chosen them. The flag holds that back, and the rollback
  // restores it on leaving the function.
  const QScopedValueRollback<bool> applying(m_applyingColumns, true);
  // A width of 0 or less counts as not set for the status column, which then gets 160 pixels.
  const int statusWidth = page.ColumnWidth(4) > 0 ? page.ColumnWidth(4) : 160;
  int input = page.ColumnWidth(2);
  int output = page.ColumnWidth(3);
  const int scrollBar = m_list->verticalScrollBar()->sizeHint().width();
  // -1 means no stored width. If one of the two is missing, both are worked out anew: a stored
  // input width of 300 beside an output of -1 is not used.
  if (input == -1 || output == -1)
    input = output = SharedColumnWidth(m_list->width(), CTaskListCtrl::kIconColumnWidth, statusWidth, scrollBar);
  // Widths kept from a larger window, screen or scale fit this one; the stored ones stay.
  const int available = m_list->width() - CTaskListCtrl::kIconColumnWidth - scrollBar - 2;
  // With a list 900 pixels wide, an icon column of 50 and a scroll bar of 16, 832 pixels are
  // available. Input and output enter the fit with at least 40 each, and 40 is also passed as its
  // lower limit.
  const std::vector<int> fitted =
      FitColumnWidths({std::max(input, 40), std::max(output, 40), statusWidth}, available, 40);
  header->resizeSection(CConvertTaskModel::kColumnInput, fitted[0]);
  header->resizeSection(CConvertTaskModel::kColumnOutput, fitted[1]);
  header->resizeSection(CConvertTaskModel::kColumnStatus, fitted[2]);
}

void CConvertPage::showEvent(QShowEvent* event)
{
  CFormatChoice::showEvent(event);
  // The widths wait for the first show, when the list has been laid out and its width means
  // something. The flag also keeps the connections below from being made again on each later show,
  // which would run their handlers several times per change.
  if (!m_columnsApplied) {
    m_columnsApplied = true;
    ApplyColumnWidths();
    // A narrower window keeps every column in view.
    PageLook::FollowListWidth(m_list, [this] { ApplyColumnWidths(); });
    // Connected only after the first ApplyColumnWidths. The settings number the columns one higher
    // than the view does, hence column + 1; ApplyColumnWidths reads the same entries back as 2 and
    // 3.
    connect(m_list->Header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
      // The status column stretches with the window; only the user's widths are kept.
      if (!m_applyingColumns &&
          (column == CConvertTaskModel::kColumnInput || column == CConvertTaskModel::kColumnOutput))
        m_settings.Convert().SetColumnWidth(column + 1, width);
    });
  }
  UpdateCommands();
}

// The page paints the backgrounds of both bands itself, from the geometry of the band widgets.
// Child widgets are painted after their parent, so a band that filled its own background would
// cover these colours and lines.
void CConvertPage::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), kMiddle);
  const QRect top = m_topBand->geometry();
  painter.fillRect(top, kTopBand);
  painter.setPen(kTopLine);
  // The line lies on the last pixel row inside the top band; the one below lies on the first row
  // of the bottom band. Both edges facing the middle are thus marked without taking space from the
  // layout.
  painter.drawLine(top.bottomLeft(), top.bottomRight());
  const QRect bottom = m_bottomBand->geometry();
  painter.fillRect(bottom, kBottomBand);
  painter.setPen(kBottomLine);
  painter.drawLine(bottom.topLeft(), bottom.topRight());
}
