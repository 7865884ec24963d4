#include "engine/output/ClaimLock.h"

#include "engine/output/HlsOutputSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr char kKeptAttribute[] = "user.tessaly.kept";
// The kept mark's value on a live recording's claimed file.
constexpr char kRecordingValue[] = "r";
// Written on the claim before it has a name: the proof that a file named like
// a claim is one, so that a user's file of the same name is never removed.
constexpr char kClaimAttribute[] = "user.tessaly.claim";
constexpr char kClaimValue[] = "1";

// File systems without extended attributes: a record per claim in the cache
// folder, keyed by device and inode, holding the claim's path.
QString ClaimRecordPath(const struct stat& info)
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Brindlow/Tessaly/claims/%1-%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

// False when neither an attribute nor a record could be written: such a
// claim is never removed by a later run.
bool MarkClaim(int fd, const QString& path, QString* record)
{
  if (::fsetxattr(fd, kClaimAttribute, kClaimValue, sizeof kClaimValue - 1, 0) == 0)
    return true;
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return false;
  const QString recordPath = ClaimRecordPath(info);
  if (!QDir().mkpath(QFileInfo(recordPath).absolutePath()))
    return false;
  QFile file(recordPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QFile::encodeName(path)) < 0)
    return false;
  *record = recordPath;
  return true;
}

bool IsProvenClaim(int fd, const struct stat& info, const QString& path)
{
  char mark[sizeof kClaimValue] = {};
  if (::fgetxattr(fd, kClaimAttribute, mark, sizeof mark) == ssize_t(sizeof kClaimValue - 1) &&
      std::memcmp(mark, kClaimValue, sizeof kClaimValue - 1) == 0)
    return true;
  QFile record(ClaimRecordPath(info));
  return record.open(QIODevice::ReadOnly) && record.readAll() == QFile::encodeName(path);
}
#endif

#ifdef Q_OS_UNIX
// Gives the dead recording at `path` its final name with " (partial)" added
// ("[converting] live.mp4" -> "live (partial).mp4", then "live (partial 2).mp4"
// ...), never over an existing file. The new path, or empty.
QString KeepPartialRecording(const QString& path, const QString& name, const QStringList& prefixes)
{
  QString title = name;
  for (const QString& prefix : prefixes) {
    if (title.startsWith(prefix)) {
      title = title.mid(prefix.size());
      break;
    }
  }
  const QFileInfo final(title);
  const QString base = final.completeBaseName();
  const QString extension = final.suffix().isEmpty() ? QString() : QLatin1Char('.') + final.suffix();
  const QDir folder = QFileInfo(path).dir();
  const QByteArray from = QFile::encodeName(path);
  for (int i = 1; i <= 100; ++i) {
    const QString candidate =
        folder.filePath(i == 1 ? QStringLiteral("%1 (partial)%2").arg(base, extension)
                               : QStringLiteral("%1 (partial %2)%3").arg(base).arg(i).arg(extension));
    // A link fails where the name is taken: no file of the user's is ever replaced.
    if (::link(from.constData(), QFile::encodeName(candidate).constData()) == 0) {
      ::unlink(from.constData());
      return candidate;
    }
    if (errno != EEXIST)
      return {};
  }
  return {};
}
#endif

}  // namespace

CClaimLock::~CClaimLock()
{
  Release();
}

void CClaimLock::Release()
{
#ifdef Q_OS_UNIX
  // The run ended in order: its file was removed, placed or kept, and is no
  // later run's to clear.
  if (m_fd >= 0) {
    ::fremovexattr(m_fd, kClaimAttribute);
    // A recording that ended in order is an output like any other; one kept
    // for another reason since (MarkKept) keeps that mark.
    char kept = 0;
    if (m_recording && ::fgetxattr(m_fd, kKeptAttribute, &kept, 1) == 1 && kept == kRecordingValue[0])
      ::fremovexattr(m_fd, kKeptAttribute);
    ::close(m_fd);
  }
  m_recording = false;
  if (!m_record.isEmpty())
    QFile::remove(m_record);
  m_record.clear();
#endif
  m_fd = -1;
}

void CClaimLock::MarkRecording()
{
#ifdef Q_OS_UNIX
  if (m_fd >= 0 && ::fsetxattr(m_fd, kKeptAttribute, kRecordingValue, 1, 0) == 0)
    m_recording = true;
#endif
}

void CClaimLock::MarkKept()
{
#ifdef Q_OS_UNIX
  if (m_fd >= 0)
    ::fsetxattr(m_fd, kKeptAttribute, "1", 1, 0);
#endif
}

int CClaimLock::CreateLocked(const QString& path, QString* failure)
{
  Release();
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
#ifdef O_TMPFILE
  // A nameless file, locked, then given its name: it never exists unlocked.
  if (const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); fd >= 0) {
    ::flock(fd, LOCK_EX);
    MarkClaim(fd, path, &m_record);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
      m_fd = fd;
      return 0;
    }
    const int error = errno;
    ::close(fd);
    if (!m_record.isEmpty())
      QFile::remove(m_record);
    m_record.clear();
    if (error == EEXIST)
      return 1;
  }
#endif
  // File systems without nameless files: created, then locked at once.
  const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST)
      return 1;
    if (failure)
      *failure = QString::fromLocal8Bit(std::strerror(error));
    return -1;
  }
  ::flock(fd, LOCK_EX);
  MarkClaim(fd, path, &m_record);
  m_fd = fd;
  return 0;
#else
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return 0;
  if (QFileInfo::exists(path))
    return 1;
  if (failure)
    *failure = file.errorString();
  return -1;
#endif
}

QStringList RemoveDeadTemporaryOutputs(const QString& folder, const QStringList& prefixes, QStringList* partials)
{
  QStringList removed;
#ifdef Q_OS_UNIX
  // Matched by hand: "[" would open a character class in a name filter.
  QFileInfoList entries;
  for (const QFileInfo& entry :
       QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    if (std::any_of(prefixes.begin(), prefixes.end(),
                    [&entry](const QString& prefix) { return entry.fileName().startsWith(prefix); }))
      entries << entry;
  }
  // Segments go with their playlist: judged by its lock, not their own.
  QStringList segmentsOfPlaylists;
  for (const QFileInfo& entry : entries) {
    if (entry.suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0)
      segmentsOfPlaylists << ExistingHlsSegments(HlsSegmentPattern(entry.absoluteFilePath()));
  }
  for (const QFileInfo& entry : entries) {
    const QString path = entry.absoluteFilePath();
    if (entry.isSymLink() || segmentsOfPlaylists.contains(path))
      continue;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
      continue;
    struct stat info {};
    char kept = 0;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t keptLength = regular ? ::fgetxattr(fd, kKeptAttribute, &kept, 1) : -1;
    if (regular && keptLength == 1 && kept == kRecordingValue[0] && IsProvenClaim(fd, info, path) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // What a recording caught before its run died is the user's: kept, under a name of its own.
      const QString partial = KeepPartialRecording(path, entry.fileName(), prefixes);
      if (!partial.isEmpty()) {
        ::fremovexattr(fd, kClaimAttribute);
        ::fremovexattr(fd, kKeptAttribute);
        QFile::remove(ClaimRecordPath(info));
        if (partials)
          *partials << QFileInfo(partial).fileName();
      }
    } else if (regular && keptLength < 0 && IsProvenClaim(fd, info, path) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const QStringList segments = entry.suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0
                                       ? ExistingHlsSegments(HlsSegmentPattern(path))
                                       : QStringList();
      if (::unlink(name.constData()) == 0) {
        QFile::remove(ClaimRecordPath(info));
        removed << entry.fileName();
        for (const QString& segment : segments) {
          if (QFile::remove(segment))
            removed << QFileInfo(segment).fileName();
        }
      }
    }
    ::close(fd);
  }
#else
  (void)folder;
  (void)prefixes;
  (void)partials;
#endif
  return removed;
}

bool EmptyClaimedFile(const QString& path)
{
  return QFile::resize(path, 0);
}
