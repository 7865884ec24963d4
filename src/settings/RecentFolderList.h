#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

class QSettings;

// The recently used output folders, most recent first. Stored as one text value
// per entry named "01", "02", ...; the section is deleted and rewritten on every
// save so that removed entries do not linger.
//
// Safe to use from any thread: a page may record its destination from the
// worker at the end of a batch while the combo box reads the list.
class CRecentFolderList final {
 public:
  static constexpr int kMaxCount = 20;

  explicit CRecentFolderList(QString section = QStringLiteral("Data/Recent Output Folders"), int maxCount = kMaxCount);
  CRecentFolderList(const CRecentFolderList&) = delete;
  CRecentFolderList& operator=(const CRecentFolderList&) = delete;

  // Replaces the entries with the stored ones (trimmed, empty ones and repeats skipped).
  void Load(const QSettings& storage);
  void Save(QSettings& storage) const;

  // Moves the folder to the top; an entry that names the same folder in other
  // letter case is replaced. Blank texts are ignored.
  void Add(const QString& folder);
  // Nothing happens for an index outside the list.
  void Remove(int index);
  void Clear();

  int Count() const;
  // Empty for an index outside the list.
  QString Entry(int index) const;
  QStringList Entries() const;
  int MaxCount() const { return m_maxCount; }
  const QString& SectionName() const { return m_section; }

 private:
  const QString m_section;
  const int m_maxCount;
  mutable std::mutex m_mutex;
  QStringList m_entries;
};
