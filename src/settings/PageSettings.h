#pragma once

#include <QString>

#include <vector>

#include "SettingsSection.h"

// Values that the convert page and the merge page both keep: destination check
// box, source deletion, the last "Add Files" and "Add Folder" choices and the
// list's column widths. Used on the user-interface thread only.
class CPageSettings : public CSettingsSection {
 public:
  bool SameAsInput() const { return m_sameAsInput; }
  void SetSameAsInput(bool on) { m_sameAsInput = on; }
  bool DeleteSourceFiles() const { return m_deleteSourceFiles; }
  void SetDeleteSourceFiles(bool on) { m_deleteSourceFiles = on; }
  int LastFileFilterIndex() const { return m_lastFileFilterIndex; }
  void SetLastFileFilterIndex(int index) { m_lastFileFilterIndex = index; }
  const QString& LastFileFilter() const { return m_lastFileFilter; }
  void SetLastFileFilter(const QString& filter) { m_lastFileFilter = filter; }
  const QString& LastInputFolder() const { return m_lastInputFolder; }
  void SetLastInputFolder(const QString& folder) { m_lastInputFolder = folder; }
  bool LastScanSubfolders() const { return m_lastScanSubfolders; }
  void SetLastScanSubfolders(bool on) { m_lastScanSubfolders = on; }

  // Columns are numbered from 1. Column 1 has a fixed width that is never
  // stored; -1 asks the page to share the free width.
  int ColumnCount() const { return int(m_columnWidths.size()); }
  // 0 for a column the list does not have.
  int ColumnWidth(int column) const;
  // Ignored for column 1 and for columns the list does not have.
  void SetColumnWidth(int column, int width);

 protected:
  // columnWidths: the defaults of columns 1, 2, ...; the first is the fixed width.
  CPageSettings(QString section, std::vector<int> columnWidths);

  void LoadPageValues(const QSettings& storage);
  void SavePageValues(QSettings& storage) const;
  void LoadColumnWidths(const QSettings& storage);
  void SaveColumnWidths(QSettings& storage) const;

 private:
  bool m_sameAsInput = false;
  bool m_deleteSourceFiles = false;
  int m_lastFileFilterIndex = 0;
  QString m_lastFileFilter;
  QString m_lastInputFolder;
  bool m_lastScanSubfolders = false;
  std::vector<int> m_columnWidths;
};
