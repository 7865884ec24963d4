/*
 * Runs one merge on a worker thread and reports it to the page. Start hands over the task; the
 * worker then goes through PreRun, TakeNextTask, the observer calls and PostRun. Those steps don't
 * emit signals themselves: they post closures to m_mailbox, with the values copied in. PostRun may
 * go on to TrashSegments, which relies on the duration that OnTaskProgress collected during the
 * run.
 */
#include "MergeBatch.h"

#include "services/ShellFileOps.h"

#include <QDateTime>

#include <utility>

namespace {

// Progress from the worker is shown at most this often; the last value always.
constexpr int64_t kProgressPostMs = 40;

int64_t NowMs()
{
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

CMergeBatch::CMergeBatch() = default;

CMergeBatch::~CMergeBatch()
{
  // The worker calls into this object.
  StopWorker();
}

bool CMergeBatch::Start(std::unique_ptr<CConvertTask> task)
{
  // The worker uses m_task without a lock, so the task may be replaced only while there is no
  // worker.
  if (HasWorker() || !task)
    return false;
  m_task = std::move(task);
  // Cleared before the worker starts, so that the duration of an earlier merge cannot be used to
  // judge this one.
  m_expectedDuration = 0;
  return StartWorker(this) == WorkerStart::Started;
}

bool CMergeBatch::PreRun()
{
  // The list can be old: say which segments are gone before anything runs.
  const QString missing = MissingSegmentsMessage(m_task->segments);
  if (!missing.isEmpty()) {
    m_mailbox.Post([this, missing] { emit segmentsMissing(missing); });
    return false;
  }
  m_task->ResetForRun();
  // Zero lets the first progress of the run through the time limit.
  m_lastProgressPostMs = 0;
  m_taskTaken = false;
  return true;
}

// exchange returns the old flag: false on the first call, which gives the task, and true
// afterwards, which gives null and ends the run.
CConvertTask* CMergeBatch::TakeNextTask(const std::atomic<int>*)
{
  // The one task, once per run.
  return std::exchange(m_taskTaken, true) ? nullptr : m_task.get();
}

void CMergeBatch::OnTaskChanged(CConvertTask& task)
{
  // A copy of the values at this moment, because the task can change again before the page gets
  // the signal.
  MergeTaskChange change;
  change.stage = task.stage.load();
  change.state = task.state.load();
  change.existsCanceled = change.state == kStateFinished && task.result.load() == kResultCanceled &&
                          task.subResult.load() == kSubResultOutputExists;
  change.output = task.OutputPath();
  change.status = task.GetStatus();
  change.failedOnSegments =
      change.state == kStateFinished && task.result.load() == kResultFailed && task.failedOnSegments.load();
  m_mailbox.Post([this, change] { emit taskChanged(change); });
}

void CMergeBatch::OnTaskProgress(CConvertTask& task)
{
  if (task.stage.load() != kStageConverting)
    return;
  // Recorded before the time limit below can return, since TrashSegments needs the duration even
  // if this progress is not shown.
  const EncoderProgress encoder = task.GetEncoderProgress();
  if (encoder.totalDuration > 0)
    m_expectedDuration = encoder.totalDuration;
  const MergeBarValues bar = MergeProgressValues(task);
  const int64_t now = NowMs();
  // 30 ms after the last post a half-full bar is dropped, but a full one still goes out.
  if (now - m_lastProgressPostMs < kProgressPostMs && !(bar.changed && bar.done >= bar.total))
    return;
  m_lastProgressPostMs = now;
  const QString line = MergeStatusLine(task.GetProgressText());
  m_mailbox.Post([this, line, bar] { emit progress(line, bar); });
}

void CMergeBatch::OnIndeterminateProgress(CConvertTask&, bool on)
{
  m_mailbox.Post([this, on] { emit indeterminateProgress(on); });
}

void CMergeBatch::PostRun()
{
  CConvertTask& task = *m_task;
  const bool completed = task.state.load() == kStateFinished && task.result.load() == kResultCompleted;
  const QString output = task.OutputPath();
  // Posted ahead of the trash step, so the page hears of the merge's end before any trash signal.
  m_mailbox.Post([this, completed, output] { emit mergeEnded(completed, output); });
  if (completed && m_deleteSources.load())
    TrashSegments(task, output);
}

void CMergeBatch::TrashSegments(CConvertTask& task, const QString& output)
{
  // Only a merged file that is there and whole lets the segments go.
  task.AcceptOutputReading(CConvertTask::ReadOutput(output, false, nullptr));
  // Compares the duration just read from the file with the one the encoder reported; on a mismatch
  // no segment is touched.
  if (!MergedOutputLooksComplete(output, task.outputInfo.duration, m_expectedDuration.load())) {
    m_mailbox.Post([this] { emit outputUnchecked(); });
    return;
  }
  const QString result = MergeStatusLine(task.GetStatus());
  const QStringList segments = task.segments;
  const int64_t count = segments.size();
  m_mailbox.Post([this, count] { emit trashStarted(count); });
  QStringList trashed;
  int64_t lastPost = NowMs();
  for (int64_t i = 0; i < count; ++i) {
    const QString& segment = segments[qsizetype(i)];
    // A segment that cannot be moved is left out of the list and the loop goes on; trashProgress
    // counts it as handled all the same.
    if (RecycleFile(segment) == 0)
      trashed << segment;
    const int64_t now = NowMs();
    // The last segment always posts, so the count shown ends at the total.
    if (i + 1 == count || now - lastPost >= kProgressPostMs) {
      lastPost = now;
      m_mailbox.Post([this, done = i + 1, count] { emit trashProgress(done, count); });
    }
  }
  m_mailbox.Post([this, result, trashed, count] { emit trashEnded(result, trashed, count); });
}

void CMergeBatch::OnWorkerEnded()
{
  emit ended();
}
