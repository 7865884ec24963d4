// The convert page's commands: its menus, the file dialogs and what a row's links and keys do.
#include "ConvertPage.h"

#include "Player.h"
#include "TaskListCtrl.h"
#include "TaskPictures.h"
#include "app/AddressList.h"
#include "app/ConvertTaskModel.h"
#include "app/SourceFiles.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/FileExistsDlg.h"
#include "app/gui/MediaInfoDlg.h"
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
// Makes an action and ties its three parts together: the number in its data, by which
// CommandAction finds it, the function `run` for a trigger, and the function `enabled`, which is
// registered with Commands() and asked again at each update. No shortcut is set here;
// CreateCommands does that for the actions that have one.
QAction* CConvertPage::AddCommand(int command, const QString& text, const std::function<void()>& run,
                                  const std::function<bool()>& enabled)
{
  auto* action = new QAction(text, this);
  action->setData(command);
  action->setObjectName(QStringLiteral("command%1").arg(command));
  // Both functions are captured by copy, so they outlive this call. The page as context ends the
  // connection when the page goes, and the lambda drops the checked flag that triggered() carries.
  connect(action, &QAction::triggered, this, [run] { run(); });
  Commands().Register(action, [enabled](CommandState& state) { state.enabled = enabled(); });
  m_actions << action;
  return action;
}

// Needs m_list to exist, since some actions are added to it at the end, and has to run before
// CreateMenus, which looks the actions up by number. The functions given here read the model and
// the list when they are called, not now.
void CConvertPage::CreateCommands()
{
  auto any = [this] { return m_model->Count() > 0; };
  auto selected = [this] { return !m_list->SelectedRows().isEmpty(); };
  // With several rows selected the focused one decides alone whether playing and renaming are
  // offered; PlayDestination then leaves out selected rows that are not completed.
  auto focusedCompleted = [this, selected] { return selected() && RowCompleted(FocusedRow()); };
  QAction* addFiles = AddCommand(
      kCmdAddFiles, QStringLiteral("Add Files..."), [this] { AddFilesFromDialog(); }, [] { return true; });
  QAction* addFolder = AddCommand(
      kCmdAddFolder, QStringLiteral("Add Folder..."), [this] { AddFolderFromDialog(); }, [] { return true; });
  QAction* addUrl = AddCommand(
      kCmdAddUrl, QStringLiteral("Add URL..."), [this] { AddUrlFromDialog(); }, [] { return true; });
  // A Qt menu shows the text after the tab in its shortcut column. The key itself is bound further
  // down with setShortcut, so the two have to be changed together.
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
  // Hands over the number of every row and relies on PlayDestination to drop those without a
  // finished file. One completed row is enough to enable it.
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
        // The enabled test does not look at `reading`, so a trigger on a row that is still being
        // read ends here without opening anything.
        const ConvertRow* row = m_model->Row(FocusedRow());
        if (row && !row->reading && openMediaInfo)
          openMediaInfo(*row->task, this);
      },
      [this, selected] { return selected() && static_cast<bool>(openMediaInfo); });
  QAction* conversionSettings = AddCommand(
      kCmdConversionSettings, QStringLiteral("Conversion Settings..."),
      [this] {
        // A row that lacks its header or cookie values is sent to AskRequestHeadersAgain first;
        // its settings open only once it needs none and has been read.
        const ConvertRow* row = m_model->Row(FocusedRow());
        if (row && row->NeedsSecrets())
          AskRequestHeadersAgain(FocusedRow());
        else if (row && !row->reading && openConversionSettings)
          openConversionSettings(*row->task, this);
      },
      // The worker reads a row's edits while it runs: they change between batches only.
      [this, selected] { return selected() && !IsRunning() && static_cast<bool>(openConversionSettings); });

  // Kept in no variable because it gets no key; the row menu finds it by its number.
  AddCommand(
      kCmdConvertAnyway, QStringLiteral("Convert Anyway"), [this] { ConvertAnyway(); },
      [this, selected] {
        // Offered for a row that has finished, failed, and failed on its segments. The fields are
        // atomics because the worker writes them on its own thread, and `row` is null when no row
        // has the focus.
        const ConvertRow* row = m_model->Row(FocusedRow());
        return selected() && !IsRunning() && row && !row->reading && row->task->failedOnSegments.load() &&
               row->task->state.load() == kStateFinished && row->task->result.load() == kResultFailed;
      });

  // Keys of the page; the list's own keys act only while the list has the focus.
  selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  play->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  // With this context the keys work while the page or a widget inside it has the focus. addAction
  // is what ties an action to the page; being its child object alone gives a shortcut no widget to
  // act for.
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
  // These three belong to the list alone, so Delete and Ctrl+V pressed in a text field elsewhere
  // on the page keep their editing meaning.
  for (QAction* action : {remove, removeAll, paste}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(action);
  }
}

// Searches the numbers stored as data by AddCommand. A number that was never added gives null,
// which OnDoubleClick tests for.
QAction* CConvertPage::CommandAction(int command) const
{
  for (QAction* action : m_actions) {
    if (action->data().toInt() == command)
      return action;
  }
  return nullptr;
}

// Asks each registered `enabled` function again. The page calls it before a menu opens, before a
// double click triggers a command and when a run starts or ends, so that the states fit the
// selection and batch of that moment.
void CConvertPage::UpdateCommands()
{
  Commands().Update(m_actions);
}

// Both menus hold the same action objects, so one update of the commands serves both. In the
// tables 0 stands for a separator, which is free for that because no command has the number 0.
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
                             kCmdConvertAnyway,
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
  // The default policy delivers a right click as a context menu event. What the list leaves
  // unhandled passes up to contextMenuEvent of the page, which picks the menu.
  m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Makes the same choice for a row as OnDoubleClick, so the bold item tells what a double click
// would do; a change in one needs the same change in the other. A negative row means the click was
// beside the rows.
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
  // The font belongs to the action and stays from the last opening, so it is set on every item,
  // bold or not. After a completed row, Play Destination File is bold; opened next on an
  // unfinished row, it has to turn plain again while Conversion Settings turns bold.
  for (QAction* action : menu->actions()) {
    QFont font = action->font();
    font.setBold(action == bold);
    action->setFont(font);
  }
  menu->setDefaultAction(bold);
  menu->exec(globalPos);
}

// Handles only events over the list and passes the others to the base class. It settles the row
// and the position first, then the selection, then the commands' states, and opens the menu last.
void CConvertPage::contextMenuEvent(QContextMenuEvent* event)
{
  if (!m_list->isAncestorOf(childAt(event->pos())) && childAt(event->pos()) != m_list) {
    CFormatChoice::contextMenuEvent(event);
    return;
  }
  // indexAt and RowRect work in coordinates of the viewport, not of the page, so the position is
  // converted here and turned back into a global one for the menu.
  QPoint pos = m_list->viewport()->mapFromGlobal(event->globalPos());
  int row = -1;
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the keyboard: the centre of the focused row, else the list's corner.
    row = FocusedRow();
    const QRect rect = m_list->RowRect(row);
    // A focused row that is scrolled out of view still gets the row menu, only placed at the
    // corner; the list menu comes up when the row has no rectangle at all.
    pos = rect.isValid() && m_list->viewport()->rect().contains(rect.center()) ? rect.center() : QPoint(0, 0);
    if (!rect.isValid())
      row = -1;
  } else {
    const QModelIndex index = m_list->indexAt(pos);
    row = index.isValid() ? index.row() : -1;
    // A right click on an unselected row moves the selection there, so the menu acts on the row
    // under the pointer. Inside a selection of several rows nothing changes, and the menu acts on
    // all of them.
    if (row >= 0 && !m_list->selectionModel()->isRowSelected(row, {}))
      m_list->SelectRow(row);
  }
  // Has to follow the selection change above, because most of the enabled tests read the
  // selection.
  UpdateCommands();
  ShowListMenu(m_list->viewport()->mapToGlobal(pos), row);
}

// The current row counts only while it is selected. If row 5 is current but was deselected with
// Ctrl and a click, while rows 2 and 3 are selected, the result is row 2. Without a selection
// there may be no such row, so callers check what the model returns for it.
int CConvertPage::FocusedRow() const
{
  const QModelIndex current = m_list->currentIndex();
  if (current.isValid() && m_list->selectionModel()->isRowSelected(current.row(), {}))
    return current.row();
  return m_list->FirstSelectedRow();
}

// Reads the completed flag of the row's view, not the disk: the file may be gone by now, which is
// why playing and renaming also check that it exists. A row the model does not have counts as not
// completed.
bool CConvertPage::RowCompleted(int row) const
{
  const ConvertRow* entry = m_model->Row(row);
  return entry && entry->view.completed;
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
  // Stored only after the dialog was accepted, so cancelling keeps the filter of the last real
  // choice.
  m_settings.Convert().SetLastFileFilterIndex(dialog.FilterIndex());
  // The files were picked one by one, so no name filter and no subfolder scan go with them.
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
  // Here the filter and the subfolder choice matter, since a folder is handed over and its files
  // are still to be found. All three choices are then remembered for the next opening.
  AddPaths({dialog.ChosenFolder()}, dialog.Filter(), dialog.ScanSubfolders());
  m_settings.Convert().SetLastInputFolder(dialog.ChosenFolder());
  m_settings.Convert().SetLastFileFilter(dialog.Filter());
  m_settings.Convert().SetLastScanSubfolders(dialog.ScanSubfolders());
}

// Shared by the command, the paste and the drop; the latter two pass one address per line. Nothing
// is added unless the dialog is accepted.
void CConvertPage::AddUrlFromDialog(const QString& text)
{
  CAddUrlDlg dialog(this);
  if (!text.isEmpty())
    dialog.SetAddressText(text);
  // Addresses and headers live in the rows only: nothing of them is stored.
  if (dialog.exec() != QDialog::Accepted)
    return;
  AddAddresses(dialog.Addresses(), dialog.Headers(), dialog.RecordForMs(), dialog.Cookies());
}

void CConvertPage::AskRequestHeadersAgain(int row)
{
  ConvertRow* entry = m_model->Row(row);
  if (!entry)
    return;
  CAddUrlDlg dialog(this);
  dialog.setWindowTitle(QStringLiteral("Request Headers"));
  dialog.SetAddressText(entry->path);
  if (dialog.exec() != QDialog::Accepted || !m_model->Row(row) || m_model->Row(row)->id != entry->id)
    return;
  CConvertTask& task = *entry->task;
  // Both values are replaced as a whole, also by empty ones, rather than merged with what the task
  // had.
  task.requestHeaders = dialog.Headers();
  task.requestCookies = dialog.Cookies();
  if (!dialog.Addresses().isEmpty() && dialog.Addresses().front() != entry->path) {
    // Another address typed over it: the row takes it, as an added one would.
    entry->path = dialog.Addresses().front();
    task.inputPath = entry->path;
  }
  entry->missingHeaders.clear();
  entry->missingCookies = false;
  // Puts the row back to where a new one stands before it is read again. A row that had failed
  // would otherwise keep its old result, and Convert Anyway could stay on offer for it.
  task.state = kStateIdle;
  task.result = kResultNone;
  entry->view.image = 0;
  RereadRow(row);
}

// Picks the addresses out of the clipboard's text and leaves the rest. They are only put into the
// dialog, so the user can still correct them or add headers before any row is made.
void CConvertPage::PasteAddresses()
{
  const QStringList addresses = FindWebAddresses(QGuiApplication::clipboard()->text());
  if (addresses.isEmpty()) {
    NoteNoAddress(QStringLiteral("pasted text"));
    return;
  }
  AddUrlFromDialog(addresses.join(QLatin1Char('\n')));
}

// Keeps the order of `rows` and drops those that are not completed or whose file has been moved or
// deleted since. Callers can therefore pass any rows.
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

// Needs no completed run, only a source that exists on disk. A web address is not an existing
// file, so the same test leaves it out.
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
  // During a batch the folder comes from the choices taken at Start, because those decide where
  // its output goes; otherwise from what the controls say now.
  const bool same = IsRunning() ? m_committed.sameAsInput : m_destination->SameAsInput();
  const QString folder = IsRunning() ? m_committed.destination : m_destination->Text().trimmed();
  OpenDestinationFolder(this, entry->task->OutputPath(), entry->path, same, folder);
}

// Only opens the name for editing in the list; the file itself is renamed by RenameOutput. The
// checks are repeated because the file may have disappeared since the command was enabled.
void CConvertPage::RenameDestination()
{
  const int row = FocusedRow();
  const ConvertRow* entry = m_model->Row(row);
  if (entry && entry->view.completed && QFileInfo::exists(entry->task->OutputPath()))
    m_list->EditOutputName(row);
}

// Renames the file within its folder and returns true only when both the disk and the task have
// the new name. With /videos/a.mp4 and the name b.mp4 the result is /videos/b.mp4. A slash, "."
// and ".." are refused because they would lead out of the folder or name a folder.
bool CConvertPage::RenameOutput(int row, const QString& newName)
{
  ConvertRow* entry = m_model->Row(row);
  if (!entry || newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
      newName == QLatin1String(".."))
    return false;
  const QString oldPath = entry->task->OutputPath();
  const QFileInfo old(oldPath);
  // Only the identical name is turned away; one that differs in case alone goes on to the rename.
  if (newName.compare(old.fileName(), Qt::CaseInsensitive) == 0 && newName == old.fileName())
    return false;
  const QString newPath = old.dir().filePath(newName);
  if (RenameFile(oldPath, newPath) != 0)
    return false;
  // Comes after the rename on disk has succeeded, so a failed one leaves the task pointing at the
  // file that is still there.
  entry->task->SetOutputPath(newPath);
  return true;
}

void CConvertPage::OnDoubleClick(const QModelIndex& index)
{
  if (!index.isValid())
    return;
  // Brings the enabled state up to date before it is tested. The index only chooses the command;
  // the command itself then works on the selection and the focused row.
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

// Works on the row it is given, whatever is selected, so a link in an unselected row touches that
// row only. It bypasses the actions and their enabled states, which is why the conditions are
// tested here again.
void CConvertPage::RowCommand(int command, int row)
{
  const ConvertRow* entry = m_model->Row(row);
  if (!entry)
    return;
  switch (command) {
    case kCmdRemove:
      // May end the life of the row that `entry` points to, so nothing after this call may use it.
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
