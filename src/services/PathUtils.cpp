#include "PathUtils.h"

namespace {

// A backslash separates folders on Windows only; elsewhere it is a letter of a name.
bool IsSeparator(QChar c)
{
#ifdef Q_OS_WIN
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
  return c == QLatin1Char('/');
#endif
}

// Index where the file name starts: after the last separator or a drive "X:".
qsizetype FileNameStart(const QString& path)
{
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (IsSeparator(path[i]))
      return i + 1;
  }
#ifdef Q_OS_WIN
  if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
    return 2;
#endif
  return 0;
}

}  // namespace

QString GetFolderOfPath(const QString& path)
{
  const qsizetype start = FileNameStart(path);
  if (start == 0)
    return {};
  qsizetype cut = start;
  // Keep the root of "/x" or "C:\x"; otherwise drop the separator too.
  if (cut > 0 && IsSeparator(path[cut - 1])) {
    const bool isRoot = cut == 1 || (cut == 3 && path[1] == QLatin1Char(':'));
    if (!isRoot)
      --cut;
  }
  return path.left(cut);
}

QString JoinPath(const QString& folder, const QString& name)
{
  if (folder.isEmpty())
    return name;
  if (IsSeparator(folder.back()))
    return folder + name;
  return folder + QLatin1Char('/') + name;
}

QString GetFileTitle(const QString& path)
{
  const QString name = path.mid(FileNameStart(path));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.left(dot) : name;
}

QString GetFileExtension(const QString& path)
{
  const QString name = path.mid(FileNameStart(path));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || name.mid(dot).contains(QLatin1Char(' ')))
    return {};
  return name.mid(dot);
}

int GetShortPath(const QString& path, QString& shortPath)
{
  if (path.isEmpty())
    return -1;
  shortPath = path;
  return 0;
}
