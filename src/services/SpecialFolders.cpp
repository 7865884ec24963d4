/*
 * Asks Qt for the platform's writable video or music folder and returns it with native separators,
 * creating it with its missing parents first if the caller wants that.
 */
#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString SpecialFolder(QStandardPaths::StandardLocation location, bool create)
{
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty())
    return {};
  if (create)
    QDir().mkpath(path);
  return QDir::toNativeSeparators(path);
}

}  // namespace

QString GetMyVideosFolder(bool create)
{
  return SpecialFolder(QStandardPaths::MoviesLocation, create);
}

QString GetMyMusicFolder(bool create)
{
  return SpecialFolder(QStandardPaths::MusicLocation, create);
}
