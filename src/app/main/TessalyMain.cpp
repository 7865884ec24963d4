#include "app/AppCommandLine.h"
#include "app/AppInfo.h"
#include "app/QueueFile.h"
#include "app/gui/AppInstance.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

#include <cstdio>

namespace {

QStringList RawArguments(int argc, char** argv)
{
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  return args;
}

void Print(std::FILE* stream, const QString& text)
{
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, bytes.size(), stream);
}

}  // namespace

int main(int argc, char** argv)
{
  // Answered before the application object, which needs a display.
  if (WantsHelpOrVersion(RawArguments(argc, argv))) {
    const AppCommandLine line = ParseAppCommandLine(RawArguments(argc, argv), QDir::currentPath());
    Print(stdout, line.help ? AppUsageText() : AppVersionText());
    return 0;
  }

  QApplication application(argc, argv);
  // The per-user storage is keyed by maker and title.
  QApplication::setOrganizationName(MakerName());
  QApplication::setApplicationName(AppTitle());
  QApplication::setApplicationVersion(AppVersion());
  // Lets the desktop match the windows to the installed .desktop file and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.brindlow.Tessaly"));

  // What Qt left of the arguments after taking its own (-platform and the like).
  const AppCommandLine line = ParseAppCommandLine(QApplication::arguments().mid(1), QDir::currentPath());
  if (!line.error.isEmpty()) {
    Print(stderr, QStringLiteral("tessaly: %1\n%2").arg(line.error, AppUsageText()));
    return 2;
  }

  CAppInstance instance;
  if (!line.newWindow) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, or when the running one does not answer, this
    // start opens its own window.
    if (instance.Register(bus) == CAppInstance::kOtherInstanceRuns && CAppInstance::HandOver(bus, line.files))
      return 0;
  }

  CMediaFormatCatalog catalog;
  CTessalyApp tessaly(AppSettings(), catalog);
  // A window opened beside the running one is a scratch list: it must not
  // write over the kept one.
  if (!line.newWindow)
    tessaly.queueFile = DefaultQueueFilePath();
  QObject::connect(&instance, &CAppInstance::openRequested, &tessaly, &CTessalyApp::OpenFiles);
  tessaly.OpenFiles(line.files);
  return tessaly.Run();
}
