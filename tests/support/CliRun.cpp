/*
 * Runs the command-line program for tests, either to its end in one call or as a session that a
 * test can watch and signal. Both ways set the input, environment and channel mode before the
 * start, because QProcess applies them at launch, and write input bytes only afterwards. A session
 * gathers text in m_out and m_err through ReadOutput, which runs inside WaitFor and Finish, so Out
 * is only as fresh as the last of those calls.
 */
#include "CliRun.h"

#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace tessaly::test {

namespace {

// The bytes, then the end of the input; nothing when there are none (the input is the null device).
void WriteInput(QProcess& process, const QByteArray& bytes)
{
  if (bytes.isEmpty())
    return;
  process.write(bytes);
  // A child that reads to the end of its input would otherwise wait for more.
  process.closeWriteChannel();
}

}  // namespace

CliResult RunCli(const QStringList& args, const CliRunOptions& options)
{
  QProcess process;
  if (options.standardInput.isEmpty())
    process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessEnvironment(options.environment);
  if (options.mergedChannels)
    process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(CliPath(), args);
  WriteInput(process, options.standardInput);
  CliResult result;
  // On a timeout the result keeps its defaults, exit code -1 and empty texts; whatever was printed
  // is dropped.
  if (!process.waitForFinished(options.timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  result.err = QString::fromLocal8Bit(process.readAllStandardError());
  return result;
}

CCliSession::CCliSession(const QStringList& args, const CliRunOptions& options, const std::function<void()>& childSetup)
{
  if (options.standardInput.isEmpty())
    m_process.setStandardInputFile(QProcess::nullDevice());
  if (childSetup)
    m_process.setChildProcessModifier(childSetup);
  m_process.setProcessEnvironment(options.environment);
  if (options.mergedChannels)
    m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start(CliPath(), args);
  m_started = m_process.waitForStarted(30000);
  if (m_started)
    WriteInput(m_process, options.standardInput);
}

CCliSession::~CCliSession()
{
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished();
  }
}

void CCliSession::ReadOutput()
{
  m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
  m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
}

bool CCliSession::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  // Reads once before the first question, so output that is already waiting can satisfy it.
  ReadOutput();
  while (!done() && clock.elapsed() < timeoutMs && m_process.state() == QProcess::Running) {
    // Slices of 50 ms let a condition that does not depend on output, such as a file appearing, be
    // asked again while the program is silent.
    m_process.waitForReadyRead(50);
    ReadOutput();
  }
  return done();
}

bool CCliSession::WaitForOutput(const QString& text, int timeoutMs)
{
  return WaitFor([this, &text] { return m_out.contains(text); }, timeoutMs);
}

void CCliSession::Signal(int signal)
{
  // The process id is 0 once the program has ended, and kill with 0 would signal the test's own
  // process group.
  if (m_process.state() == QProcess::Running)
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
}

CliResult CCliSession::Finish(int timeoutMs)
{
  CliResult result;
  // The state is looked at first because waitForFinished returns false for a process that has
  // already ended. A timeout kills nothing here; the destructor does that.
  const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
  ReadOutput();
  result.out = m_out;
  result.err = m_err;
  if (ended && m_process.exitStatus() == QProcess::NormalExit)
    result.exitCode = m_process.exitCode();
  return result;
}

}  // namespace tessaly::test
