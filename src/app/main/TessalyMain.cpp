#include "app/AppInfo.h"
#include "app/AppSettings.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"

#include <QApplication>

int main(int argc, char** argv)
{
  QApplication application(argc, argv);
  // The per-user storage is keyed by maker and title.
  QApplication::setOrganizationName(MakerName());
  QApplication::setApplicationName(AppTitle());
  QApplication::setApplicationVersion(AppVersion());
  // Lets the desktop match the windows to tessaly.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("tessaly"));

  CMediaFormatCatalog catalog;
  CTessalyApp tessaly(AppSettings(), catalog);
  return tessaly.Run();
}
