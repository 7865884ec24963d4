#include "FolderTree.h"

#include <QDir>
#include <QFileInfo>

int CreateFolderTree(const QString& input)
{
  if (input.trimmed().isEmpty())
    return -1;
  const QString path = QDir::fromNativeSeparators(input);
  const QFileInfo info(path);
  if (info.exists())
    return info.isDir() ? 1 : -1;  // a file in the way is no folder to write into
  // A root that does not exist (a missing drive) cannot be created.
  if (QDir(path).isRoot())
    return -1;
  QDir().mkpath(path);
  return QFileInfo(path).isDir() ? 0 : -1;
}
