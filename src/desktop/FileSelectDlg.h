#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// "Name|pattern|Name|pattern||" as the file dialog's name filters: one
// filter per pair, the patterns (";"-separated) after the name in
// parentheses unless the name shows them already. "*.*" also matches names
// without a dot, as it does on the desktop the filters were written for.
QStringList ToQtNameFilters(const QString& filterText);

// The desktop's open-file dialog prepared for many files at once.
class CFileSelectDlg final {
 public:
  // open: open mode (else save); filter in the "Name|pattern|...||" form.
  CFileSelectDlg(bool open, const QString& defaultExtension, const QString& fileName, const QString& filter,
                 QWidget* parent);
  ~CFileSelectDlg();
  CFileSelectDlg(const CFileSelectDlg&) = delete;
  CFileSelectDlg& operator=(const CFileSelectDlg&) = delete;

  void SetTitle(const QString& title) { m_title = title; }
  void SetAllowMultiSelect(bool on) { m_multiSelect = on; }
  void SetInitialFolder(const QString& folder) { m_folder = folder; }
  // 1-based; 0 or a value out of range selects the first filter.
  void SetFilterIndex(int index) { m_filterIndex = index; }
  // After DoModal: the filter that was shown when the dialog closed (1-based).
  int FilterIndex() const { return m_filterIndex; }

  // QDialog::Accepted or QDialog::Rejected.
  int DoModal();
  // The chosen files in the dialog's order, full paths.
  const QStringList& SelectedPaths() const { return m_paths; }
  // Position-based reading of the chosen files: position starts at 0 and is
  // -1 after the last. Empty when there is none.
  QString NextSelectedPath(int& position) const;

  // The dialog while it is shown (tests answer it); null otherwise.
  QFileDialog* Dialog() const { return m_dialog; }

 private:
  bool m_open;
  QString m_defaultExtension;
  QString m_fileName;
  QStringList m_filters;
  QWidget* m_parent;
  QString m_title;
  QString m_folder;
  bool m_multiSelect = true;
  int m_filterIndex = 0;
  QStringList m_paths;
  QFileDialog* m_dialog = nullptr;
};
