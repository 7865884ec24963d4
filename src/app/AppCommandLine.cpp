/*
 * Reads the command line in one pass into option flags and absolute file paths, and supplies the
 * help and version texts. An unknown option does not end the pass; it is recorded as an error
 * beside whatever else was read. The argument list must come without the program name, which would
 * otherwise be taken for a file.
 */
#include "AppCommandLine.h"

#include "AppInfo.h"

#include <QDir>
#include <QFileInfo>

AppCommandLine ParseAppCommandLine(const QStringList& args, const QString& currentFolder)
{
  AppCommandLine line;
  bool filesOnly = false;
  const QDir base(currentFolder);
  for (const QString& arg : args) {
    // A lone "-" is taken as a file name, and after "--" so is everything else, even "--help".
    if (!filesOnly && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
      if (arg == QLatin1String("--"))
        filesOnly = true;
      else if (arg == QLatin1String("--new-window"))
        line.newWindow = true;
      else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
        line.help = true;
      else if (arg == QLatin1String("--version"))
        line.version = true;
      else if (line.error.isEmpty())
        line.error = QStringLiteral("unknown option \"%1\"").arg(arg);
      continue;
    }
    // An empty argument would otherwise resolve to the base folder itself.
    if (arg.isEmpty())
      continue;
    // With the base "/home/u", "../a.ts" becomes "/home/a.ts".
    line.files << QDir::cleanPath(base.absoluteFilePath(arg));
  }
  return line;
}

bool WantsHelpOrVersion(const QStringList& args)
{
  for (const QString& arg : args) {
    // Stops where the full parse stops reading options, so a file named "--help" after "--" does
    // not ask for help.
    if (arg == QLatin1String("--"))
      return false;
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("--version"))
      return true;
  }
  return false;
}

QString AppUsageText()
{
  return QStringLiteral(
      "Usage: tessaly [--new-window] [FILE...]\n"
      "Converts HLS playlists to single media files and merges .ts segments.\n"
      "\n"
      "Playlists, .m3u and .pls lists and media files go to the convert page; when\n"
      "every file is a .ts segment, they go to the merge page instead. When the\n"
      "program already runs, the files go to its window.\n"
      "\n"
      "  --new-window        open a window of its own even when the program runs\n"
      "  -h, --help          show this help\n"
      "  --version           show the version\n");
}

QString AppVersionText()
{
  return QStringLiteral("tessaly %1\n").arg(AppVersion());
}

bool AreAllSegments(const QStringList& files)
{
  // Without this check the loop would pass an empty list as all segments.
  if (files.isEmpty())
    return false;
  for (const QString& file : files) {
    if (QFileInfo(file).suffix().compare(QLatin1String("ts"), Qt::CaseInsensitive) != 0)
      return false;
  }
  return true;
}
