/*
 * Runs a child program to its end, collects its output in bounded buffers and ends it on a stop
 * request or time limit. RunProcess ties the child to this program, starts it and then polls; each
 * step empties the pipes, checks the time limit and moves a CStopSequence forward. The other
 * functions can also be used alone by code that polls a child of its own. TieChildToParent has to
 * come before the start, because its work runs in the new child.
 */
#include "Process.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <csignal>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// With a limit of 10, 8 bytes held and 5 arriving, the tail mode drops the 3 oldest bytes, while
// the other mode takes 2 and reports the cut.
void AppendBounded(QByteArray& target, const QByteArray& chunk, int64_t limit, bool keepTail, bool* truncated)
{
  if (chunk.isEmpty())
    return;
  if (keepTail) {
    target += chunk;
    if (target.size() > limit)
      target.remove(0, target.size() - limit);
    return;
  }
  const int64_t room = limit - target.size();
  if (chunk.size() > room) {
    if (truncated)
      *truncated = true;
    if (room > 0)
      target += chunk.left(room);
    return;
  }
  target += chunk;
}

}  // namespace

void CStopSequence::Begin()
{
  // RunProcess calls this at every step while the flag is set; a restart would push both deadlines
  // back each time.
  if (!m_sinceStop.isValid())
    m_sinceStop.start();
}

bool CStopSequence::Advance(QProcess& process)
{
  return Advance([&process] { process.terminate(); },
                 [&process] {
                   process.kill();
                   process.waitForFinished(-1);
                 });
}

bool CStopSequence::Advance(const std::function<void()>& terminate, const std::function<void()>& kill)
{
  if (!m_sinceStop.isValid() || m_sinceStop.elapsed() < m_graceMs)
    return false;
  // Terminate and kill never happen in one call, so even after a late poll the child gets one more
  // step to end in order. With 10000 and 2000 they come at about 10 and 12 seconds after Begin.
  if (!m_terminated) {
    terminate();
    m_terminated = true;
    return false;
  }
  if (m_sinceStop.elapsed() < m_graceMs + m_killAfterMs)
    return false;
  kill();
  return true;
}

void TieChildToParent(QProcess& process, bool ownProcessGroup)
{
#ifdef Q_OS_UNIX
  // Taken before the fork, since getpid in the child would give the child's own id.
  const pid_t parent = ::getpid();
  // Runs in the child between fork and exec: async-signal-safe calls only.
  process.setChildProcessModifier([parent, ownProcessGroup] {
    if (ownProcessGroup)
      ::setpgid(0, 0);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request was in place.
    if (::getppid() != parent)
      ::_exit(127);
#endif
  });
#else
  Q_UNUSED(process);
  Q_UNUSED(ownProcessGroup);
#endif
}

bool SuspendChild(qint64 pid, bool suspend)
{
  // For kill(), zero and negative ids address process groups, not a single child.
  if (pid <= 0)
    return false;
#ifdef Q_OS_UNIX
  return ::kill(pid_t(pid), suspend ? SIGSTOP : SIGCONT) == 0;
#else
  Q_UNUSED(suspend);
  return false;
#endif
}

int RunProcess(const QString& program, const QStringList& arguments, const std::atomic<int>* stopFlag,
               const RunProcessOptions& options)
{
  if (program.isEmpty())
    return -1;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // A tool that reads its input sees the end at once instead of waiting for it.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!options.standardOutput)
    process.setStandardOutputFile(QProcess::nullDevice());
  if (!options.errorTail)
    process.setStandardErrorFile(QProcess::nullDevice());
  if (!options.workingDirectory.isEmpty())
    process.setWorkingDirectory(options.workingDirectory);
  if (options.standardOutput)
    options.standardOutput->clear();
  if (options.outputTruncated)
    *options.outputTruncated = false;

  TieChildToParent(process);
  process.start();
  if (!process.waitForStarted(-1))
    return -1;

  auto drain = [&] {
    if (options.standardOutput)
      AppendBounded(*options.standardOutput, process.readAllStandardOutput(), options.maxOutputBytes, false,
                    options.outputTruncated);
    if (options.errorTail)
      AppendBounded(*options.errorTail, process.readAllStandardError(), options.maxErrorBytes, true, nullptr);
  };

  CStopSequence stop(options.stopGraceMs, 2000);
  bool overTime = false;
  QElapsedTimer running;
  running.start();
  if (options.timedOut)
    *options.timedOut = false;
  while (!process.waitForFinished(100)) {
    drain();
    // waitForFinished is also false for a process that has already ended, so the state has to be
    // checked to leave the loop.
    if (process.state() == QProcess::NotRunning)
      break;
    if (options.timeoutMs > 0 && running.elapsed() >= options.timeoutMs) {
      overTime = true;
      process.kill();
      process.waitForFinished(-1);
      break;
    }
    if (stopFlag && stopFlag->load() != 0)
      stop.Begin();
    if (stop.Advance(process))
      break;
  }
  // Picks up what arrived after the last step's drain.
  drain();

  // The stop flag outranks the exit code and the time limit: a tool that ended well still gives 1
  // when the flag is set by now.
  if (stopFlag && stopFlag->load() != 0)
    return 1;
  if (overTime) {
    if (options.timedOut)
      *options.timedOut = true;
    return -1;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return -1;
  return 0;
}

QString JoinCommandLine(const QString& program, const QStringList& arguments)
{
  QString line;
  auto add = [&line](const QString& token) {
    if (!line.isEmpty())
      line += QLatin1Char(' ');
    if (token.isEmpty() || token.contains(QLatin1Char(' ')) || token.contains(QLatin1Char('"')))
      line += QLatin1Char('"') + token + QLatin1Char('"');
    else
      line += token;
  };
  add(program);
  for (const QString& argument : arguments)
    add(argument);
  return line;
}
