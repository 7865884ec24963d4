#include "ShellFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

int RecycleFile(const QString& path, QString* trashedPath)
{
  const QFileInfo info(path);
  if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
    return 1;
  // Without an existing data folder Qt 6.4 "trashes" into ./files of the
  // current directory; make sure the home trash can be created.
  const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
    return -1;
  QString where;
  if (!QFile::moveToTrash(path, &where))
    return -1;
  if (QFileInfo(where).isRelative()) {
    QFile::rename(where, path);
    return -1;
  }
  if (trashedPath)
    *trashedPath = where;
  return 0;
}

int RenameFile(const QString& oldPath, const QString& newPath, int /*flags*/)
{
  if (oldPath.isEmpty() || newPath.isEmpty())
    return -1;
  // QFile::rename refuses an existing target, as the shell rename does.
  return QFile::rename(oldPath, newPath) ? 0 : -1;
}
