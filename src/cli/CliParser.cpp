/*
 * Checks a command's words in two passes: a scan of the long options for a missing or unwanted
 * value, then QCommandLineParser's own parse. Options are registered in the Qt parser and in a
 * list, because the scan looks them up in that list. Options have to be added before Parse; their
 * values are read from the Qt parser once it has returned Parsed.
 */
#include "CliParser.h"

#include "CliCommand.h"

namespace {

// The pointer refers into `options`, so it stays valid only while that list is unchanged; null
// means the name is unknown.
const QCommandLineOption* FindOption(const QList<QCommandLineOption>& options, const QString& name)
{
  for (const QCommandLineOption& option : options) {
    if (option.names().contains(name))
      return &option;
  }
  return nullptr;
}

QString Dashed(const QString& name)
{
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

CCliParser::CCliParser(const QString& usage, const QString& description) : m_usage(usage)
{
  m_parser.setApplicationDescription(description);
  // Parse calls QCommandLineParser::parse, which neither prints help nor exits, so help is an
  // ordinary option tested there.
  AddOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")));
}

void CCliParser::AddOption(const QCommandLineOption& option)
{
  m_parser.addOption(option);
  m_options << option;
}

void CCliParser::AddPositional(const QString& name, const QString& description)
{
  m_parser.addPositionalArgument(name, description);
}

CliParseResult CCliParser::Parse(const QStringList& args, QString& error)
{
  // The parser's own messages for these two are terse; say which option and what it wants.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1String("--") || (m_stopAtPositional && !arg.startsWith(QLatin1Char('-'))))
      break;
    if (!arg.startsWith(QLatin1String("--")))
      continue;
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    // For "--jobs=4" eq is 6, so mid(2, 4) gives "jobs"; without "=" a length of -1 takes the
    // rest.
    const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
    const QCommandLineOption* option = FindOption(m_options, name);
    // Unknown names are left to the parser below, which reports them.
    if (!option)
      continue;
    const bool takesValue = !option->valueName().isEmpty();
    if (!takesValue && eq >= 0) {
      error = QStringLiteral("--%1 takes no value").arg(name);
      return CliParseResult::Failed;
    }
    if (takesValue && eq < 0) {
      if (i + 1 >= args.size()) {
        error = QStringLiteral("--%1 needs a value").arg(name);
        return CliParseResult::Failed;
      }
      ++i;  // the value, whatever it looks like
    }
  }
  // QCommandLineParser takes the first word as the program's name and skips it, so one is put in
  // front.
  if (!m_parser.parse(QStringList{QStringLiteral("tessaly-cli")} + args)) {
    const QStringList unknown = m_parser.unknownOptionNames();
    error =
        unknown.isEmpty() ? m_parser.errorText() : QStringLiteral("unknown option \"%1\"").arg(Dashed(unknown.first()));
    return CliParseResult::Failed;
  }
  if (m_parser.isSet(QStringLiteral("help"))) {
    CliOut(HelpText());
    return CliParseResult::HelpShown;
  }
  return CliParseResult::Parsed;
}

QString CCliParser::UsageLine() const
{
  return QStringLiteral("Usage: tessaly-cli %1\n").arg(m_usage);
}

QString CCliParser::HelpText() const
{
  // The parser's first line names the program as it was started (a path);
  // the rest, the options and arguments, is its own.
  const QString text = m_parser.helpText();
  const qsizetype newline = text.indexOf(QLatin1Char('\n'));
  return UsageLine() + (newline < 0 ? QString() : text.mid(newline + 1));
}
