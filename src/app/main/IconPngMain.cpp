// Writes the program icon as PNG files for the desktop's icon theme:
//   tessaly_icons FOLDER SIZE...
// gives FOLDER/hicolor/SIZExSIZE/apps/com.brindlow.Tessaly.png for each size,
// painted by the same code as the windows' icon.
#include "ui/AppIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
  // Painting needs no screen; the build may run without one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList args = QGuiApplication::arguments().mid(1);
  if (args.size() < 2) {
    std::fputs("usage: tessaly_icons FOLDER SIZE...\n", stderr);
    return 2;
  }
  const QDir root(args.first());
  for (const QString& text : args.mid(1)) {
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size <= 0)
      return 2;
    const QString folder = root.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
    if (!QDir().mkpath(folder) ||
        !PaintAppIcon(size).toImage().save(QDir(folder).filePath(QStringLiteral("com.brindlow.Tessaly.png")), "PNG"))
      return 1;
  }
  return 0;
}
