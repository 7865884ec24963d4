#include "CliRun.h"

#include "TestEnv.h"

#include <QProcess>

namespace tessaly::test {

CliResult RunCli(const QStringList& args, const CliRunOptions& options)
{
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessEnvironment(options.environment);
  if (options.mergedChannels)
    process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(CliPath(), args);
  CliResult result;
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

}  // namespace tessaly::test
