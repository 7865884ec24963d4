#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaly::test {

struct CliRunOptions {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  bool mergedChannels = false;    // standard error into `out`, in the order written
  QByteArray standardInput = {};  // written to standard input, which then ends; empty: nothing at all
  int timeoutMs = 180000;
};

struct CliResult {
  int exitCode = -1;  // -1 when it crashed or was killed for taking too long
  QString out;
  QString err;
};

// tessaly-cli with these arguments and the options' standard input, run to its end.
CliResult RunCli(const QStringList& args, const CliRunOptions& options = {});

// tessaly-cli running in the background, for a test that acts while it runs
// (signals it, answers it, looks at its files). Killed if still running when
// the session ends.
class CCliSession final {
 public:
  // Standard input is the options'; `childSetup` runs in the child before the
  // program starts, after its standard channels are set up (to put a
  // terminal in place of one, say).
  explicit CCliSession(const QStringList& args, const CliRunOptions& options = {},
                       const std::function<void()>& childSetup = {});
  ~CCliSession();
  CCliSession(const CCliSession&) = delete;
  CCliSession& operator=(const CCliSession&) = delete;

  bool Started() const { return m_started; }
  qint64 Pid() const { return m_process.processId(); }
  // Reads standard output until `done` holds (it is asked again after each
  // read), the program has ended or timeoutMs have passed; whether it holds.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);
  // The same until standard output shows the text.
  bool WaitForOutput(const QString& text, int timeoutMs = 30000);
  // Standard output so far.
  const QString& Out() const { return m_out; }
  void Signal(int signal);
  // Waits for the end: the exit code (-1 when it crashed or did not end) and
  // everything it printed.
  CliResult Finish(int timeoutMs = 60000);

 private:
  void ReadOutput();

  QProcess m_process;
  bool m_started = false;
  QString m_out;
  QString m_err;
};

}  // namespace tessaly::test
