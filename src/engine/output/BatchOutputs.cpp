/*
 * Maps each normalised output path to its holder under one mutex. Hold tests and inserts within a
 * single lock, so two tasks cannot both take a name, whereas an answer from HeldByOther may be
 * outdated once it returns.
 */
#include "engine/output/BatchOutputs.h"

#include <QDir>
#include <QFileInfo>

QString CBatchOutputs::Key(const QString& path)
{
  // Works on the path's text, so "out/../a.mp4" and "a.mp4" share a key before either file exists.
  const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
  return key.toLower();  // names differing in case are one file there
#else
  return key;
#endif
}

bool CBatchOutputs::HeldByOther(const QString& path, const void* owner) const
{
  std::lock_guard lock(m_mutex);
  const auto found = m_holders.constFind(Key(path));
  return found != m_holders.cend() && found.value() != owner;
}

bool CBatchOutputs::Hold(const QString& path, const void* owner)
{
  std::lock_guard lock(m_mutex);
  const QString key = Key(path);
  const auto found = m_holders.constFind(key);
  if (found != m_holders.cend())
    return found.value() == owner;
  m_holders.insert(key, owner);
  return true;
}

void CBatchOutputs::Release(const void* owner)
{
  std::lock_guard lock(m_mutex);
  m_holders.removeIf([owner](const auto& entry) { return entry.value() == owner; });
}

void CBatchOutputs::Clear()
{
  std::lock_guard lock(m_mutex);
  m_holders.clear();
}
