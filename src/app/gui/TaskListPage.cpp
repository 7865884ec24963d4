/*
 * Feeds a task list with files, folders and web addresses, hands its rows to a batch, and keeps a
 * notice of what went wrong above the list. Each way in calls BeginAdd first, drops inputs already
 * listed or queued, then passes inputs and tasks to ReadNewRows. Folder scans and output reads run
 * on thread pools and post their results back through m_readGuard, so rows and notice fields
 * change on the page's own thread. Results carry row ids, since row numbers shift while work is
 * under way. StopEverything must run before the page's parts go.
 */
#include "TaskListPage.h"

#include "app/AddressList.h"
#include "app/PageTexts.h"

#include "TaskListCtrl.h"
#include "app/ConvertBatch.h"
#include "app/ConvertTaskModel.h"
#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"
#include "services/FolderScan.h"
#include "services/PlaylistFile.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRunnable>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used twice in UpdateNotice: as the limit passed to LeftOutLine and as the threshold for "Show
// all". With 3 entries left out the button stays hidden; a fourth brings it up.
constexpr int kNoticeNames = 3;

bool HasLocalFiles(const QMimeData* data)
{
  if (!data || !data->hasUrls())
    return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile())
      return true;
  }
  return false;
}

}  // namespace

CTaskListPage::CTaskListPage(CAppSettings& settings, const CMediaFormatCatalog& catalog, QWidget* parent)
    : CCXDialog(parent, Qt::Widget), m_settings(settings)
{
  // The viewport of the list receives drags itself, so the page's own drag handlers would not see
  // them. The event filter gives both places the same rules.
  setAcceptDrops(true);
  m_model = new CConvertTaskModel(this);
  m_list = new CTaskListCtrl(this);
  m_list->SetTaskModel(m_model);
  m_list->setAcceptDrops(true);
  m_list->viewport()->setAcceptDrops(true);
  m_list->viewport()->installEventFilter(this);
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &CTaskListPage::rowsChanged);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CTaskListPage::rowsChanged);
  connect(m_model, &QAbstractItemModel::modelReset, this, &CTaskListPage::rowsChanged);
  connect(m_model, &QAbstractItemModel::dataChanged, this, &CTaskListPage::rowsChanged);

  // The batch keeps a reference to the model, so the model is made first. At the end the order
  // holds too: the batch goes with the page's members, the model later, as a child of the QObject
  // base.
  m_batch = std::make_unique<CConvertBatch>(*m_model, settings, catalog);
  connect(m_batch.get(), &CConvertBatch::rowStarted, this,
          [this](int row) { m_list->scrollTo(m_model->index(row, 0)); });
  connect(m_batch.get(), &CConvertBatch::rowFinished, this, &CTaskListPage::OnRowFinished);
  connect(m_batch.get(), &CConvertBatch::runNotice, this, &CTaskListPage::OnRunNotice);
  // The derived page's OnBatchEnded runs before the signal, so listeners to runningChanged see
  // whatever it has settled.
  connect(m_batch.get(), &CConvertBatch::ended, this, [this] {
    OnBatchEnded();
    emit runningChanged(false);
  });

  // Probes and thumbnails are tool runs. A reader waits part of each for its
  // tool to start and answer: one more reader than cores keeps every core busy.
  m_readers.setMaxThreadCount(std::max(2, QThread::idealThreadCount() + 1));
  // One thread makes scans run one after another, so two quick calls of AddPaths give their rows
  // in the order of the calls.
  m_scanner.setMaxThreadCount(1);

  m_notice = new QWidget(this);
  m_notice->setObjectName(QStringLiteral("leftOutNotice"));
  m_notice->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one widget; a bare background and border rule would spread to the
  // label and buttons inside it.
  m_notice->setStyleSheet(QStringLiteral(
      "#leftOutNotice { background: rgb(255, 244, 214); border-bottom: 1px solid rgb(232, 208, 150); }"));
  auto* noticeLayout = new QHBoxLayout(m_notice);
  noticeLayout->setContentsMargins(10, 5, 6, 5);
  m_noticeText = new QLabel(m_notice);
  m_noticeText->setObjectName(QStringLiteral("leftOutText"));
  m_noticeText->setWordWrap(true);
  // File and folder names are shown as they are, never as markup.
  m_noticeText->setTextFormat(Qt::PlainText);
  m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The full list is one click away; the notice itself names a few.
  // A button drawn as a link: Tab reaches it, Space follows it.
  const auto linkButton = [this](const QString& name, const QString& text, const QString& accessible) {
    auto* button = new QToolButton(m_notice);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(accessible);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The border is there but transparent without focus, so that gaining focus only colors it and
    // the text does not move by a pixel.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid transparent; color: palette(link); "
                       "text-decoration: underline; padding: 0px 2px; background: transparent; }"
                       "QToolButton:focus { border-color: palette(highlight); }"));
    button->hide();
    return button;
  };
  m_showAll = linkButton(QStringLiteral("leftOutShowAll"), QStringLiteral("Show all"), QStringLiteral("Show all"));
  m_showAll->setToolTip(QStringLiteral("Everything this add left out"));
  connect(m_showAll, &QToolButton::clicked, this, [this] { ShowAllLeftOut(); });
  m_cancelReading =
      linkButton(QStringLiteral("cancelReading"), QStringLiteral("Cancel"), QStringLiteral("Cancel reading"));
  m_cancelReading->setToolTip(QStringLiteral("The rows not read yet leave the list"));
  connect(m_cancelReading, &QToolButton::clicked, this, [this] { CancelReading(); });
  auto* dismiss = m_noticeDismiss = new QToolButton(m_notice);
  dismiss->setObjectName(QStringLiteral("leftOutDismiss"));
  dismiss->setText(QStringLiteral("\u2715"));
  dismiss->setAutoRaise(true);
  dismiss->setToolTip(QStringLiteral("Dismiss"));
  dismiss->setAccessibleName(QStringLiteral("Dismiss"));
  noticeLayout->addWidget(m_noticeText, 1);
  noticeLayout->addWidget(m_showAll, 0, Qt::AlignTop);
  noticeLayout->addWidget(m_cancelReading, 0, Qt::AlignTop);
  noticeLayout->addWidget(dismiss, 0, Qt::AlignTop);
  // UpdateNotice builds the text anew from these fields, so hiding the widget alone would let the
  // old lines return with the next update. A reading line does not come from them and may keep the
  // notice up.
  connect(dismiss, &QToolButton::clicked, this, [this] {
    m_leftOut.clear();
    m_leftOutIds.clear();
    m_emptyFolderNotes.clear();
    m_runNotes.clear();
    m_alreadyListed = 0;
    m_noAddressNote.clear();
    UpdateNotice();
  });
  m_notice->hide();
}

CTaskListPage::~CTaskListPage()
{
  StopEverything();
}

// The flags are raised before the waits, so that running jobs can end early instead of being
// waited for in full. Both pools must be drained here because their jobs hold pointers to members
// such as m_readGuard and m_readStop. Results already posted but not delivered are dropped when
// m_readGuard is destroyed.
void CTaskListPage::StopEverything()
{
  m_readStop.store(2);
  m_scanCancel->store(true);
  m_batch->StopWorker();
  m_readers.waitForDone();
  m_scanner.waitForDone();
}

QList<QWidget*> CTaskListPage::NoticeTabStops() const
{
  return {m_showAll, m_cancelReading, m_noticeDismiss};
}

bool CTaskListPage::IsRunning() const
{
  return m_batch->HasWorker();
}

// Queued reads are counted apart because their rows are not in the model yet. BeginAdd relies on
// the sum: while it is above zero, another add joins the current notice.
int CTaskListPage::PendingWork() const
{
  return m_model->ReadingCount() + static_cast<int>(m_queuedReads.size()) + m_pendingScans + m_pendingPictures;
}

void CTaskListPage::AddFile(const QString& path)
{
  AddFiles({path});
}

void CTaskListPage::AddFiles(const QStringList& paths)
{
  BeginAdd();
  AppendFiles(paths);
}

// Clears what the last add reported, but only when nothing is pending. If a scan is still going, a
// second add keeps the earlier lines and adds to them. m_runNotes stays, since it tells of runs
// and not of adds.
void CTaskListPage::BeginAdd()
{
  if (PendingWork() > 0)
    return;
  m_leftOut.clear();
  m_leftOutIds.clear();
  m_emptyFolderNotes.clear();
  m_alreadyListed = 0;
  m_noAddressNote.clear();
  UpdateNotice();
}

// The queue counts as listed too. Otherwise a file added again while its first copy still waits
// for a slice would end up in the list twice.
QSet<QString> CTaskListPage::ListedKeys() const
{
  QSet<QString> keys;
  for (int i = 0; i < m_model->Count(); ++i)
    keys.insert(ListedInputKey(m_model->Row(i)->path));
  for (const QueuedRead& queued : m_queuedReads)
    keys.insert(ListedInputKey(queued.input));
  return keys;
}

void CTaskListPage::NoteAlreadyListed(int count)
{
  if (count <= 0)
    return;
  m_alreadyListed += count;
  UpdateNotice();
}

// BeginAdd comes first because it clears m_noAddressNote; called afterwards it would erase the
// message just set.
void CTaskListPage::NoteNoAddress(const QString& where)
{
  BeginAdd();
  m_noAddressNote = QStringLiteral("No http or https address was found in the %1.").arg(where);
  UpdateNotice();
}

// Expects BeginAdd to have been called already. Blank paths are dropped and the rest made
// absolute, so that a relative and a full path to one file compare alike. Tasks match the
// remaining paths by index: of 5 paths with 2 skipped, 3 tasks are made and the notice counts 2.
void CTaskListPage::AppendFiles(const QStringList& paths)
{
  QStringList absolute;
  for (const QString& path : paths) {
    if (!path.trimmed().isEmpty())
      absolute << QFileInfo(path).absoluteFilePath();
  }
  int skipped = 0;
  absolute = WithoutListed(absolute, ListedKeys(), skipped);
  NoteAlreadyListed(skipped);
  std::vector<std::shared_ptr<CConvertTask>> tasks;
  for (qsizetype i = 0; i < absolute.size(); ++i)
    tasks.push_back(std::make_shared<CConvertTask>());
  ReadNewRows(absolute, tasks, true);
}

// Entries that are not web addresses are dropped without being counted. Headers, cookies and the
// recording limit are set on each task before ReadNewRows, because the read already needs them.
// `taken` and `tasks` are filled together and match by index.
void CTaskListPage::AddAddresses(const QStringList& addresses, const RequestHeaders& headers, int64_t recordForMs,
                                 const WebCookies& cookies)
{
  BeginAdd();
  QStringList web;
  for (const QString& address : addresses) {
    if (IsWebAddress(address))
      web << address.trimmed();
  }
  int skipped = 0;
  web = WithoutListed(web, ListedKeys(), skipped);
  NoteAlreadyListed(skipped);
  std::vector<std::shared_ptr<CConvertTask>> tasks;
  QStringList taken;
  for (const QString& address : web) {
    auto task = std::make_shared<CConvertTask>();
    task->requestHeaders = headers;
    task->requestCookies = cookies;
    task->recordForMs = recordForMs;
    tasks.push_back(task);
    taken << address.trimmed();
  }
  ReadNewRows(taken, tasks, false);
}

// m_leftOut and m_leftOutIds are parallel lists, so both insert at the same index. With ids 3, 7
// and 9 noted, id 5 gets index 1 and lands between 3 and 7; an equal id goes after the one there.
void CTaskListPage::NoteLeftOut(quint64 id, const QString& path, const QString& reason)
{
  // Reads end in any order; the notice names the files in the order they were added.
  const auto at = std::upper_bound(m_leftOutIds.begin(), m_leftOutIds.end(), id) - m_leftOutIds.begin();
  m_leftOutIds.insert(at, id);
  m_leftOut.insert(
      at, QStringLiteral("%1 (%2)").arg(IsWebAddress(path) ? ShownAddress(path) : QFileInfo(path).fileName(), reason));
  UpdateNotice();
}

void CTaskListPage::NoteEmptyFolders(const QStringList& folders, const QString& filter)
{
  for (const QString& folder : folders) {
    // A root such as "C:/" has no file name, so the whole path is shown in its place.
    const QString name =
        QFileInfo(folder).fileName().isEmpty() ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
    m_emptyFolderNotes << QStringLiteral("No playlists found in '%1' (filter: %2)").arg(name, filter.trimmed());
  }
  UpdateNotice();
}

QString CTaskListPage::LeftOutNotice() const
{
  return m_noticeText->text();
}

// Rebuilds the whole notice from the page's fields, so each change to one of them is followed by a
// call. The reading line goes on top, then run notes, empty folders, the missing address, left out
// inputs and the count of those already listed. With no lines the notice hides and LeftOutNotice
// gives an empty string.
void CTaskListPage::UpdateNotice()
{
  QStringList lines = m_runNotes + m_emptyFolderNotes;
  const QString reading = ReadingLine();
  if (!reading.isEmpty())
    lines.prepend(reading);
  m_cancelReading->setVisible(!reading.isEmpty());
  if (!m_noAddressNote.isEmpty())
    lines << m_noAddressNote;
  if (!m_leftOut.isEmpty())
    lines << LeftOutLine(m_leftOut, kNoticeNames);
  if (m_alreadyListed > 0)
    lines << AlreadyListedNote(m_alreadyListed);
  if (lines.isEmpty()) {
    m_notice->hide();
    m_noticeText->clear();
    m_showAll->hide();
    return;
  }
  m_noticeText->setText(lines.join(QLatin1Char('\n')));
  m_showAll->setVisible(m_leftOut.size() > kNoticeNames);
  m_notice->show();
}

void CTaskListPage::ShowAllLeftOut()
{
  CCXDialog dialog(this);
  dialog.setObjectName(QStringLiteral("leftOutDialog"));
  dialog.setWindowTitle(QStringLiteral("Left Out"));
  auto* layout = new QVBoxLayout(&dialog);
  // Only the part before the first colon is kept as a heading, since the names follow in the list
  // below. The list is a copy made now: reads ending while the dialog is open do not change it.
  auto* label = new QLabel(LeftOutLine(m_leftOut, 0).section(QLatin1Char(':'), 0, 0) + QLatin1Char(':'), &dialog);
  auto* list = new QPlainTextEdit(m_leftOut.join(QLatin1Char('\n')), &dialog);
  list->setObjectName(QStringLiteral("leftOutList"));
  list->setAccessibleName(label->text());
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  label->setBuddy(list);
  auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(label);
  layout->addWidget(list, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  dialog.resize(560, 320);
  close->setFocus();
  dialog.exec();
}

// The job works on copies of its arguments and leaves the page's fields alone; the rest happens in
// the queued call. BeginAdd must come before m_pendingScans is raised, or this scan would itself
// count as pending work and the old notice would stay.
void CTaskListPage::AddPaths(const QStringList& paths, const QString& folderFilter, bool subfolders)
{
  if (paths.isEmpty())
    return;
  // A new adding stands on its own: what an earlier one left out is old news.
  BeginAdd();
  // Playlists are read and folders scanned off this thread; the rows come
  // back in the order of the paths.
  ++m_pendingScans;
  QObject* guard = &m_readGuard;
  auto cancel = m_scanCancel;
  m_scanner.start(QRunnable::create([this, guard, cancel, paths, folderFilter, subfolders] {
    QStringList files;
    QStringList emptyFolders;
    for (const QString& path : paths) {
      if (cancel->load())
        break;
      if (QFileInfo(path).isDir()) {
        const QStringList found = ScanFolder(path, folderFilter, subfolders, cancel.get());
        if (found.isEmpty())
          emptyFolders << path;
        files << found;
      } else {
        files << ExpandInputPath(path);
      }
    }
    QMetaObject::invokeMethod(
        guard,
        [this, cancel, files, emptyFolders, folderFilter] {
          // Counted off before the cancel check, so that a canceled scan does not stay in
          // PendingWork for good.
          --m_pendingScans;
          if (cancel->load()) {
            emit rowsChanged();
            return;  // canceled: what it found is not added
          }
          // A folder that gave nothing says why, so the drop is not silently lost.
          if (!emptyFolders.isEmpty())
            NoteEmptyFolders(emptyFolders, folderFilter);
          // AddFiles would not do here: it calls BeginAdd, which, with this scan counted off and
          // nothing else pending, would wipe the empty folder notes just written.
          AppendFiles(files);
          emit rowsChanged();
        },
        Qt::QueuedConnection);
  }));
  emit rowsChanged();
}

// The id is copied before the batch stops and the row looked up again afterwards, so neither the
// entry pointer nor the old row number is relied on across the stop.
void CTaskListPage::RemoveTaskAt(int row)
{
  const ConvertRow* entry = m_model->Row(row);
  if (!entry)
    return;
  if (IsRunning() && m_batch->IsRowRunning(entry->id)) {
    const quint64 id = entry->id;
    m_batch->StopWorker();
    row = m_model->RowOfId(id);
  }
  m_model->RemoveRowAt(row);
}

// Rows are turned into ids before anything is removed, because each removal shifts those below:
// with rows 2 and 5 selected, removing 2 moves the other to 4. The batch stops once, and only if a
// selected row is running.
void CTaskListPage::RemoveSelected()
{
  QList<int> rows = m_list->SelectedRows();
  if (rows.isEmpty())
    return;
  QList<quint64> ids;
  for (int row : rows)
    ids << m_model->Row(row)->id;
  if (IsRunning() && std::any_of(ids.cbegin(), ids.cend(), [this](quint64 id) { return m_batch->IsRowRunning(id); }))
    m_batch->StopWorker();
  for (quint64 id : ids)
    m_model->RemoveRowAt(m_model->RowOfId(id));
}

// The batch stops before its rows go, and the queue is emptied so that no later slice puts rows
// back into the cleared list.
void CTaskListPage::RemoveAll()
{
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  m_batch->StopWorker();
  m_queuedReads.clear();
  m_model->RemoveAll();
  QGuiApplication::restoreOverrideCursor();
  // Nothing is left for the notice to speak of.
  m_leftOut.clear();
  m_leftOutIds.clear();
  m_emptyFolderNotes.clear();
  m_runNotes.clear();
  m_alreadyListed = 0;
  m_noAddressNote.clear();
  UpdateNotice();
}

// Only completed rows are read, and only while the task does not yet have its output marked as
// probed.
void CTaskListPage::OnRowFinished(quint64 id)
{
  const ConvertRow* entry = m_model->RowById(id);
  if (entry && entry->view.completed && !(entry->task->probeFlags.load() & kProbedOutput))
    ReadFinishedOutput(id, *entry->task);
}

// Path and thumbnail flag are copied into the job here, on the page's thread, so the reader does
// not touch the task, which may be removed or run again meanwhile.
void CTaskListPage::ReadFinishedOutput(quint64 id, const CConvertTask& task)
{
  QObject* guard = &m_readGuard;
  std::atomic<int>* stop = &m_readStop;
  m_readers.start(QRunnable::create([this, guard, stop, id, path = task.OutputPath(), thumbnail = task.takeThumbnails] {
    auto reading = std::make_shared<OutputReading>(CConvertTask::ReadOutput(path, thumbnail, stop));
    DecodeThumbnailAhead(reading->thumbnail);
    QMetaObject::invokeMethod(
        guard, [this, id, reading] { OnOutputRead(id, *reading); }, Qt::QueuedConnection);
  }));
}

// The path is compared as well as the state: a row run again to another output may be completed by
// now, and the older reading would describe the wrong file.
void CTaskListPage::OnOutputRead(quint64 id, const OutputReading& reading)
{
  ConvertRow* entry = m_model->RowById(id);
  // A row removed or started again meanwhile keeps what it shows now.
  if (!entry || entry->view.running || !entry->view.completed || entry->task->OutputPath() != reading.path)
    return;
  entry->task->AcceptOutputReading(reading);
  ApplyTaskChange(entry->view, *entry->task);
  m_model->RefreshRow(m_model->RowOfId(id));
}

void CTaskListPage::OnRunNotice(const QString& text)
{
  QString line = text;
  if (!line.isEmpty())
    line[0] = line[0].toUpper();
  m_runNotes << line;
  UpdateNotice();
}

// Addresses from the URL list and from the text are joined and searched together. Full encoding
// keeps a space inside a URL as %20 in the searched text.
QStringList CTaskListPage::DroppedAddresses(const QMimeData* mime) const
{
  if (!mime || !TakesAddresses())
    return {};
  QStringList lines;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile())
      lines << url.toString(QUrl::FullyEncoded);
  }
  // A browser's address bar gives the address as text as well, often without
  // a list of URLs; other text may hold addresses among its words.
  if (mime->hasText())
    lines << mime->text();
  return FindWebAddresses(lines.join(QLatin1Char('\n')));
}

bool CTaskListPage::TakesDrop(const QMimeData* mime) const
{
  // Text is taken even without an address, so that the page can say none was found.
  return HasLocalFiles(mime) || (TakesAddresses() && mime && (mime->hasText() || mime->hasUrls()));
}

// Expects data that TakesDrop accepted, so `mime` is not null. Ctrl held at the drop includes
// sub-folders. One drop may give both files and addresses; the missing address is noted only when
// it gave neither. The queued call holds a copy of the addresses, because the drag's data may be
// gone by then.
void CTaskListPage::HandleDrop(const QMimeData* mime, Qt::KeyboardModifiers modifiers)
{
  QStringList paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile())
      paths << url.toLocalFile();
  }
  if (!paths.isEmpty())
    AddPaths(paths, m_settings.DefaultFileFilter(), modifiers.testFlag(Qt::ControlModifier));
  if (QWidget* top = window()) {
    top->raise();
    top->activateWindow();
  }
  // The dialog opens after the drop has ended: the source of the drag is not kept waiting.
  if (const QStringList addresses = DroppedAddresses(mime); !addresses.isEmpty())
    QMetaObject::invokeMethod(
        this, [this, addresses] { OnAddressesDropped(addresses); }, Qt::QueuedConnection);
  else if (paths.isEmpty() && TakesAddresses())
    NoteNoAddress(QStringLiteral("dropped text"));
}

// Enter, move and drop all ask TakesDrop, so the cursor shown during the drag agrees with what the
// drop does.
void CTaskListPage::dragEnterEvent(QDragEnterEvent* event)
{
  if (TakesDrop(event->mimeData()))
    event->acceptProposedAction();
}

void CTaskListPage::dragMoveEvent(QDragMoveEvent* event)
{
  if (TakesDrop(event->mimeData()))
    event->acceptProposedAction();
}

void CTaskListPage::dropEvent(QDropEvent* event)
{
  if (!TakesDrop(event->mimeData()))
    return;
  event->acceptProposedAction();
  HandleDrop(event->mimeData(), event->modifiers());
}

bool CTaskListPage::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_list->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. Returning
        // true keeps the list from handling the drag itself; one the page does not take goes on to
        // the base class.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (TakesDrop(drag->mimeData())) {
          drag->acceptProposedAction();
          return true;
        }
        break;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (TakesDrop(drop->mimeData())) {
          drop->acceptProposedAction();
          HandleDrop(drop->mimeData(), drop->modifiers());
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return CCXDialog::eventFilter(watched, event);
}
