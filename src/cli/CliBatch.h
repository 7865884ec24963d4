#pragma once

#include "CliTerminal.h"
#include "engine/batch/TaskBatch.h"
#include "engine/run/ConvertRunner.h"
#include "engine/task/ITaskObserver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class CConvertTask;

// Exit status of a batch whose tasks all completed, some with gaps the user allowed.
inline constexpr int kExitCompletedWithGaps = 3;

// Runs the command line's tasks on the engine's worker, one status line per
// task, and stops like the desktop's Stop button on Ctrl+C. Tasks that run
// side by side share one redrawn line on a terminal; elsewhere each prints
// its own lines.
class CCliBatch final : public CTaskBatch, public ITaskObserver {
 public:
  CCliBatch(CCliTerminal& terminal, RunEnvironment environment);
  ~CCliBatch() override;

  // Takes the task; its name is what the status line and the summary show.
  void AddTask(std::unique_ptr<CConvertTask> task, const QString& name);
  // Runs every task and waits for the end. 0 when every task completed,
  // 128 + the signal after Ctrl+C (130), SIGTERM or SIGHUP, else 1.
  int Execute();

  bool PreRun() override { return true; }
  void PostRun() override {}

  void OnTaskChanged(CConvertTask& task) override;
  void OnTaskProgress(CConvertTask& task) override;
  void OnNotice(CConvertTask& task, const QString& text) override;

 private:
  CConvertTask* TakeNextTask(const std::atomic<int>* stopFlag) override;
  CConvertTask* FollowingTask() override;
  bool NoTaskFollows() override { return FollowingTask() == nullptr; }
  ITaskObserver* RunObserver() override { return this; }
  void TaskRunEnded(CConvertTask& task) override;
  void OnTaskDone(int index, CConvertTask& task) override;
  void OnWorkerEnded() override;
  void DrawRunning();
  void PrintSummary();

  struct Entry {
    std::unique_ptr<CConvertTask> task;
    QString name;
    std::atomic<int64_t> startedMs{0};  // on m_clock; written by the worker, read by the main thread
    std::atomic<bool> running{false};   // written by the worker, read by the main thread
    QString lastKey;                    // main thread: the key of the last line printed
  };
  // Time since the task started.
  int64_t ElapsedMs(const Entry& entry) const { return m_clock.elapsed() - entry.startedMs.load(); }

  CCliTerminal& m_terminal;
  QElapsedTimer m_clock;
  std::vector<std::unique_ptr<Entry>> m_entries;
  int m_next = 0;  // worker thread
  QObject m_owner;
  QEventLoop* m_loop = nullptr;
};

// The status line of one task: position, name, status text and, while it
// converts, percent, time done of total (or bytes), size and speed. `key`
// changes only with the status text and each ten percent: where lines cannot
// be redrawn in place, a new one is printed only when it changes.
struct StatusLine {
  QString text;
  QString key;
};
StatusLine DescribeStatus(int index, int count, const QString& name, const CConvertTask& task, int64_t elapsedMs);

// Ctrl+C, SIGTERM and SIGHUP: the first asks the batch to stop, the second ends the program.
void InstallInterruptHandler();
bool InterruptRequested();
// 128 + the signal that asked to stop.
int InterruptExitCode();
// The flag the tasks watch: set by Ctrl+C at once, so that a child tool
// killed by the same Ctrl+C is seen as a stop and not as a failure.
std::atomic<int>* InterruptFlag();

class CAppSettings;
class CMediaFormatCatalog;

// "prompt", "rename", "overwrite" or "skip" as a stored overwrite policy (0, 11, 12, 13). 0, or -1 with `error`.
int ParseOverwriteMode(const QString& text, int& policy, QString& error);
// The engine's surroundings for a command-line batch: the policy given on the
// command line (or the stored one, when -1) for this run only, and a question
// on the terminal when the policy is "prompt" and standard input is a
// terminal; otherwise a prompt takes the proposed new name.
RunEnvironment MakeCliEnvironment(const CMediaFormatCatalog& catalog, CAppSettings& settings, CCliTerminal& terminal,
                                  int overwrite);
