// The merge page's list commands: adding, removing, ordering, the picture.
#include "DestinationGroup.h"
#include "MergePage.h"
#include "MergePicture.h"
#include "MergeStatusWindow.h"
#include "SegmentListCtrl.h"
#include "SegmentListModel.h"
#include "app/PageTexts.h"
#include "app/TaskRowView.h"
#include "desktop/FileSelectDlg.h"
#include "desktop/FolderSelectDlg.h"
#include "engine/container/SegmentHeader.h"
#include "engine/process/MediaProbe.h"
#include "engine/process/Thumbnail.h"
#include "engine/run/SegmentSetCheck.h"
#include "media/MediaInfo.h"
#include "services/FolderScan.h"
#include "services/PlaylistFile.h"
#include "services/SegmentSort.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

// Fills and edits the segment list, and keeps the destination, output name and picture in step
// with its first row. Chosen, scanned and dropped files all go through AddPaths, which lists them
// at once and has them checked afterwards. Checks, folder scans and picture reads run on
// m_background and answer by queued calls, so the list and widgets are touched only on the page's
// own thread. By the time an answer comes the list may have changed, so answers are matched by
// path, not by row. While m_running is set, files can still be added at the end, but moving,
// sorting and removing rows is refused.
void CMergePage::AddFiles()
{
  CMergeSettings& merge = m_settings.Merge();
  CFileSelectDlg dialog(true, QString(), QString(), QStringLiteral("TS Files (*.ts)|*.ts|All Files (*.*)|*.*||"), this);
  dialog.SetTitle(QStringLiteral("Add Segment Files (.ts)"));
  dialog.SetFilterIndex(merge.LastFileFilterIndex());
  dialog.SetInitialFolder(merge.LastInputFolder());
  if (dialog.DoModal() != QDialog::Accepted)
    return;
  merge.SetLastFileFilterIndex(dialog.FilterIndex());
  AddPaths(dialog.SelectedPaths());
}

void CMergePage::AddFolder()
{
  CMergeSettings& merge = m_settings.Merge();
  CFolderSelectDlg dialog(this);
  dialog.SetTitle(QStringLiteral("Add Folder"));
  dialog.SetPrompt(QStringLiteral("Add segment files (.ts) in the selected folder:"));
  dialog.SetFilterList(QStringLiteral("*.ts|*.*"));
  dialog.SetInitialFolder(merge.LastInputFolder());
  dialog.SetFilter(merge.LastFileFilter());
  dialog.SetScanSubfolders(merge.LastScanSubfolders());
  if (dialog.DoModal() != QDialog::Accepted || dialog.ChosenFolder().isEmpty())
    return;
  // The choices are stored before the scan starts, so the next dialog opens with them even when
  // the scan finds nothing.
  merge.SetLastInputFolder(dialog.ChosenFolder());
  merge.SetLastFileFilter(dialog.Filter());
  merge.SetLastScanSubfolders(dialog.ScanSubfolders());
  AddFolderContents(dialog.ChosenFolder(), dialog.Filter(), dialog.ScanSubfolders());
}

void CMergePage::AddPaths(const QStringList& paths)
{
  QStringList files;
  for (const QString& path : paths)
    files << ExpandInputPath(path);
  // When nothing is left after expansion, no check starts: filesChecked is not emitted and the
  // notice of the last add stays.
  if (files.isEmpty())
    return;
  AddInOrder(files);
  CheckAddedFiles(files);
}

void CMergePage::CheckAddedFiles(const QStringList& files)
{
  // The task works on its own copy of the file list and never reads the model. Once m_checkStop is
  // set it ends without posting an answer, so filesChecked does not follow.
  m_background.start([this, files] {
    QList<QPair<QString, QString>> problems;
    for (const QString& file : files) {
      if (m_checkStop.load() != 0)
        return;
      const QString problem = SegmentFileProblem(file, &m_checkStop);
      if (!problem.isEmpty())
        problems.append({file, problem});
    }
    QMetaObject::invokeMethod(
        this, [this, problems] { OnFilesChecked(problems); }, Qt::QueuedConnection);
  });
}

// Takes the bad files' rows out and shows what was left out. Rows are found by path because they
// may have moved since the check began. With rows a, b, a and a problem for a, rows 0 and 2 both
// go.
void CMergePage::OnFilesChecked(const QList<QPair<QString, QString>>& problems)
{
  QStringList leftOut;
  QList<int> rows;
  // By path: thousands of bad files among thousands of rows must not cost their product.
  QMultiHash<QString, int> rowsOfPath;
  if (!m_running && !problems.isEmpty()) {
    for (int row = 0; row < m_model->Count(); ++row)
      rowsOfPath.insert(m_model->Path(row), row);
  }
  for (const auto& [path, problem] : problems) {
    leftOut << QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName(), problem);
    // A running merge has taken its rows already; its own check names them.
    if (m_running)
      continue;
    rows << rowsOfPath.values(path);
  }
  if (!rows.isEmpty()) {
    m_model->RemoveRowList(rows);
    RefreshPicture();
    UpdateCommands();
  }
  // Also called with an empty list, so an add without problems clears the notice of the one
  // before.
  SetLeftOut(leftOut);
  emit filesChecked();
}

void CMergePage::SetLeftOut(const QStringList& leftOut)
{
  m_leftOut = leftOut;
  m_notice->setText(LeftOutLine(m_leftOut, 3));
  m_notice->setToolTip(m_leftOut.join(QLatin1Char('\n')));
  m_notice->setVisible(!m_leftOut.isEmpty());
}

QString CMergePage::LeftOutNotice() const
{
  // isHidden rather than isVisible: a label is also not visible while its window is not shown, and
  // the notice would then read as empty.
  return m_notice->isHidden() ? QString() : m_notice->text();
}

void CMergePage::AddFolderContents(const QString& folder, const QString& filter, bool subfolders)
{
  // A flag left set by an earlier cancel would make this scan drop its result.
  m_scanCancel = false;
  // A big tree takes a while; the window stays live and the rows come when the scan ends.
  m_background.start([this, folder, filter, subfolders] {
    const QStringList found = ScanFolder(folder, filter, subfolders, &m_scanCancel);
    if (m_scanCancel)
      return;
    // AddPaths changes the model, so it waits for the page's thread. The count signalled is what
    // the scan found: it is 0 for an empty result, and the check of those files is still to come.
    QMetaObject::invokeMethod(
        this,
        [this, found] {
          AddPaths(found);
          emit folderScanned(int(found.size()));
        },
        Qt::QueuedConnection);
  });
}

void CMergePage::RestoreSegments(const QStringList& paths)
{
  // CheckAddedFiles is not called here, since its answer would take rows with unreadable files off
  // the list.
  m_model->Append(paths);
  FollowUp();
}

void CMergePage::AddInOrder(const QStringList& files)
{
  // A running merge has taken its order.
  if (m_running) {
    // FollowUp is skipped too, so the destination, name and picture stay those of the running
    // merge.
    m_model->Append(files);
    return;
  }
  m_model->AppendSorted(files);
  FollowUp();
}

void CMergePage::AutoSort()
{
  if (m_running)
    return;
  m_model->AutoSort();
  FollowUp();
}

// Derives the page's other fields from row 0, so it has to run after the rows are in their final
// order. The destination is overwritten each time while it follows the input. The name is filled
// only when blank, so a typed "film" survives a new sort while a field of spaces is replaced.
void CMergePage::FollowUp()
{
  if (m_model->Count() == 0)
    return;
  if (m_destination->SameAsInput())
    m_destination->SetText(QDir::toNativeSeparators(m_model->Location(0)), true);
  if (m_nameEdit->text().trimmed().isEmpty())
    m_nameEdit->setText(ProposedMergeTitle(m_model->Path(0)));
  RefreshPicture();
}

void CMergePage::RemoveSelected()
{
  if (m_running)
    return;
  const QList<int> rows = m_list->SelectedRows();
  if (rows.isEmpty())
    return;
  // Asked before the removal, because afterwards row 0 is already another segment. The picture
  // depends on row 0 alone.
  const bool first = rows.contains(0);
  m_model->RemoveRowList(rows);
  if (first)
    RefreshPicture();
  UpdateCommands();
}

void CMergePage::RemoveRow(int row)
{
  if (m_running || row < 0 || row >= m_model->Count())
    return;
  m_model->RemoveRowList({row});
  if (row == 0)
    RefreshPicture();
  UpdateCommands();
}

void CMergePage::RemoveAll()
{
  if (m_running)
    return;
  m_model->Clear();
  // The notice goes with the rows; removing single rows leaves it in place.
  SetLeftOut({});
  RefreshPicture();
  UpdateCommands();
}

void CMergePage::SelectAll()
{
  if (!m_running)
    m_list->SelectAllRows();
}

void CMergePage::MoveUp()
{
  const int row = m_list->FirstSelectedRow();
  if (m_running || row < 1)
    return;
  // Row 0 has nothing above it, hence the test for row < 1. The selection moves along, so repeated
  // calls carry the same segment upwards. From row 1 it lands on row 0 and the picture has to
  // follow.
  m_model->SwapRows(row, row - 1);
  m_list->SelectRow(row - 1);
  if (row - 1 == 0)
    RefreshPicture();
}

void CMergePage::MoveDown()
{
  const int row = m_list->FirstSelectedRow();
  if (m_running || row < 0 || row + 1 >= m_model->Count())
    return;
  // In a list of 5, row 4 stops at the test above, since 4 + 1 is not below 5. Moving row 0 down
  // puts a new segment first, which needs its own picture.
  m_model->SwapRows(row, row + 1);
  m_list->SelectRow(row + 1);
  if (row == 0)
    RefreshPicture();
}

void CMergePage::OnCountChanged(int count)
{
  UpdateCommands();
  // m_keepResult is set while RemoveTrashedRows takes rows out, so that a list emptied by it keeps
  // its name and outcome.
  if (count > 0 || m_keepResult) {
    UpdatePanel();
    return;
  }
  // An emptied list leaves nothing of the last merge on the page.
  m_nameEdit->clear();
  m_picture->SetPicture({});
  m_picture->hide();
  m_picturePath.clear();
  // With the request cleared, a picture still being read no longer matches in OnPictureReady and
  // is dropped.
  m_pictureRequest.clear();
  m_statusIcon->clear();
  SetStatusLine(QString());
  m_status->SetProgress(0, 100);
  m_statusIcon->hide();
  m_status->hide();
  UpdatePanel();
}

// Brings the picture in line with row 0. m_picturePath is the segment shown, m_pictureRequest the
// one being read. A path that is already shown settles at once; one being read settles when its
// answer comes, without a second read.
void CMergePage::RefreshPicture()
{
  if (m_model->Count() == 0) {
    m_picturePath.clear();
    m_pictureRequest.clear();
    m_picture->SetPicture({});
    m_picture->hide();
    emit pictureSettled();
    return;
  }
  const QString path = m_model->Path(0);
  if (path == m_picturePath || path == m_pictureRequest) {
    if (path == m_picturePath)
      emit pictureSettled();
    return;
  }
  // Only the latest request counts. If a.ts is being read when b.ts becomes first, the request
  // turns to b.ts and the answer for a.ts is ignored.
  m_pictureRequest = path;
  // Probing and the frame run on a pool thread; the answer comes back queued.
  m_background.start([this, path] {
    QByteArray picture;
    CMediaInfo info;
    // The frame is extracted only after the probe has found a video stream, and the aspect is
    // asked for only when both worked.
    const bool ok = ProbeMedia(info, path, &m_pictureStop) == 0 && !info.videoStreams.empty() &&
                    ExtractFrame(path, picture, 0, &m_pictureStop) == 0;
    // At the shape the video is shown at: its pixels need not be square.
    const QImage image =
        ok ? AtDisplayAspect(QImage::fromData(picture), DisplayAspect(info.SelectedVideo())) : QImage();
    if (m_pictureStop.load() != 0)
      return;
    QMetaObject::invokeMethod(
        this, [this, path, image, ok] { OnPictureReady(path, image, ok); }, Qt::QueuedConnection);
  });
}

void CMergePage::OnPictureReady(const QString& path, const QImage& image, bool ok)
{
  if (path != m_pictureRequest)
    return;
  // Cleared before the RefreshPicture below, which would otherwise take a path equal to the old
  // request for one still being read.
  m_pictureRequest.clear();
  // A failure keeps the old picture.
  if (ok && !image.isNull() && m_model->Count() > 0 && m_model->Path(0) == path) {
    m_picturePath = path;
    // The pool thread delivers a QImage and the pixmap is made here, because QPixmap belongs to
    // the GUI thread.
    m_picture->SetPicture(QPixmap::fromImage(image));
    m_picture->show();
    UpdatePanel();
  }
  emit pictureSettled();
  // The first row may have changed while this one was read.
  if (m_model->Count() > 0 && m_model->Path(0) != m_picturePath && ok)
    RefreshPicture();
}

void CMergePage::dragEnterEvent(QDragEnterEvent* event)
{
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void CMergePage::dropEvent(QDropEvent* event)
{
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // toLocalFile gives an empty string for a URL that is not a local file, such as a web link,
    // and the test below skips it.
    const QString path = url.toLocalFile();
    // Folders are not taken here; "Add Folder" scans them.
    if (!path.isEmpty() && !QFileInfo(path).isDir())
      files << path;
  }
  event->acceptProposedAction();
  AddPaths(files);
  window()->raise();
  window()->activateWindow();
}
