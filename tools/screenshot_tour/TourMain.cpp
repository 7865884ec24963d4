// Takes pictures of the desktop program's windows for documentation and for
// looking at the program without a screen. Runs the real main window on
// settings, data and Videos folders of its own, so the pictures show a first
// start and the user's own settings and files stay untouched.
//   screenshot_tour [options] FOLDER [FILE...]
// With files, it pictures only the window started with them, as "Open With"
// starts it. scripts/screenshots.sh generates the media and runs the tours.
#include "ScreenshotTour.h"
#include "app/AppInfo.h"
#include "app/gui/MainDlg.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Points every per-user folder into the private root before anything reads
// them: settings, data, cache, temporary files, the home folder, and the
// Videos folder that the pages convert into.
void IsolateUserFolders(const QString& root)
{
  const QDir base(root);
  for (const char* sub : {"config", "data", "cache", "tmp", "Videos"})
    base.mkpath(QString::fromLatin1(sub));
  const auto set = [&base](const char* name, const char* sub) {
    ::setenv(name, base.filePath(QString::fromLatin1(sub)).toLocal8Bit().constData(), 1);
  };
  set("XDG_CONFIG_HOME", "config");
  set("XDG_DATA_HOME", "data");
  set("XDG_CACHE_HOME", "cache");
  set("XDG_STATE_HOME", "state");
  set("TMPDIR", "tmp");
  ::setenv("HOME", root.toLocal8Bit().constData(), 1);
  QFile dirs(base.filePath(QStringLiteral("config/user-dirs.dirs")));
  if (dirs.open(QIODevice::WriteOnly))
    dirs.write("XDG_VIDEOS_DIR=\"" + base.filePath(QStringLiteral("Videos")).toLocal8Bit() + "\"\n");
}

// "LEFT,TOP,WIDTH,HEIGHT" as a stored window placement; false when malformed.
bool ParsePlacement(const QString& text, MainWindowPlacement& placement)
{
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4)
    return false;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok)
      return false;
  }
  placement = {values[0], values[1], values[2], values[3]};
  return placement.IsStored();
}

}  // namespace

int main(int argc, char** argv)
{
  // Made before the application object so that nothing reads the user's folders first.
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tessaly-tour-XXXXXX"));
  if (!root.isValid()) {
    std::fprintf(stderr, "screenshot_tour: no private folder\n");
    return 1;
  }
  IsolateUserFolders(root.path());

  QApplication application(argc, argv);
  QApplication::setOrganizationName(MakerName());
  QApplication::setApplicationName(AppTitle());
  QApplication::setApplicationVersion(AppVersion());

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Takes pictures of the desktop program's windows."));
  parser.addHelpOption();
  const QCommandLineOption media(QStringLiteral("media"),
                                 QStringLiteral("Folder with long/long_stream.m3u8, short/holiday_2024_evening.m3u8 "
                                                "and short/clip.mp4 for the convert page."),
                                 QStringLiteral("folder"));
  const QCommandLineOption segments(QStringLiteral("segments"), QStringLiteral("Folder of .ts segments to merge."),
                                    QStringLiteral("folder"));
  const QCommandLineOption input(QStringLiteral("input"), QStringLiteral("A row's input for its dialogs."),
                                 QStringLiteral("file"));
  const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The row's converted file."),
                                  QStringLiteral("file"));
  const QCommandLineOption placement(QStringLiteral("placement"),
                                     QStringLiteral("A stored main window placement: LEFT,TOP,WIDTH,HEIGHT."),
                                     QStringLiteral("rect"));
  const QCommandLineOption minimum(QStringLiteral("minimum"),
                                   QStringLiteral("Every window at the smallest size it allows."));
  parser.addOptions({media, segments, input, output, placement, minimum});
  parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go."));
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files the program starts with."),
                               QStringLiteral("[file...]"));
  parser.process(application);
  QStringList files = parser.positionalArguments();
  if (files.isEmpty())
    parser.showHelp(2);

  ScreenshotTourOptions tour;
  tour.folder = QDir::current().absoluteFilePath(files.takeFirst());
  tour.media = parser.value(media);
  tour.segments = parser.value(segments);
  tour.sampleInput = parser.value(input);
  tour.sampleOutput = parser.value(output);
  tour.minimumSize = parser.isSet(minimum);
  for (QString& file : files)
    file = QDir::current().absoluteFilePath(file);

  CAppSettings& settings = AppSettings();
  if (parser.isSet(placement)) {
    MainWindowPlacement stored;
    if (!ParsePlacement(parser.value(placement), stored)) {
      std::fprintf(stderr, "screenshot_tour: --placement needs LEFT,TOP,WIDTH,HEIGHT\n");
      return 2;
    }
    // Stored as a previous run leaves it; the program reads it at start-up.
    settings.Load();
    settings.SetMainWindow(stored);
    settings.Save();
  }

  CMediaFormatCatalog catalog;
  CTessalyApp tessaly(settings, catalog);
  tessaly.OpenFiles(files);
  if (tessaly.InitInstance() != 0) {
    tessaly.ExitInstance();
    return 1;
  }
  CMainDlg* window = tessaly.CreateMainWindow();
  StartScreenshotTour(tessaly, tour);
  window->exec();
  tessaly.ExitInstance();
  return 0;
}
