/*
 * Turns a list of segment files into a single merge task and runs it through the same batch
 * machinery that takes any task. Parse checks the arguments and makes the paths absolute;
 * RunMergeCommand then sorts the segments, fills the task from them and hands it to the batch,
 * whose result becomes the exit status. Sorting has to come before the task is filled, because the
 * task's segment list, the proposed output name and the label are all taken from the sorted list.
 */
#include "CliBatch.h"
#include "CliCommand.h"
#include "CliParser.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/task/ConvertTask.h"
#include "services/PathUtils.h"
#include "services/SegmentSort.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kMergeUsage = QStringLiteral("merge [options] SEGMENT...");

// Once Parse has returned Parsed, segments is not empty and exactly one of outputFolder and
// sameFolder is set. RunMergeCommand relies on both, as it calls segments.first() without a check.
struct MergeCommandOptions {
  QStringList segments;
  QString outputFolder;
  bool sameFolder = false;
  // Empty when --name was not given; the name is then proposed from the first segment.
  QString name;
  bool keepOrder = false;
  bool allowGaps = false;
  int overwrite = -1;  // -1: the stored policy
};

CliParseResult Parse(const QStringList& args, MergeCommandOptions& options, QString& error)
{
  CCliParser parser(kMergeUsage,
                    QStringLiteral("Joins segment files (.ts) into one file, by the encoder when the segments\n"
                                   "can be read on their own, else by appending their bytes."));
  parser.AddOption(
      QCommandLineOption(QStringLiteral("output"), QStringLiteral("Destination folder."), QStringLiteral("DIR")));
  parser.AddOption(
      QCommandLineOption(QStringLiteral("same-folder"), QStringLiteral("Write the output beside the first segment.")));
  parser.AddOption(QCommandLineOption(
      QStringLiteral("name"),
      QStringLiteral("Output file name (default: the first segment's name without its number, or its folder's "
                     "name; extension .mp4)."),
      QStringLiteral("NAME")));
  parser.AddOption(QCommandLineOption(QStringLiteral("keep-order"),
                                      QStringLiteral("Join in the order given (default: sorted by name and number).")));
  parser.AddOption(QCommandLineOption(
      QStringLiteral("allow-gaps"),
      QStringLiteral("Join segments cut short anyway: the output closes up what each lacks, the status is "
                     "\"Completed with gaps\" naming each one, and the exit status is 3.")));
  parser.AddOption(QCommandLineOption(
      QStringLiteral("overwrite"),
      QStringLiteral("When the output exists: prompt, rename, overwrite or skip (default: the stored setting)."),
      QStringLiteral("MODE")));
  parser.AddPositional(QStringLiteral("SEGMENT..."), QStringLiteral("The segment files, .ts or any media."));
  // Help and parse errors leave here, before the checks below, so that asking for help does not
  // end in a complaint about a missing destination.
  if (const CliParseResult result = parser.Parse(args, error); result != CliParseResult::Parsed)
    return result;

  // The working folder is asked once: a merge may name thousands of segments.
  const QDir here = QDir::current();
  // In /work, "a/../s1.ts" becomes "/work/s1.ts"; an absolute path is only cleaned.
  for (const QString& segment : parser.Positional())
    options.segments << QDir::cleanPath(QDir::isAbsolutePath(segment) ? segment : here.absoluteFilePath(segment));
  if (parser.IsSet(QStringLiteral("output")))
    options.outputFolder = QDir::cleanPath(QFileInfo(parser.Value(QStringLiteral("output"))).absoluteFilePath());
  options.sameFolder = parser.IsSet(QStringLiteral("same-folder"));
  options.keepOrder = parser.IsSet(QStringLiteral("keep-order"));
  options.allowGaps = parser.IsSet(QStringLiteral("allow-gaps"));
  if (parser.IsSet(QStringLiteral("name"))) {
    options.name = parser.Value(QStringLiteral("name"));
    // Both separators are refused on every platform, so "a/b" and "a\b" fail alike. An empty value
    // is refused too, since it would otherwise pass for an option not given.
    if (options.name.isEmpty() || options.name.contains(QLatin1Char('/')) || options.name.contains(QLatin1Char('\\'))) {
      error = QStringLiteral("--name takes a file name without a folder");
      return CliParseResult::Failed;
    }
  }
  // Without the option the mode parser is not called and overwrite stays -1.
  if (parser.IsSet(QStringLiteral("overwrite")) &&
      ParseOverwriteMode(parser.Value(QStringLiteral("overwrite")), options.overwrite, error) != 0)
    return CliParseResult::Failed;
  // Equal sides mean that both destinations were given (true == true) or neither was (false ==
  // false); either is an error. This comes before the segment check, so a command with no
  // arguments is told about the destination first.
  if (options.sameFolder == !options.outputFolder.isEmpty()) {
    error = QStringLiteral("give a destination: either --output DIR or --same-folder");
    return CliParseResult::Failed;
  }
  if (options.segments.isEmpty()) {
    error = QStringLiteral("no segment given");
    return CliParseResult::Failed;
  }
  return CliParseResult::Parsed;
}

int RunMergeCommand(const QStringList& args)
{
  MergeCommandOptions options;
  QString error;
  const CliParseResult parsed = Parse(args, options, error);
  if (parsed == CliParseResult::HelpShown)
    return 0;
  if (parsed == CliParseResult::Failed) {
    CliErr(QStringLiteral("tessaly-cli merge: %1\nUsage: tessaly-cli %2\n").arg(CliShown(error), kMergeUsage));
    return 2;
  }
  // Sorts in place. With --keep-order the first segment given also decides the proposed output
  // name.
  if (!options.keepOrder)
    AutoSortSegments(options.segments);

  auto task = std::make_unique<CConvertTask>();
  task->kind = kTaskMerge;
  task->segments = options.segments;
  task->allowGaps = options.allowGaps;
  // Reset comes first so that it cannot undo the values set below it.
  task->options.Reset();
  task->options.flags = options.sameFolder ? kOptionSameFolder : 0;
  task->options.outputFolder = options.outputFolder;
  task->options.outputName = options.name.isEmpty() ? ProposedMergeTitle(options.segments.first()) : options.name;

  // Locals are destroyed in reverse order, so settings, catalogue and terminal, declared ahead of
  // the batch, outlive it and the environment built from them.
  CAppSettings settings;
  settings.Load();
  CMediaFormatCatalog catalog;
  catalog.Load(CMediaFormatCatalog::DefaultFolder());
  CCliTerminal terminal;
  InstallInterruptHandler();
  CCliBatch batch(terminal, MakeCliEnvironment(catalog, settings, terminal, options.overwrite));
  const QString label = options.segments.size() == 1 ? QFileInfo(options.segments.first()).fileName()
                                                     : QStringLiteral("%1 segments").arg(options.segments.size());
  // The batch takes ownership; task is null from here on.
  batch.AddTask(std::move(task), label);
  return batch.Execute();
}

const CliCommandRegistration kRegistration({
    QStringLiteral("merge"),
    QStringLiteral("merge [--output DIR | --same-folder] [--name NAME] [--keep-order] [--allow-gaps] [--overwrite "
                   "MODE] SEGMENT..."),
    QStringLiteral("Joins segment files (.ts) into one file."),
    RunMergeCommand,
});

}  // namespace
