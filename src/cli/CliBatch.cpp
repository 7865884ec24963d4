/*
 * Runs a list of conversions for the command line, shows their progress and turns the outcome into
 * an exit code. AddTask fills the list first; Execute then starts a worker, which fetches tasks
 * through TakeNextTask and reports back through TaskRunEnded. Meanwhile the main thread wakes
 * every 200 ms, draws from the tasks' atomics and snapshots, and checks the flag that the signal
 * handler sets. The same flag is the worker's stop flag, so one Ctrl+C reaches both sides.
 */
#include "CliBatch.h"

#include "CliCommand.h"

#include "engine/task/ConvertTask.h"
#include "services/TextFormat.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {

// Zero until a signal asks for a stop, then 2 for the rest of the run; nothing here resets it.
std::atomic<int> g_interrupt{0};
std::atomic<int> g_signal{0};  // the first signal that asked to stop
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The first signal only leaves a note for the other threads. A second one, even of another kind,
// restores the default action and raises it again, so a stop that hangs can still be broken off.
extern "C" void OnInterrupt(int signal)
{
  int none = 0;
  // Replaces only a zero, so SIGINT followed by SIGTERM still counts as SIGINT. It comes before
  // the flag is set, so whoever sees the flag also finds the signal number.
  g_signal.compare_exchange_strong(none, signal);
  if (g_interrupt.exchange(2) != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

// Drops fractions of a second and treats negative times as zero: 65000000 gives "1:05" and
// 3725000000 gives "1:02:05".
QString Clock(int64_t us)
{
  const int64_t seconds = std::max<int64_t>(0, us / 1000000);
  if (seconds >= 3600)
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                             static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return QString::asprintf("%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

QString Bytes(int64_t bytes)
{
  return bytes > 0 ? FormatByteSize(bytes) : QStringLiteral("0 bytes");
}

// Picks the words for a task's state: a generic word while it runs without a text of its own,
// "Waiting" while idle, otherwise its text with the detail after a colon. FailureDetail only steps
// in when the status has no detail.
QString StatusText(const CConvertTask& task)
{
  const TaskStatus status = task.GetStatus();
  if (task.state.load() == kStateRunning && status.text.isEmpty())
    return task.stage.load() >= kStageConverting ? QStringLiteral("Converting") : QStringLiteral("Preparing");
  if (task.state.load() == kStateIdle)
    return QStringLiteral("Waiting");
  QString text = status.text;
  QString detail = status.detail;
  if (detail.isEmpty())
    detail = task.FailureDetail();
  if (!detail.isEmpty())
    text += QStringLiteral(": ") + detail;
  return text;
}

}  // namespace

void InstallInterruptHandler()
{
  // A terminal that closes or a service manager that stops the program gets
  // the same orderly end as Ctrl+C: the encoder stops and nothing is left.
  std::signal(SIGINT, OnInterrupt);
#ifdef SIGTERM
  std::signal(SIGTERM, OnInterrupt);
#endif
#ifdef SIGHUP
  std::signal(SIGHUP, OnInterrupt);
#endif
}
// Follows the shell convention of 128 plus the signal number, so SIGINT (2) gives 130 and SIGTERM
// (15) gives 143. Without a recorded signal it answers as for SIGINT.
int InterruptExitCode()
{
  const int signal = g_signal.load();
  return 128 + (signal > 0 ? signal : SIGINT);
}
bool InterruptRequested()
{
  return g_interrupt.load() != 0;
}
std::atomic<int>* InterruptFlag()
{
  return &g_interrupt;
}

// Builds the full line and a coarser key. The text changes with every byte, the key only with the
// status or a new step of ten percent, so output that goes to a file gets a new line at 50% but
// not at 43%.
StatusLine DescribeStatus(int index, int count, const QString& name, const CConvertTask& task, int64_t elapsedMs)
{
  const QString status = StatusText(task);
  StatusLine line;
  // Name and status go in through one call, so a "%1" inside a file name is not taken for a
  // placeholder.
  line.text = QStringLiteral("[%1/%2] %3  %4").arg(index + 1).arg(count).arg(CliShown(name), CliShown(status));
  line.key = line.text;
  if (task.state.load() != kStateRunning || task.stage.load() != kStageConverting)
    return line;
  // At least one millisecond, because the speeds below divide by it.
  const double seconds = std::max<int64_t>(elapsedMs, 1) / 1000.0;
  int percent = -1;
  // Source 0 counts bytes; any other value means the encoder reports time and size.
  if (task.progressSource.load() == 0) {
    const ByteProgress bytes = task.GetByteProgress();
    percent = bytes.total > 0 ? static_cast<int>(std::clamp<int64_t>(bytes.done * 100 / bytes.total, 0, 100)) : 0;
    line.text += QStringLiteral("  %1%  %2 / %3  %4/s")
                     .arg(percent)
                     .arg(Bytes(bytes.done), Bytes(bytes.total), Bytes(static_cast<int64_t>(bytes.done / seconds)));
  } else {
    // Time is the better measure and is used when the duration is known. Otherwise the size is set
    // against the segments' total, and with neither the percentage is left out.
    const EncoderProgress progress = task.GetEncoderProgress();
    const int64_t total = progress.totalDuration;
    const int64_t sizeTotal = task.segmentsTotalSize.load();
    if (total > 0)
      percent = static_cast<int>(std::clamp<int64_t>(progress.currentTime * 100 / total, 0, 100));
    else if (sizeTotal > 0)
      percent = static_cast<int>(std::clamp<int64_t>(progress.currentSize * 100 / sizeTotal, 0, 100));
    if (percent >= 0)
      line.text += QStringLiteral("  %1%").arg(percent);
    line.text += QStringLiteral("  %1").arg(Clock(progress.currentTime));
    if (total > 0)
      line.text += QStringLiteral(" / %1").arg(Clock(total));
    line.text += QStringLiteral("  %1").arg(Bytes(progress.currentSize));
    // Media time over elapsed time: 120 seconds of media done in 60 seconds shows as 2.00x.
    if (progress.currentTime > 0)
      line.text += QStringLiteral("  %1x").arg(progress.currentTime / 1e6 / seconds, 0, 'f', 2);
  }
  // An unknown percentage of -1 divides to 0 and so shares the step of 0 to 9.
  line.key += QStringLiteral(" %1").arg(percent / 10);
  return line;
}

CCliBatch::CCliBatch(CCliTerminal& terminal, RunEnvironment environment) : m_terminal(terminal)
{
  m_clock.start();
  SetRunEnvironment(std::move(environment));
  // One flag for the whole batch: Ctrl+C sets it at once, so that a child
  // tool killed by the same Ctrl+C is seen as a stop and not as a failure.
  SetStopFlag(InterruptFlag());
}

// The worker calls back into this object and holds plain pointers to its tasks, so it is stopped
// while the entries still exist.
CCliBatch::~CCliBatch()
{
  StopWorker();
}

// Call it before Execute: the list has no lock. Each entry is allocated on its own, so its address
// stays the same when the vector grows.
void CCliBatch::AddTask(std::unique_ptr<CConvertTask> task, const QString& name)
{
  auto entry = std::make_unique<Entry>();
  entry->task = std::move(task);
  entry->name = name;
  m_entries.push_back(std::move(entry));
}

// Hands out each task once, in the order added, and returns null at the end. The batch keeps
// ownership.
CConvertTask* CCliBatch::TakeNextTask(const std::atomic<int>*)
{
  if (m_next >= static_cast<int>(m_entries.size()))
    return nullptr;
  Entry& entry = *m_entries[m_next++];
  entry.task->ResetForRun();
  entry.startedMs = m_clock.elapsed();
  // Set last, because DrawRunning looks at an entry once this is true and then needs the reset
  // state and the start time.
  entry.running = true;
  return entry.task.get();
}

// Only looks ahead; m_next stays put, so TakeNextTask will still return this task.
CConvertTask* CCliBatch::FollowingTask()
{
  return m_next < static_cast<int>(m_entries.size()) ? m_entries[m_next]->task.get() : nullptr;
}

void CCliBatch::TaskRunEnded(CConvertTask& task)
{
  for (size_t index = 0; index < m_entries.size(); ++index) {
    Entry& entry = *m_entries[index];
    if (entry.task.get() != &task)
      continue;
    // Cleared before the notice goes out, so that DrawRunning stops redrawing a task whose final
    // line is due.
    entry.running = false;
    NotifyTaskDone(static_cast<int>(index), task);
    return;
  }
}

// Called from every running task's thread: nothing here touches shared state
// but the terminal, which locks itself.
void CCliBatch::OnTaskChanged(CConvertTask&) {}
void CCliBatch::OnTaskProgress(CConvertTask&) {}

void CCliBatch::OnNotice(CConvertTask&, const QString& text)
{
  m_terminal.PrintLines(QStringLiteral("tessaly-cli: %1").arg(text));
}

namespace {

// "[2/5] name 45%": a running task's part of the shared line.
QString ShortStatus(int index, int count, const QString& name, const CConvertTask& task)
{
  QString text = QStringLiteral("[%1/%2] %3").arg(index + 1).arg(count).arg(CliShown(name));
  if (task.state.load() == kStateIdle)
    return text + QStringLiteral(" Waiting");  // taken, waits for a video encode's turn
  if (task.stage.load() < kStageConverting)
    return text + QStringLiteral(" Preparing");
  int percent = -1;
  if (task.progressSource.load() == 0) {
    const ByteProgress bytes = task.GetByteProgress();
    if (bytes.total > 0)
      percent = static_cast<int>(std::clamp<int64_t>(bytes.done * 100 / bytes.total, 0, 100));
  } else if (const EncoderProgress progress = task.GetEncoderProgress(); progress.totalDuration > 0) {
    percent = static_cast<int>(std::clamp<int64_t>(progress.currentTime * 100 / progress.totalDuration, 0, 100));
  }
  // Without a known total it shows "Converting", where DescribeStatus shows 0% for bytes.
  return percent >= 0 ? text + QStringLiteral(" %1%").arg(percent) : text + QStringLiteral(" Converting");
}

}  // namespace

// Draws one full line for a single task and a joined line of short parts for several. Output that
// is not a terminal gets separate lines per task.
void CCliBatch::DrawRunning()
{
  const int count = static_cast<int>(m_entries.size());
  std::vector<int> running;
  for (int index = 0; index < count; ++index) {
    // A task that has just finished gets its final line from OnTaskDone.
    const Entry& entry = *m_entries[index];
    if (entry.running.load() && entry.task->state.load() != kStateFinished)
      running.push_back(index);
  }
  if (running.empty())
    return;
  if (!m_terminal.OutputIsTerminal()) {
    // Printed lines cannot be redrawn: each task prints when its own line changes.
    for (int index : running) {
      Entry& entry = *m_entries[index];
      const StatusLine line = DescribeStatus(index, count, entry.name, *entry.task, ElapsedMs(entry));
      // The key is kept per entry; with one shared key, two tasks taking turns would differ each
      // time and print on every tick.
      if (line.key == entry.lastKey)
        continue;
      entry.lastKey = line.key;
      m_terminal.ShowStatusLine(line.text, line.key, false);
    }
    return;
  }
  QString text;
  if (running.size() == 1) {
    const Entry& entry = *m_entries[running.front()];
    text = DescribeStatus(running.front(), count, entry.name, *entry.task, ElapsedMs(entry)).text;
  } else {
    QStringList parts;
    for (int index : running)
      parts << ShortStatus(index, count, m_entries[index]->name, *m_entries[index]->task);
    text = parts.join(QStringLiteral("  |  "));
  }
  // A line longer than the terminal would wrap, and the next redraw could not erase it.
  if (const int columns = m_terminal.Columns(); columns > 4 && text.size() >= columns)
    text = text.left(columns - 4) + QStringLiteral("...");
  m_terminal.ShowStatusLine(text, text, false);
}

void CCliBatch::OnTaskDone(int index, CConvertTask& task)
{
  const Entry& entry = *m_entries[index];
  const StatusLine line = DescribeStatus(index, static_cast<int>(m_entries.size()), entry.name, task, ElapsedMs(entry));
  m_terminal.ShowStatusLine(line.text, line.key, true);
}

// The pointer is null before Execute sets up its loop and after it has left it.
void CCliBatch::OnWorkerEnded()
{
  if (m_loop)
    m_loop->quit();
}

// The checks run from strong to weak: 1 if the worker does not start, the signal's code if a stop
// left something incomplete, 1 for any other incomplete task, then the code for gaps, and 0 for a
// full success.
int CCliBatch::Execute()
{
  if (StartWorker(&m_owner) != WorkerStart::Started)
    return 1;
  // Status lines are drawn here, on the main thread, from the tasks' snapshots.
  QEventLoop loop;
  m_loop = &loop;
  QTimer tick;
  tick.setInterval(200);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    // A signal handler must not call into Qt or take locks, so the stop is carried out here, at
    // most one tick later.
    if (InterruptRequested() && HasWorker())
      StopWorker();
    if (!HasWorker()) {
      loop.quit();
      return;
    }
    DrawRunning();
  });
  tick.start();
  // Calling quit on a loop that is not yet running has no effect, so a worker that has already
  // ended must not lead into exec.
  if (HasWorker())
    loop.exec();
  // The loop is a local object; a late OnWorkerEnded must not find a pointer to it.
  m_loop = nullptr;
  PrintSummary();
  const bool allCompleted = std::all_of(m_entries.cbegin(), m_entries.cend(), [](const auto& entry) {
    return entry->task->state.load() == kStateFinished && entry->task->result.load() == kResultCompleted;
  });
  // Ctrl+C that ended the recording of a live stream ended it as asked.
  if (InterruptRequested() && !allCompleted)
    return InterruptExitCode();
  for (const auto& entry : m_entries) {
    if (entry->task->state.load() != kStateFinished || entry->task->result.load() != kResultCompleted)
      return 1;
  }
  // Done as asked, but not whole: a script must not take it for a clean run.
  const bool gaps = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                [](const auto& entry) { return entry->task->CompletedWithGaps(); });
  return gaps ? kExitCompletedWithGaps : 0;
}

namespace {

// " (video copied, audio encoded)": how each stream of a conversion was made.
QString StreamsText(const CConvertTask& task)
{
  QStringList parts;
  // Any other handling value adds nothing, so a missing stream is not mentioned.
  auto add = [&parts](const char* name, int handling) {
    if (handling == CConvertTask::kStreamCopied)
      parts << QStringLiteral("%1 copied").arg(QLatin1String(name));
    else if (handling == CConvertTask::kStreamEncoded)
      parts << QStringLiteral("%1 encoded").arg(QLatin1String(name));
    else if (handling == CConvertTask::kStreamCopiedAndEncoded)
      parts << QStringLiteral("%1 copied and encoded").arg(QLatin1String(name));
  };
  add("video", task.videoHandling.load());
  add("audio", task.audioHandling.load());
  return parts.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

void CCliBatch::PrintSummary()
{
  QString text = QStringLiteral("\nSummary:\n");
  for (const auto& entry : m_entries) {
    const CConvertTask& task = *entry->task;
    // A stop can leave tasks that were never taken; they are listed too, as "Not run".
    QString status = task.state.load() == kStateFinished ? StatusText(task) : QStringLiteral("Not run");
    text += QStringLiteral("  %1  %2").arg(CliShown(entry->name), CliShown(status));
    if (task.result.load() == kResultCompleted) {
      text += QStringLiteral("  -> %1").arg(CliShown(QDir::toNativeSeparators(task.OutputPath())));
      if (task.kind == kTaskMerge)
        text += task.mergeMethod.load() == kMergeEncoder ? QStringLiteral(" (joined by the encoder)")
                                                         : QStringLiteral(" (bytes appended)");
      else
        text += StreamsText(task);
    }
    text += QLatin1Char('\n');
    // Only the last line of the encoder's output is shown, and only for a failed task.
    const QString tail = task.EncoderErrorTail();
    if (task.result.load() == kResultFailed && !tail.isEmpty())
      text += QStringLiteral("      encoder: %1\n").arg(CliShown(tail.section(QLatin1Char('\n'), -1)));
  }
  m_terminal.PrintLines(text);
}

// Returns 0 and sets the policy, or returns -1 with an error text and leaves the policy as it was.
// The words must match exactly, including case.
int ParseOverwriteMode(const QString& text, int& policy, QString& error)
{
  if (text == QLatin1String("prompt"))
    policy = OVERWRITE_PROMPT;
  else if (text == QLatin1String("rename"))
    policy = OVERWRITE_ALWAYS_NEW_NAME;
  else if (text == QLatin1String("overwrite"))
    policy = OVERWRITE_ALWAYS_REPLACE;
  else if (text == QLatin1String("skip"))
    policy = OVERWRITE_ALWAYS_CANCEL;
  else {
    error = QStringLiteral("--overwrite takes prompt, rename, overwrite or skip");
    return -1;
  }
  return 0;
}

// A negative overwrite value keeps the policy from the settings. The environment stores pointers
// and references to all three objects, so they must outlive it.
RunEnvironment MakeCliEnvironment(const CMediaFormatCatalog& catalog, CAppSettings& settings, CCliTerminal& terminal,
                                  int overwrite)
{
  // Held in memory only: the command line never saves the settings.
  if (overwrite >= 0)
    settings.SetOverwrite(overwrite);
  RunEnvironment environment;
  environment.catalog = &catalog;
  environment.settings = &settings;
  environment.probeOutput = false;  // nothing here shows the output's media information
  environment.builtInCopy = [&settings] { return settings.BuiltInCopy(); };
  // With input from a pipe or a file nobody can answer, so the prompt stays unset. Otherwise the
  // question gets the interrupt flag along, so that Ctrl+C can reach it too.
  if (terminal.InputIsTerminal()) {
    environment.prompt = [&terminal](const FileExistsQuestion& question) {
      return terminal.Ask(question, InterruptFlag());
    };
  }
  return environment;
}
