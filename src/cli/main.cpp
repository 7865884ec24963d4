/*
 * Runs the command-line program. CliCommandRegistration objects add commands to one shared list,
 * and main parses the program's own options up to the first positional word, then hands the words
 * after the command name to the command of that name. Error text that may carry outside input goes
 * through CliShown before CliErr writes it. The exit code is 0 for help and version, 2 for a usage
 * error, and otherwise what the command returns.
 */
#include "CliCommand.h"
#include "CliParser.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// The list is a local static, built on first use, so registration objects in other source files
// can add to it during static initialization, in whatever order those files are initialized.
std::vector<CliCommand>& Registry()
{
  static std::vector<CliCommand> commands;
  return commands;
}

// The commands are listed after the parser's own options.
QString CommandsText()
{
  QString text = QStringLiteral("\nCommands:\n");
  for (const CliCommand& command : CliCommands())
    text += QStringLiteral("  %1\n      %2\n").arg(command.usage, command.summary);
  return text;
}

}  // namespace

// Sorts the shared list in place at each call, so the order of registration does not show in the
// help. The reference is to the registry itself: adding a command while a caller loops over it
// could invalidate the loop.
const std::vector<CliCommand>& CliCommands()
{
  auto& commands = Registry();
  std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
  return commands;
}

CliCommandRegistration::CliCommandRegistration(CliCommand command)
{
  Registry().push_back(std::move(command));
}

void CliOut(const QString& text)
{
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void CliErr(const QString& text)
{
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

QString CliShown(const QString& text)
{
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Control characters are held back: below 0x20, 0x7f, and 0x80 to 0x9f. A backslash passes
    // unchanged, so the result is for reading and cannot be turned back into the original.
    if (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0)) {
      shown += c;
      continue;
    }
    switch (u) {
      case '\n':
        shown += QLatin1String("\\n");
        break;
      case '\r':
        shown += QLatin1String("\\r");
        break;
      case '\t':
        shown += QLatin1String("\\t");
        break;
      default:
        // Two hex digits are enough for the values that get here: 0x1b becomes "\x1b", and 0x07 is
        // padded to "\x07".
        shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        break;
    }
  }
  return shown;
}

namespace {

// What the core logs (a catalogue file kept aside, a preset skipped) is said
// once on standard error, in the program's own voice.
void PrintLogMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
  if (type == QtDebugMsg || type == QtInfoMsg)
    return;
  CliErr(QStringLiteral("tessaly-cli: %1\n").arg(CliShown(text)));
}

}  // namespace

int main(int argc, char** argv)
{
  // Installed before the application object, so that messages from its construction take this path
  // too.
  qInstallMessageHandler(PrintLogMessage);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brindlow"));
  QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
  const QStringList args = QCoreApplication::arguments().mid(1);
  CCliParser parser(QStringLiteral("COMMAND [options] [FILE...]"),
                    QStringLiteral("Converts HLS playlists and media files, and joins segments."));
  parser.AddOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version.")));
  parser.AddPositional(QStringLiteral("COMMAND"),
                       QStringLiteral("One of the commands below; COMMAND --help says more."));
  // What follows the command is the command's own.
  parser.StopAtFirstPositional();
  QString error;
  switch (parser.Parse(args, error)) {
    case CliParseResult::HelpShown:
      CliOut(CommandsText());
      return 0;
    case CliParseResult::Failed:
      CliErr(QStringLiteral("tessaly-cli: %1 (try --help)\n").arg(CliShown(error)));
      return 2;
    case CliParseResult::Parsed:
      break;
  }
  if (parser.IsSet(QStringLiteral("version"))) {
    CliOut(QStringLiteral("tessaly-cli %1\n").arg(QStringLiteral(TESSALY_VERSION)));
    return 0;
  }
  QStringList words = parser.Positional();
  if (words.isEmpty() || words.first() == QLatin1String("help")) {
    CliOut(parser.HelpText() + CommandsText());
    // Both cases print the same text, but a missing command counts as a usage error, while "help"
    // was asked for.
    return words.isEmpty() ? 2 : 0;
  }
  const QString name = words.takeFirst();
  for (const CliCommand& command : CliCommands()) {
    if (command.name == name)
      return command.run(words);
  }
  CliErr(QStringLiteral("tessaly-cli: unknown command \"%1\" (try --help)\n").arg(CliShown(name)));
  return 2;
}
