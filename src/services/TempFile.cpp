#include "TempFile.h"

#include "FileUtils.h"

#include <QDir>
#include <QUuid>

#include <thread>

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

CTempFileGuard::CTempFileGuard(QString path, bool deleteFile, bool wait)
  : m_path(std::move(path)), m_delete(deleteFile), m_wait(wait)
{
}

CTempFileGuard::~CTempFileGuard() { Cleanup(); }

void CTempFileGuard::Reset(QString path, bool deleteFile, bool wait)
{
  Cleanup();
  m_path = std::move(path);
  m_delete = deleteFile;
  m_wait = wait;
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
  while (DeleteFileIfExists(m_path) < 0 && m_retryLimitMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_retryLimitMs -= 100;
  }
}
