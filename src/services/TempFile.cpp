/*
 * Names temporary files and deletes them again. An owned name carries the process id, by which a
 * later run can tell leftovers from files still in use. CTempFileGuard covers the normal case and
 * deletes its file on destruction or Reset, unless released.
 */
#include "TempFile.h"

#include "FileUtils.h"

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {

const QString kOwnedPrefix = QStringLiteral("tessaly-");

bool ProcessIsGone(qint64 pid)
{
#ifdef Q_OS_UNIX
  // Signal 0 delivers nothing and only tests the id. Only ESRCH proves the process gone; a refusal
  // for lack of permission means that it exists.
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
  Q_UNUSED(pid);
  return false;  // no cheap check: the files stay
#endif
}

}  // namespace

QString MakeOwnedTempPath(const QString& suffix)
{
  static std::once_flag swept;
  std::call_once(swept, [] { RemoveStaleOwnedTempFiles(); });
  QString guid;
  FormatGuidHex(guid);
  return QDir(QDir::tempPath())
      .filePath(kOwnedPrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + guid + suffix);
}

int RemoveStaleOwnedTempFiles()
{
  int removed = 0;
  const QDir folder(QDir::tempPath());
  for (const QString& name : folder.entryList({kOwnedPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
    const qsizetype dash = name.indexOf(QLatin1Char('-'), kOwnedPrefix.size());
    bool ok = false;
    // In "tessaly-123-ab" the id lies between the prefix and the next dash, giving 123. Names
    // without that dash or with a non-numeric id are left alone.
    const qint64 pid = name.mid(kOwnedPrefix.size(), dash - kOwnedPrefix.size()).toLongLong(&ok);
    if (dash < 0 || !ok || !ProcessIsGone(pid))
      continue;
    if (QFile::remove(folder.filePath(name)))
      ++removed;
  }
  return removed;
}

int FormatGuidHex(QString& text)
{
  const QUuid uuid = QUuid::createUuid();
  if (uuid.isNull())
    return -1;
  text = QString::fromLatin1(uuid.toByteArray(QUuid::Id128));
  return 0;
}

QString MakeUniqueTempPath()
{
  QString guid;
  FormatGuidHex(guid);
  return QDir(QDir::tempPath()).filePath(guid);
}

CTempFileGuard::CTempFileGuard(QString path, TempFileRemoval removal)
    : m_path(std::move(path)), m_wait(removal == TempFileRemoval::WaitForHolder)
{
}

CTempFileGuard::~CTempFileGuard()
{
  Cleanup();
}

void CTempFileGuard::Reset(QString path, TempFileRemoval removal)
{
  // The old file goes first, by its own removal mode; after that the guard is armed again, even if
  // it had been released.
  Cleanup();
  m_path = std::move(path);
  m_delete = true;
  m_wait = removal == TempFileRemoval::WaitForHolder;
  m_retryLimitMs = 30000;
}

void CTempFileGuard::Cleanup()
{
  if (!m_delete || m_path.isEmpty())
    return;
  if (!m_wait) {
    DeleteFileIfExists(m_path);
    return;
  }
  // Only a negative result is retried. The budget of 30000 shrinks by 100 per wait, so the
  // destructor can block for 300 waits.
  while (DeleteFileIfExists(m_path) < 0 && m_retryLimitMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_retryLimitMs -= 100;
  }
}
