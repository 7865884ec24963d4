#include "PlayFiles.h"

#include "ui/DesktopLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

PlayerLauncher& CurrentLauncher()
{
  static PlayerLauncher launcher;
  return launcher;
}

bool Launch(const QString& program, const QStringList& arguments)
{
  if (const PlayerLauncher& launcher = CurrentLauncher())
    return launcher(program, arguments);
  return QProcess::startDetached(program, arguments);
}

}  // namespace

PlayerLauncher SetPlayerLauncher(PlayerLauncher launcher)
{
  return std::exchange(CurrentLauncher(), std::move(launcher));
}

QString GetPlayerPathIn(const QString& programFolder)
{
  QString folder = QDir::cleanPath(QDir::fromNativeSeparators(programFolder.trimmed()));
  if (programFolder.trimmed().isEmpty())
    folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("Pavanne.exe");
#else
  const QString name = QStringLiteral("Pavanne");
#endif
  return QDir(folder).filePath(name);
}

bool PlayFilesWith(const QString& playerPath, const QStringList& paths)
{
  if (paths.isEmpty())
    return true;
  const QFileInfo player(playerPath);
  if (player.isFile() && player.isExecutable())
    return Launch(player.absoluteFilePath(), paths);
  bool all = true;
  for (const QString& path : paths)
    all = OpenDesktopUrl(QUrl::fromLocalFile(path)) && all;
  return all;
}
