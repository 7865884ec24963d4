/*
 * Opens files in the player program, or hands each one to the desktop when the player is not an
 * executable file. Process starts go through one replaceable launcher, with a detached QProcess as
 * the default.
 */
#include "PlayFiles.h"

#include "DesktopLauncher.h"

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

// Returns the previous launcher so that the caller can put it back.
PlayerLauncher SetPlayerLauncher(PlayerLauncher launcher)
{
  return std::exchange(CurrentLauncher(), std::move(launcher));
}

QString GetPlayerPathIn(const QString& programFolder)
{
  QString folder = QDir::cleanPath(QDir::fromNativeSeparators(programFolder.trimmed()));
  // A blank folder means the one this program runs from.
  if (programFolder.trimmed().isEmpty())
    folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("Pavanne.exe");
#else
  const QString name = QStringLiteral("Pavanne");
#endif
  return QDir(folder).filePath(name);
}

void PlayFilesWith(const QString& playerPath, const QStringList& paths)
{
  if (paths.isEmpty())
    return;
  const QFileInfo player(playerPath);
  if (player.isFile() && player.isExecutable()) {
    // All paths go to a single player process as its arguments.
    Launch(player.absoluteFilePath(), paths);
    return;
  }
  for (const QString& path : paths)
    OpenDesktopUrl(QUrl::fromLocalFile(path));
}

