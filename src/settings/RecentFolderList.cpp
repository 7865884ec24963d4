/*
 * Keeps a bounded list of folders, newest first and without repeats, and stores it as numbered
 * values. Every access to the entries takes the mutex, and readers get copies, so no reference
 * outlives the lock. Load and Save do their storage work outside the lock.
 */
#include "RecentFolderList.h"

#include <QDir>
#include <QSettings>

#include <utility>

#include "SettingsSection.h"

namespace {

QString ValueName(int position)
{
  // Padded to two digits: position 3 gives "03".
  return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// Folder texts compared as the platform's file manager would show them: letter
// case and a trailing separator make no difference.
bool SameFolder(const QString& a, const QString& b)
{
  return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

qsizetype IndexOfFolder(const QStringList& entries, const QString& folder)
{
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (SameFolder(entries[i], folder))
      return i;
  }
  return -1;
}

}  // namespace

CRecentFolderList::CRecentFolderList(QString section, int maxCount)
    : m_section(std::move(section)), m_maxCount(maxCount > 0 ? maxCount : 1)
{
}

void CRecentFolderList::Load(const QSettings& storage)
{
  QStringList entries;
  // All positions are tried, so a gap such as a missing "02" does not hide "03"; the entries close
  // up.
  for (int i = 1; i <= m_maxCount; ++i) {
    const QString folder = ReadStoredText(storage, m_section + QLatin1Char('/') + ValueName(i), QString()).trimmed();
    // A store edited by hand may repeat a folder; the combo box must not list it twice.
    if (!folder.isEmpty() && IndexOfFolder(entries, folder) < 0)
      entries.append(folder);
  }
  std::lock_guard lock(m_mutex);
  m_entries = std::move(entries);
}

void CRecentFolderList::Save(QSettings& storage) const
{
  const QStringList entries = Entries();
  // Without this, saving three entries over five would leave "04" and "05" behind.
  storage.remove(m_section);
  for (qsizetype i = 0; i < entries.size(); ++i)
    storage.setValue(m_section + QLatin1Char('/') + ValueName(int(i) + 1), entries[i]);
}

void CRecentFolderList::Add(const QString& text)
{
  const QString folder = text.trimmed();
  if (folder.isEmpty())
    return;
  std::lock_guard lock(m_mutex);
  const qsizetype existing = IndexOfFolder(m_entries, folder);
  // The old entry is removed and the new text goes on top, so the latest spelling is kept.
  if (existing >= 0)
    m_entries.removeAt(existing);
  m_entries.prepend(folder);
  // The oldest entries sit at the end and are dropped first.
  while (m_entries.size() > m_maxCount)
    m_entries.removeLast();
}

void CRecentFolderList::Remove(int index)
{
  std::lock_guard lock(m_mutex);
  if (index >= 0 && index < m_entries.size())
    m_entries.removeAt(index);
}

void CRecentFolderList::Clear()
{
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

int CRecentFolderList::Count() const
{
  std::lock_guard lock(m_mutex);
  return int(m_entries.size());
}

QString CRecentFolderList::Entry(int index) const
{
  std::lock_guard lock(m_mutex);
  return index >= 0 && index < m_entries.size() ? m_entries[index] : QString();
}

QStringList CRecentFolderList::Entries() const
{
  std::lock_guard lock(m_mutex);
  return m_entries;
}
