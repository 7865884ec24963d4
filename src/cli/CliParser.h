#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

enum class CliParseResult {
  Parsed,
  HelpShown,  // the help was printed; the command ends with 0
  Failed,     // `error` says why; the command ends with 2
};

// The arguments of one command, read by QCommandLineParser. "--name value"
// and "--name=value" both work, "--" ends the options, and "--help" prints a
// help text made from the options themselves.
class CCliParser {
 public:
  // usage: the help's first line after "Usage: tessaly-cli ", for example
  // "convert [options] FILE|URL..."; description: what the command does.
  CCliParser(const QString& usage, const QString& description);

  void AddOption(const QCommandLineOption& option);
  void AddPositional(const QString& name, const QString& description);
  // Everything from the first positional argument on is positional, as a
  // command's own options follow its name.
  void StopAtFirstPositional()
  {
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    m_stopAtPositional = true;
  }

  CliParseResult Parse(const QStringList& args, QString& error);
  QString HelpText() const;
  QString UsageLine() const;

  bool IsSet(const QString& name) const { return m_parser.isSet(name); }
  QString Value(const QString& name) const { return m_parser.value(name); }
  QStringList Values(const QString& name) const { return m_parser.values(name); }
  QStringList Positional() const { return m_parser.positionalArguments(); }

 private:
  QString m_usage;
  QCommandLineParser m_parser;
  QList<QCommandLineOption> m_options;
  bool m_stopAtPositional = false;
};
