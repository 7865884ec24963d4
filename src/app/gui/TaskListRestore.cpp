// The convert list brought back from the kept queue.

#include "TaskListPage.h"

#include "app/ConvertBatch.h"
#include "app/ConvertTaskModel.h"
#include "app/PageTexts.h"
#include "app/QueueFile.h"
#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QRunnable>

namespace {

// What a kept address row lacks, shown until Conversion Settings gives it.
QString MissingSecretsTip(const QueuedRow& kept)
{
  // Header names come first and "cookies" last, so two headers A and B with cookies end the tip in
  // "A, B, cookies". RestoreRows asks for this tip only when at least one of them was kept, so the
  // list after the colon has an entry.
  QStringList names = kept.headerNames;
  if (kept.hadCookies)
    names << QStringLiteral("cookies");
  return QStringLiteral(
             "Their values are not kept when the program closes. Give them again in Conversion Settings: %1.")
      .arg(names.join(QStringLiteral(", ")));
}

}  // namespace

// Puts the kept rows into the model in one go, then settles each one: a row that lacks its request
// headers or cookies is parked with a message, and the others go to m_readers and come back
// through OnRestoredRowRead. ids, tasks and rows are walked with one index, so the three must stay
// in the same order.
void CTaskListPage::RestoreRows(const std::vector<QueuedRow>& rows)
{
  QStringList inputs;
  std::vector<std::shared_ptr<CConvertTask>> tasks;
  for (const QueuedRow& kept : rows) {
    auto task = std::make_shared<CConvertTask>();
    // Named before it is read: a row whose input has gone still shows which it was.
    task->inputPath = kept.input;
    // The choices are set before a reader is started, because from then on the task is shared with
    // another thread.
    task->options = kept.options;
    task->variantChoice = kept.variantChoice;
    task->audioChoice = kept.audioChoice;
    task->recordForMs = kept.recordForMs;
    inputs << kept.input;
    tasks.push_back(std::move(task));
  }
  const std::vector<quint64> ids = m_model->AppendReadingRows(inputs, tasks);
  std::vector<quint64> toRead;
  QObject* guard = &m_readGuard;
  std::atomic<int>* stop = &m_readStop;
  for (size_t i = 0; i < ids.size(); ++i) {
    const QueuedRow& kept = rows[i];
    if (IsWebAddress(kept.input) && (!kept.headerNames.isEmpty() || kept.hadCookies)) {
      // Fetching it without what the site asked for would only fail, or fetch another page.
      ConvertRow& entry = *m_model->RowById(ids[i]);
      entry.missingHeaders = kept.headerNames;
      entry.missingCookies = kept.hadCookies;
      // No reader is started for this row, so no FinishReading will come for it and the flag is
      // cleared here.
      entry.reading = false;
      entry.view.image = kImageFailed;
      entry.view.statusText = QStringLiteral("Needs its request headers again");
      entry.view.statusToolTip = MissingSecretsTip(kept);
      m_model->RefreshRow(m_model->RowOfId(ids[i]));
      continue;
    }
    // kept is captured by value because the reader can still be running after the caller's vector
    // is gone. The task is held by shared_ptr, so it outlives a row removed meanwhile.
    m_readers.start(QRunnable::create([this, guard, stop, kept, task = tasks[i], id = ids[i]] {
      // The file test short-circuits: a missing local file never reaches SetInput, while an
      // address skips the test.
      const bool ok =
          (IsWebAddress(kept.input) || QFileInfo(kept.input).isFile()) && task->SetInput(kept.input, stop) == 0;
      if (ok)
        DecodeThumbnailAhead(task->InputThumbnail());
      const QString reason = ok ? QString() : ReadFailureReason(kept.input, *task);
      // The result is posted to the guard's thread, so the reader itself leaves the model and the
      // row alone.
      QMetaObject::invokeMethod(
          guard, [this, id, ok, reason, kept] { OnRestoredRowRead(id, ok, reason, kept); }, Qt::QueuedConnection);
    }));
  }
  CountNewReads(toRead);
  emit rowsChanged();
}

// Ends the read of one restored row. Unlike OnRowRead, a failure does not remove the row. It also
// wins over the kept result: a row that was completed but whose input is gone says "Cannot be
// read". A row kept as Waiting gets no result put back.
void CTaskListPage::OnRestoredRowRead(quint64 id, bool ok, const QString& reason, const QueuedRow& kept)
{
  m_unread.remove(id);
  UpdateNotice();
  ConvertRow* entry = m_model->RowById(id);
  if (!entry)
    return;  // removed while it was read
  m_model->FinishReading(id);
  if (ok)
    TakePicture(id, entry->task);
  if (!ok) {
    // Kept in its place: the input may come back (a drive plugged in again).
    entry->view.image = kImageFailed;
    entry->view.statusText = JoinStatusText(QStringLiteral("Cannot be read"), reason);
    entry->view.statusToolTip = entry->view.statusText;
  } else if (kept.result != QueuedResult::Waiting) {
    ShowKeptResult(*entry, kept);
  }
  m_model->RefreshRow(m_model->RowOfId(id));
  m_batch->ShowJoining(id);
}

// Puts the outcome of an earlier run back on the task and its row. Waiting must be filtered out by
// the caller, since the default branch would show it as failed.
void CTaskListPage::ShowKeptResult(ConvertRow& entry, const QueuedRow& kept)
{
  CConvertTask& task = *entry.task;
  task.state = kStateFinished;
  switch (kept.result) {
    case QueuedResult::Completed:
      task.result = kResultCompleted;
      entry.view.image = kImageCompleted;
      break;
    case QueuedResult::Canceled:
      task.result = kResultCanceled;
      entry.view.image = kImageCanceled;
      break;
    default:
      task.result = kResultFailed;
      entry.view.image = kImageFailed;
      break;
  }
  entry.view.statusText = kept.statusText;
  entry.view.statusToolTip = kept.statusToolTip;
  if (kept.result != QueuedResult::Completed)
    return;
  task.SetOutputPath(kept.outputPath);
  // Returning here leaves view.completed unset and starts no read of the output, though the task
  // already knows its path.
  if (!QFileInfo(kept.outputPath).isFile()) {
    entry.view.statusText = QStringLiteral("Completed: the output has been moved or deleted");
    entry.view.statusToolTip = QDir::toNativeSeparators(kept.outputPath);
    return;
  }
  // The status is made again once the output has been read: what it said beside "Completed" stays.
  static const QString withGaps = QStringLiteral("Completed with gaps: ");
  static const QString completed = QStringLiteral("Completed: ");
  // For example "Completed with gaps: X" passes "X" to SetGaps, and "Completed: Y" passes "Y" to
  // SetResultNote. Neither prefix begins the other, so the order of the tests does not matter. Any
  // other text sets neither.
  if (kept.statusText.startsWith(withGaps))
    task.SetGaps({kept.statusText.mid(withGaps.size())});
  else if (kept.statusText.startsWith(completed))
    task.SetResultNote(kept.statusText.mid(completed.size()));
  entry.view.completed = true;
  entry.view.outputName = QFileInfo(kept.outputPath).fileName();
  ReadFinishedOutput(entry.id, task);
}

// Rows are taken in list order and RestoreRows appends them in the order given, so the list comes
// back in the same order.
std::vector<QueuedRow> CTaskListPage::QueuedRows() const
{
  std::vector<QueuedRow> rows;
  rows.reserve(size_t(m_model->Count()));
  for (int row = 0; row < m_model->Count(); ++row)
    rows.push_back(QueuedRowOf(*m_model->Row(row)));
  return rows;
}

void CTaskListPage::AddNote(const QString& text)
{
  m_runNotes << text;
  UpdateNotice();
}
