#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessaly::test {

struct CliRunOptions {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  bool mergedChannels = false;  // standard error into `out`, in the order written
  int timeoutMs = 180000;
};

struct CliResult {
  int exitCode = -1;  // -1 when it crashed or was killed for taking too long
  QString out;
  QString err;
};

// tessaly-cli with these arguments, standard input empty, run to its end.
CliResult RunCli(const QStringList& args, const CliRunOptions& options = {});

}  // namespace tessaly::test
