#pragma once

#include <QStringList>

#include <functional>
#include <vector>

// One sub-command of tessaly-cli. Each command file registers itself with a
// static CliCommandRegistration, so adding a command touches no other file.
struct CliCommand {
  QString name;
  QString usage;    // one line: "probe FILE..."
  QString summary;  // one line
  std::function<int(const QStringList& args)> run;
};

const std::vector<CliCommand>& CliCommands();

struct CliCommandRegistration {
  explicit CliCommandRegistration(CliCommand command);
};

// Output helpers that write UTF-8 (or the locale's encoding) to the terminal.
void CliOut(const QString& text);  // standard output, no newline added
void CliErr(const QString& text);  // standard error, no newline added
// Text from outside (a file name, a path, a reason that names them) as one
// line: control characters are shown escaped ("\n", "\t", "\x1b"), so that a
// name cannot break a line or move the cursor.
QString CliShown(const QString& text);
