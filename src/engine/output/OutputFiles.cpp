#include "engine/output/OutputFiles.h"

#include "engine/output/ClaimLock.h"

#include "services/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString JoinName(const QString& folder, const QString& name)
{
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

bool Exists(const QString& path)
{
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

QString ErrnoText(int error)
{
  return QString::fromLocal8Bit(std::strerror(error));
}

// The longest file name the folder takes, and a name's length as its file
// system counts it: bytes of the encoded name here, UTF-16 units on Windows.
int NameLimit(const QString& folder)
{
#ifdef Q_OS_WIN
  Q_UNUSED(folder);
  return 255;
#else
  const long limit =
      ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), _PC_NAME_MAX);
  return limit > 0 && limit < 4096 ? static_cast<int>(limit) : 255;
#endif
}

int NameLength(const QString& name)
{
#ifdef Q_OS_WIN
  return static_cast<int>(name.size());
#else
  return static_cast<int>(QFile::encodeName(name).size());
#endif
}

// The title of a temporary name, cut at a character's end where the prefix
// would push the name past the limit; room is kept for the "-0000.ts" of an
// HLS output's segments. The final name is the caller's and stays whole.
QString TemporaryTitle(const QString& title, const QString& prefix, const QString& extension, int limit)
{
  const int around = NameLength(prefix) + NameLength(QStringLiteral(" (9999)")) +
                     std::max(NameLength(extension), NameLength(QStringLiteral("-00000.ts")));
  const int room = std::max(1, limit - around);
  QString cut = title;
  while (cut.size() > 1 && NameLength(cut) > room) {
    cut.chop(1);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
      cut.chop(1);
  }
  return cut;
}

}  // namespace

QString TemporaryOutputName(const QString& outputPath, const QString& prefix, int n)
{
  const QString folder = GetFolderOfPath(outputPath);
  const QString extension = GetFileExtension(outputPath);
  const QString title = TemporaryTitle(GetFileTitle(outputPath), prefix, extension, NameLimit(folder));
  return JoinName(folder, prefix + (n <= 1 ? title : QStringLiteral("%1 (%2)").arg(title).arg(n)) + extension);
}

QString ClaimTemporaryOutput(const QString& outputPath, const QString& prefix, QString* failure,
                             const std::function<bool(const QString&)>& usable, CClaimLock* lock)
{
  QString lastError;
  for (int n = 1; n < 10000; ++n) {
    const QString candidate = TemporaryOutputName(outputPath, prefix, n);
    if (Exists(candidate) || (usable && !usable(candidate)))
      continue;
    if (lock) {
      const int created = lock->CreateLocked(candidate, &lastError);
      if (created == 0)
        return candidate;
      if (created > 0)
        continue;  // another run took it between the check and the open
      break;
    }
    QFile file(candidate);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return candidate;
    if (Exists(candidate))
      continue;  // another run took it between the check and the open
    lastError = file.errorString();
    break;
  }
  if (failure)
    *failure = lastError.isEmpty() ? QStringLiteral("no free temporary name") : lastError;
  return {};
}

int RenameNoReplace(const QString& from, const QString& to, QString* failure)
{
#ifdef Q_OS_WIN
  if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                  reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), MOVEFILE_WRITE_THROUGH))
    return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
    return 1;
  if (failure)
    *failure = QStringLiteral("error %1").arg(error);
  return -1;
#else
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno == EEXIST)
    return 1;
  if (errno != EINVAL && errno != ENOSYS) {
    if (failure)
      *failure = ErrnoText(errno);
    return -1;
  }
#endif
  // File systems without the flag: a hard link fails when the name is taken.
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return 0;
  }
  if (errno == EEXIST)
    return 1;
  const int linkError = errno;
  if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == EXDEV) {
    // No hard links here either: the best left is a check just before the move.
    if (Exists(to))
      return 1;
    if (::rename(source.constData(), target.constData()) == 0)
      return 0;
  }
  if (failure)
    *failure = ErrnoText(errno);
  return -1;
#endif
}

int RenameReplace(const QString& from, const QString& to, QString* failure)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
  // Exchanged, then the old file deleted: a rename over a file just written
  // makes some file systems flush it first (seconds for a large output),
  // and the target is never absent either way.
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  struct stat existing {};
  if (::lstat(target.constData(), &existing) == 0 && (S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode)) &&
      ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
    ::unlink(source.constData());
    return 0;
  }
#endif
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                          error);
  if (!error)
    return 0;
  if (failure)
    *failure = QString::fromLocal8Bit(error.message().c_str());
  return -1;
}

bool IsSameFile(const QString& a, const QString& b)
{
  if (a.isEmpty() || b.isEmpty())
    return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                                std::filesystem::path(b.toStdU16String()), error);
  return !error && same;
}

namespace {

// Empty when the file does not exist.
QString FileIdentity(const QString& path)
{
#ifdef Q_OS_WIN
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.toLower();
#else
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0)
    return {};
  return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
#endif
}

}  // namespace

void CFileIdentitySet::Add(const QString& path)
{
  if (!path.isEmpty())
    m_paths << path;
}

void CFileIdentitySet::Add(const QStringList& paths)
{
  for (const QString& path : paths)
    Add(path);
}

bool CFileIdentitySet::Contains(const QString& path) const
{
  if (m_paths.isEmpty())
    return false;
  const QString id = FileIdentity(path);
  if (id.isEmpty())
    return false;
  for (; m_resolved < m_paths.size(); ++m_resolved) {
    if (const QString input = FileIdentity(m_paths[m_resolved]); !input.isEmpty())
      m_ids.insert(input);
  }
  return m_ids.contains(id);
}

PlaceResult PlaceFileWithRetries(const QString& source, const QString& target, PlaceMode mode, const PlaceRetry& retry,
                                 const std::atomic<int>* stopFlag, QString* failure)
{
  const auto stopped = [stopFlag] { return stopFlag && stopFlag->load() != 0; };
  for (int attempt = 1;; ++attempt) {
    const int moved =
        mode == PlaceMode::Replace ? RenameReplace(source, target, failure) : RenameNoReplace(source, target, failure);
    if (moved == 0)
      return PlaceResult::Placed;
    if (moved > 0)
      return PlaceResult::TargetTaken;
    if (!QFileInfo::exists(source) || attempt >= retry.tries || stopped())
      return PlaceResult::Failed;
    // In short steps, so that a stop is not kept waiting.
    for (int waited = 0; waited < retry.intervalMs; waited += 100) {
      if (stopped())
        return PlaceResult::Failed;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, retry.intervalMs - waited)));
    }
  }
}
