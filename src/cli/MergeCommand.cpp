#include "CliBatch.h"
#include "CliCommand.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/ConvertTask.h"
#include "services/PathUtils.h"
#include "services/SegmentSort.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char kUsage[] =
    "Usage: tessaly-cli merge [OPTIONS] SEGMENT...\n"
    "Joins segment files (.ts) into one file, by the encoder when the segments can be\n"
    "read on their own, else by appending their bytes.\n"
    "\n"
    "  --output DIR        destination folder\n"
    "  --same-folder       write the output beside the first segment\n"
    "  --name NAME         output file name (default: the first segment's name without\n"
    "                      its number, or its folder's name; extension .mp4)\n"
    "  --keep-order        join in the order given (default: sorted by name and number)\n"
    "  --overwrite MODE    prompt, rename, overwrite or skip when the output exists\n"
    "                      (default: the stored setting)\n";

struct MergeCommandOptions {
  QStringList segments;
  QString outputFolder;
  bool sameFolder = false;
  QString name;
  bool keepOrder = false;
  int overwrite = -1;  // -1: the stored policy
};

int Parse(const QStringList& args, MergeCommandOptions& options, QString& error)
{
  bool filesOnly = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (filesOnly || !arg.startsWith(QLatin1Char('-'))) {
      options.segments << QDir::cleanPath(QFileInfo(arg).absoluteFilePath());
      continue;
    }
    QString name = arg;
    QString value;
    bool hasValue = false;
    if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue)
        return true;
      if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(name);
        return false;
      }
      value = args[++i];
      return true;
    };
    if (name == QLatin1String("--")) {
      filesOnly = true;
    } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      CliOut(QString::fromLatin1(kUsage));
      return 1;
    } else if (name == QLatin1String("--output")) {
      if (!takeValue())
        return -1;
      options.outputFolder = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
    } else if (name == QLatin1String("--same-folder")) {
      options.sameFolder = true;
    } else if (name == QLatin1String("--name")) {
      if (!takeValue())
        return -1;
      if (value.isEmpty() || value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\'))) {
        error = QStringLiteral("--name takes a file name without a folder");
        return -1;
      }
      options.name = value;
    } else if (name == QLatin1String("--keep-order")) {
      options.keepOrder = true;
    } else if (name == QLatin1String("--overwrite")) {
      if (!takeValue() || ParseOverwriteMode(value, options.overwrite, error) != 0)
        return -1;
    } else {
      error = QStringLiteral("unknown option \"%1\"").arg(arg);
      return -1;
    }
  }
  if (options.sameFolder == !options.outputFolder.isEmpty()) {
    error = QStringLiteral("give a destination: either --output DIR or --same-folder");
    return -1;
  }
  if (options.segments.isEmpty()) {
    error = QStringLiteral("no segment given");
    return -1;
  }
  return 0;
}

int RunMergeCommand(const QStringList& args)
{
  MergeCommandOptions options;
  QString error;
  const int parsed = Parse(args, options, error);
  if (parsed == 1)
    return 0;
  if (parsed != 0) {
    CliErr(QStringLiteral("tessaly-cli merge: %1\n").arg(CliShown(error)));
    return 2;
  }
  if (!options.keepOrder)
    AutoSortSegments(options.segments);

  auto task = std::make_unique<CConvertTask>();
  task->kind = kTaskMerge;
  task->segments = options.segments;
  task->options.Reset();
  task->options.flags = options.sameFolder ? kOptionSameFolder : 0;
  task->options.outputFolder = options.outputFolder;
  task->options.outputName = options.name.isEmpty() ? ProposedMergeTitle(options.segments.first()) : options.name;

  CAppSettings settings;
  settings.Load();
  CMediaFormatCatalog catalog;
  catalog.Load(CMediaFormatCatalog::DefaultFolder());
  CCliTerminal terminal;
  InstallInterruptHandler();
  CCliBatch batch(terminal, MakeCliEnvironment(catalog, settings, terminal, options.overwrite));
  const QString label = options.segments.size() == 1 ? QFileInfo(options.segments.first()).fileName()
                                                     : QStringLiteral("%1 segments").arg(options.segments.size());
  batch.AddTask(std::move(task), label);
  return batch.Execute();
}

const CliCommandRegistration kRegistration({
    QStringLiteral("merge"),
    QStringLiteral("merge [--output DIR | --same-folder] [--name NAME] [--keep-order] [--overwrite MODE] SEGMENT..."),
    QStringLiteral("join segment files (.ts) into one file"),
    RunMergeCommand,
});

}  // namespace
