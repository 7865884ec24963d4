// Reading the rows of the convert list: probes first, in list order, on as
// many readers as the machine has cores; pictures after, when no probe waits.

#include "TaskListPage.h"

#include "TaskListCtrl.h"
#include "app/ConvertBatch.h"
#include "app/ConvertTaskModel.h"
#include "app/PageTexts.h"
#include "engine/task/ConvertTask.h"

#include <QFileInfo>
#include <QLabel>
#include <QRunnable>
#include <QTimer>
#include <QToolButton>

namespace {

// Pictures wait behind every probe: a row shows its values before any row
// shows its picture.
constexpr int kPicturePriority = -1;

}  // namespace

void CTaskListPage::ReadNewRows(const QStringList& inputs, const std::vector<std::shared_ptr<CConvertTask>>& tasks,
                                bool localFiles)
{
  const bool idle = m_queuedReads.empty();
  const size_t count = std::min(static_cast<size_t>(inputs.size()), tasks.size());
  for (size_t i = 0; i < count; ++i)
    m_queuedReads.push_back({inputs[static_cast<qsizetype>(i)], tasks[i], localFiles});
  // Rows still queued keep their place ahead of these: their slice is on its way.
  if (idle)
    AppendReadSlice();
  else
    UpdateNotice();
}

void CTaskListPage::AppendReadSlice()
{
  QStringList inputs;
  std::vector<std::shared_ptr<CConvertTask>> tasks;
  std::vector<bool> local;
  while (!m_queuedReads.empty() && inputs.size() < kRowsPerSlice) {
    QueuedRead& next = m_queuedReads.front();
    inputs << next.input;
    tasks.push_back(std::move(next.task));
    local.push_back(next.localFiles);
    m_queuedReads.pop_front();
  }
  // The next slice after the window has had its turn.
  if (!m_queuedReads.empty())
    QTimer::singleShot(0, &m_readGuard, [this] { AppendReadSlice(); });
  const std::vector<quint64> ids = m_model->AppendReadingRows(inputs, tasks);
  if (ids.empty())
    return;
  m_batch->JoinRows(ids);
  m_list->scrollToBottom();
  m_list->setFocus();
  CountNewReads(ids);
  QObject* guard = &m_readGuard;
  std::atomic<int>* stop = &m_readStop;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Files are probed and addresses fetched here, never on this thread.
    m_readers.start(QRunnable::create([this, guard, stop, cancel = m_readCancel, localFiles = bool(local[i]),
                                       task = tasks[i], input = inputs[static_cast<qsizetype>(i)], id = ids[i]] {
      if (cancel->load())
        return;  // its row has left the list
      const bool ok = (!localFiles || QFileInfo(input).isFile()) && task->ProbeInput(input, stop) == 0;
      const QString reason = ok ? QString() : ReadFailureReason(input, *task);
      // Dropped unrun when the page is gone.
      QMetaObject::invokeMethod(
          guard, [this, id, ok, reason] { OnRowRead(id, ok, reason); }, Qt::QueuedConnection);
    }));
  }
}

void CTaskListPage::RereadRow(int row)
{
  ConvertRow* entry = m_model->Row(row);
  if (!entry || entry->reading || entry->view.running)
    return;
  m_model->StartReading(row);
  QObject* guard = &m_readGuard;
  std::atomic<int>* stop = &m_readStop;
  m_readers.start(QRunnable::create([this, guard, stop, task = entry->task, input = entry->path, id = entry->id] {
    // A row that cannot be read now keeps its place: the run reads it again and says why.
    task->SetInput(input, stop);
    DecodeThumbnailAhead(task->InputThumbnail());
    QMetaObject::invokeMethod(
        guard, [this, id] { m_model->FinishReading(id); }, Qt::QueuedConnection);
  }));
}

void CTaskListPage::OnRowRead(quint64 id, bool ok, const QString& reason)
{
  m_unread.remove(id);
  const int row = m_model->RowOfId(id);
  if (row >= 0 && ok) {
    m_model->FinishReading(id);
    m_batch->ShowJoining(id);
    TakePicture(id, m_model->Row(row)->task);
  } else if (row >= 0) {
    NoteLeftOut(id, m_model->Row(row)->path, reason);
    m_model->RemoveRowAt(row);
  }
  UpdateNotice();
}

void CTaskListPage::CountNewReads(const std::vector<quint64>& ids)
{
  if (m_unread.isEmpty())
    m_readTotal = 0;
  m_readTotal += int(ids.size());
  for (quint64 id : ids)
    m_unread.insert(id);
  UpdateNotice();
}

QString CTaskListPage::ReadingLine() const
{
  // One row says "Reading..." in its own status cell.
  // Rows queued for the list are counted as though they were in it.
  const int queued = static_cast<int>(m_queuedReads.size());
  const int total = m_readTotal + queued;
  if (m_unread.isEmpty() || total < 2)
    return {};
  return QStringLiteral("Reading %1 of %2...").arg(total - int(m_unread.size()) - queued + 1).arg(total);
}

void CTaskListPage::TakePicture(quint64 id, const std::shared_ptr<CConvertTask>& task)
{
  if (!task->takeThumbnails || task->IsWebInput() || task->inputInfo.videoStreams.empty())
    return;
  ++m_pendingPictures;
  QObject* guard = &m_readGuard;
  std::atomic<int>* stop = &m_readStop;
  m_readers.start(QRunnable::create([this, guard, stop, task, id] {
                    if (task->TakeInputThumbnail(stop) == 0)
                      DecodeThumbnailAhead(task->InputThumbnail());
                    QMetaObject::invokeMethod(
                        guard,
                        [this, id] {
                          --m_pendingPictures;
                          m_model->ShowInput(m_model->RowOfId(id));
                        },
                        Qt::QueuedConnection);
                  }),
                  kPicturePriority);
}

void CTaskListPage::CancelReading()
{
  // Reads not begun are skipped; those under way end and find their row gone.
  m_readCancel->store(true);
  m_readCancel = std::make_shared<std::atomic<bool>>(false);
  m_scanCancel->store(true);
  m_scanCancel = std::make_shared<std::atomic<bool>>(false);
  m_queuedReads.clear();
  for (int row = m_model->Count() - 1; row >= 0; --row) {
    if (m_unread.contains(m_model->Row(row)->id))
      m_model->RemoveRowAt(row);
  }
  m_unread.clear();
  UpdateNotice();
  emit rowsChanged();
}
