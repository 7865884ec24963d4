#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;

// "Select a Folder": a folder tree with a path field under it, the pattern
// of the files to add and whether sub-folders are scanned too. The caller
// sets the values, runs DoModal and reads them back; the scan itself is the
// caller's. The tree and the field's completion list folders only and never
// open a file.
class CFolderSelectDlg final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFolderSelectDlg)

 public:
  explicit CFolderSelectDlg(QWidget* parent = nullptr);
  ~CFolderSelectDlg() override;

  // Empty keeps "Select a Folder".
  void SetTitle(const QString& title) { m_title = title; }
  void SetPrompt(const QString& prompt) { m_prompt = prompt; }
  // The folder shown first; when it does not exist, the user's video folder,
  // else the home folder.
  void SetInitialFolder(const QString& folder) { m_initialFolder = folder; }
  // Patterns separated by "|" ("*.ts|*.*"); the first empty one ends the list.
  void SetFilterList(const QString& list) { m_filterList = list; }
  void SetFilter(const QString& filter) { m_filter = filter; }
  void SetScanSubfolders(bool on) { m_scanSubfolders = on; }

  // After OK: the pattern ("*" when left empty), the check box and the
  // folder in the path field (the tree's selection follows it).
  const QString& Filter() const { return m_filter; }
  bool ScanSubfolders() const { return m_scanSubfolders; }
  const QString& ChosenFolder() const { return m_chosenFolder; }

  // Sets the controls up and runs the dialog: QDialog::Accepted or Rejected.
  int DoModal();
  // The controls up to date without running the dialog (DoModal does it too).
  void SetUp();

  // The selected folder in the tree; empty when none.
  QString SelectedPath() const;
  // Selects the folder in the tree when it exists; true when selected.
  bool SelectPath(const QString& path);

  QTreeView* Tree() const { return m_tree; }
  QLineEdit* PathEdit() const { return m_pathEdit; }
  QComboBox* FilterCombo() const { return m_filterCombo; }
  QCheckBox* ScanCheck() const { return m_scanCheck; }

  void accept() override;

 private:
  QString m_title;
  QString m_prompt;
  QString m_initialFolder;
  QString m_filterList;
  QString m_filter;
  bool m_scanSubfolders = false;
  QString m_chosenFolder;

  QLabel* m_promptLabel = nullptr;
  QTreeView* m_tree = nullptr;
  QFileSystemModel* m_model = nullptr;
  QLineEdit* m_pathEdit = nullptr;
  QComboBox* m_filterCombo = nullptr;
  QCheckBox* m_scanCheck = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
  QString m_pendingSelection;
  bool m_followingField = false;  // the tree follows the path field: the field keeps its text
};
