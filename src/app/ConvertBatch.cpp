/*
 * Runs the convert list's rows as tasks on a worker while the list itself is touched on the batch
 * object's thread. The worker asks for a task, which sends TakeNextRow through the mailbox and
 * enters the result in the map of running tasks. Reports from a task look its row up there and
 * post a redraw; when the task ends, it leaves the map and its row gets its final look. The map is
 * shared between threads under a mutex, and rows are named by id, so one removed meanwhile is
 * simply not found. When the worker ends, rows that joined late can start it again.
 */
#include "ConvertBatch.h"

#include "ConvertTaskModel.h"
#include "SourceFiles.h"
#include "engine/task/ConvertTask.h"
#include "services/ShellFileOps.h"
#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

CConvertBatch::CConvertBatch(CConvertTaskModel& model, CAppSettings& settings, const CMediaFormatCatalog& catalog)
    : m_model(model), m_settings(settings), m_catalog(catalog)
{
}

CConvertBatch::~CConvertBatch()
{
  // The worker calls into this object.
  StopWorker();
}

bool CConvertBatch::Start(const ConvertChoices& choices)
{
  if (HasWorker())
    return false;
  // A run of the whole list is as strict as ever, whatever a row was allowed before.
  for (int row = 0; row < m_model.Count(); ++row)
    m_model.Row(row)->task->allowGaps = false;
  return StartRun(choices);
}

// Marks the other rows as done and sets the continuing flag, so that PreRun keeps this set instead
// of clearing it. With ids 1, 2 and 3 in the list and id 2 asked for, the set becomes {1, 3} and
// TakeNextRow can pick only 2.
bool CConvertBatch::StartAllowingGaps(const ConvertChoices& choices, quint64 id)
{
  ConvertRow* entry = m_model.RowById(id);
  if (HasWorker() || !entry)
    return false;
  entry->task->allowGaps = true;
  // Every other row counts as done: the run takes this one alone.
  m_doneIds.clear();
  for (int row = 0; row < m_model.Count(); ++row) {
    if (m_model.Row(row)->id != id)
      m_doneIds.insert(m_model.Row(row)->id);
  }
  m_continuing = true;
  return StartRun(choices);
}

bool CConvertBatch::StartRun(const ConvertChoices& choices)
{
  m_choices = choices;
  const int simultaneous = m_settings.SimultaneousConversions();
  // A setting of 0 or less falls back to kAutomaticTasks.
  SetSimultaneousTasks(simultaneous > 0 ? simultaneous : kAutomaticTasks);
  return StartWorker(this) == WorkerStart::Started;
}

bool CConvertBatch::PreRun()
{
  if (!m_continuing)
    m_doneIds.clear();
  // Used up here: a later plain Start finds it false, empties the set and takes rows of earlier
  // runs again.
  m_continuing = false;
  return true;
}

void CConvertBatch::JoinRows(const std::vector<quint64>& ids)
{
  if (!HasWorker())
    return;
  m_joining.insert(ids.begin(), ids.end());
  for (quint64 id : ids)
    ShowJoining(id);
}

void CConvertBatch::ShowJoining(quint64 id)
{
  // A row still being read keeps its "Reading..." text, so this has to be called again once the
  // reading is over.
  ConvertRow* entry = m_model.RowById(id);
  if (!entry || entry->reading || !m_joining.count(id))
    return;
  entry->view.statusText = QStringLiteral("Waiting");
  entry->view.statusToolTip.clear();
  m_model.RefreshRow(m_model.RowOfId(id));
}

void CConvertBatch::PrepareRowTask(CConvertTask& task) const
{
  CConvertOptions& options = task.options;
  options.flags = m_choices.sameAsInput ? kOptionSameFolder : 0;
  options.formatKey = m_choices.formatKey;
  options.presetKey = m_choices.presetName;
  options.outputFolder = m_choices.destination;
  options.outputSubfolder.clear();
  // Read as each row starts, so that a changed setting counts from the next row.
  options.streamCopy = m_settings.StreamCopy();
  // The output card shows the right kind of picture before the output exists.
  task.GetOutputKindFromFormat(m_catalog);
}

// Has three outcomes: a task to run, `waiting` when the first row not done is still being read, or
// neither when no row is left.
CConvertBatch::NextRow CConvertBatch::TakeNextRow()
{
  NextRow next;
  for (int row = 0; row < m_model.Count(); ++row) {
    ConvertRow& entry = *m_model.Row(row);
    if (m_doneIds.count(entry.id))
      continue;
    if (entry.reading) {
      next.waiting = true;  // list order: wait for this row rather than skip it
      return next;
    }
    // Leaving the joined set here keeps OnWorkerEnded from starting the worker again for a row
    // already taken.
    m_joining.erase(entry.id);
    entry.task->ResetForRun();
    PrepareRowTask(*entry.task);
    ResetTaskProgress(entry.view);
    entry.view.running = true;
    entry.view.statusText.clear();
    entry.view.outputName.clear();
    entry.view.outputSize.clear();
    entry.view.outputDuration.clear();
    entry.view.outputDimensions.clear();
    entry.view.outputThumbnail = QImage();
    entry.view.completed = false;
    entry.runClock.start();
    m_model.RefreshRow(row);
    emit rowStarted(row);
    next.task = entry.task;
    next.id = entry.id;
    return next;
  }
  return next;
}

// Asks again every 100 ms while the next row in list order is being read, and checks the stop flag
// each round. Null means stopped or no row left.
CConvertTask* CConvertBatch::TakeNextTask(const std::atomic<int>* stopFlag)
{
  while (stopFlag->load() == 0) {
    NextRow next;
    // The lambda fills a local variable by reference, so the call must have run before this goes
    // on; with Post it could write to `next` after the variable is gone.
    m_mailbox.Send([this, &next] { next = TakeNextRow(); });
    if (next.task) {
      // Done as soon as it is taken, not when it ends; otherwise the next request would find the
      // same row again while it still runs.
      m_doneIds.insert(next.id);
      std::lock_guard lock(m_runningMutex);
      m_running[next.task.get()] = {next.id, next.task, std::make_shared<std::atomic<bool>>(false)};
      return next.task.get();
    }
    if (!next.waiting)
      break;
    QThread::msleep(100);
  }
  return nullptr;
}

void CConvertBatch::TrashSources(const CConvertTask& task) const
{
  // The source goes only after a converted output is where it belongs.
  if (!m_choices.deleteSources || task.state.load() != kStateFinished || task.result.load() != kResultCompleted)
    return;
  // The task's own result is not enough: with the output missing or 0 bytes long, the sources
  // stay.
  const QFileInfo output(task.OutputPath());
  if (!output.isFile() || output.size() <= 0)
    return;
  QStringList files = CollectSourceFiles(task.inputPath);
  // An output that is also among the collected sources must not be trashed with them.
  files.removeAll(output.canonicalFilePath());
  TrashFiles(files);
}

void CConvertBatch::TaskRunEnded(CConvertTask& task)
{
  // Comes before the task leaves the map, so IsRowRunning stays true until the sources are dealt
  // with.
  TrashSources(task);
  // The copy shares ownership of the task, so erasing the map entry cannot destroy it while this
  // method still runs.
  RunningRow ended;
  {
    // Released before the Send below: this object's thread takes the same mutex in IsRowRunning
    // and OnPausedChanged, and waiting for that thread with the lock held could deadlock.
    std::lock_guard lock(m_runningMutex);
    if (const auto found = m_running.find(&task); found != m_running.end()) {
      ended = found->second;
      m_running.erase(found);
    }
  }
  m_mailbox.Send([this, id = ended.id] { FinishRow(id); });
}

bool CConvertBatch::IsRowRunning(quint64 id) const
{
  std::lock_guard lock(m_runningMutex);
  return std::any_of(m_running.cbegin(), m_running.cend(),
                     [id](const auto& running) { return running.second.id == id; });
}

CConvertBatch::RunningRow CConvertBatch::RunningRowOf(const CConvertTask& task) const
{
  std::lock_guard lock(m_runningMutex);
  const auto found = m_running.find(&task);
  // A task not in the map gives id 0. Row ids start at 1, so a later lookup with it finds no row
  // and nothing is redrawn.
  return found != m_running.end() ? found->second : RunningRow();
}

void CConvertBatch::FinishRow(quint64 id)
{
  ConvertRow* entry = m_model.RowById(id);
  if (!entry)
    return;
  ApplyTaskChange(entry->view, *entry->task);
  entry->view.running = false;
  ResetTaskProgress(entry->view);
  m_model.RefreshRow(m_model.RowOfId(id));
  emit rowFinished(id);
}

// The observer's calls come from the threads of every running task.
void CConvertBatch::OnTaskChanged(CConvertTask& task)
{
  const quint64 id = RunningRowOf(task).id;
  m_mailbox.Post([this, id] { RefreshRunningRow(id, false); });
}

void CConvertBatch::OnNotice(CConvertTask&, const QString& text)
{
  m_mailbox.Post([this, text] { emit runNotice(text); });
}

void CConvertBatch::OnTaskProgress(CConvertTask& task)
{
  // Progress arrives twice a second; one pending redraw a row is enough.
  const RunningRow running = RunningRowOf(task);
  // exchange returns the old value: the first report finds false and queues a redraw, and later
  // ones find true and return until that redraw begins.
  if (!running.progressQueued || running.progressQueued->exchange(true))
    return;
  m_mailbox.Post([this, id = running.id, queued = running.progressQueued] {
    // Cleared before the redraw, so progress reported during it queues another one instead of
    // being lost.
    queued->store(false);
    RefreshRunningRow(id, true);
  });
}

void CConvertBatch::RefreshRunningRow(quint64 id, bool progress)
{
  ConvertRow* entry = m_model.RowById(id);
  if (!entry)
    return;
  if (progress)
    ApplyTaskProgress(entry->view, *entry->task, entry->runClock.isValid() ? entry->runClock.elapsed() : 0);
  else
    ApplyTaskChange(entry->view, *entry->task);
  // The calls above write the look of a running task, so the paused look has to be laid over it
  // last.
  if (IsPaused() && entry->task->state.load() == kStateRunning)
    ApplyPausedLook(entry->view, *entry->task);
  m_model.RefreshRow(m_model.RowOfId(id));
}

void CConvertBatch::OnPausedChanged(bool paused)
{
  std::vector<quint64> ids;
  {
    // Only the ids are copied under the lock. The redraws emit signals, and a slot that calls
    // IsRowRunning would lock the same mutex again.
    std::lock_guard lock(m_runningMutex);
    for (const auto& [task, row] : m_running)
      ids.push_back(row.id);
  }
  for (quint64 id : ids) {
    ConvertRow* entry = m_model.RowById(id);
    if (!entry)
      continue;
    // The rate before the pause says nothing of the time left after it.
    if (!paused)
      entry->view.timeLeft.Reset();
    RefreshRunningRow(id, false);
    // After a resume, a converting row shows its progress at once instead of waiting for the next
    // report.
    if (!paused && entry->task->stage.load() == kStageConverting)
      RefreshRunningRow(id, true);
  }
  emit pausedChanged(paused);
}

void CConvertBatch::OnWorkerEnded()
{
  // The last tasks may have ended before a row that joined was taken: the run
  // goes on with it, unless the user stopped it.
  bool joinedLeft = false;
  for (auto it = m_joining.begin(); it != m_joining.end();) {
    if (m_model.RowById(*it)) {
      joinedLeft = true;
      ++it;
    } else {
      it = m_joining.erase(it);
    }
  }
  if (joinedLeft && !StopWasRequested()) {
    // Set before the worker starts, because PreRun reads it to keep the finished rows out of the
    // new run.
    m_continuing = true;
    if (StartWorker(this) == WorkerStart::Started)
      return;
    m_continuing = false;
  }
  // Only "Waiting" is taken back; a row still being read keeps its own text.
  for (quint64 id : m_joining) {
    ConvertRow* entry = m_model.RowById(id);
    if (entry && entry->view.statusText == QLatin1String("Waiting")) {
      entry->view.statusText.clear();
      m_model.RefreshRow(m_model.RowOfId(id));
    }
  }
  m_joining.clear();
  emit ended();
}
