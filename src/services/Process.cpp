#include "Process.h"

#include <QElapsedTimer>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <csignal>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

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

void TieChildToParent(QProcess& process, bool ownProcessGroup)
{
#ifdef Q_OS_UNIX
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

int RunProcess(const QString& program, const QStringList& arguments, const std::atomic<int>* stopFlag,
               const RunProcessOptions& options)
{
  if (program.isEmpty())
    return -1;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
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

  bool stopSeen = false;
  bool terminated = false;
  QElapsedTimer sinceStop;
  while (!process.waitForFinished(100)) {
    drain();
    if (process.state() == QProcess::NotRunning)
      break;
    if (!stopFlag)
      continue;
    if (!stopSeen && stopFlag->load() != 0) {
      stopSeen = true;
      sinceStop.start();
    }
    if (stopSeen && sinceStop.elapsed() >= options.stopGraceMs) {
      if (!terminated) {
        process.terminate();
        terminated = true;
      } else if (sinceStop.elapsed() >= options.stopGraceMs + 2000) {
        process.kill();
        process.waitForFinished(-1);
        break;
      }
    }
  }
  drain();

  if (stopFlag && stopFlag->load() != 0)
    return 1;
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
