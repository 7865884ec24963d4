#pragma once

#include <QComboBox>

// An editable combo box for paths: file-system completion in its edit
// part, dropped files or folders taken as its text, and an insertion rule
// that puts the latest text first.
class CAutoCompleteComboBoxEx : public QComboBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CAutoCompleteComboBoxEx)

 public:
  enum DropKinds { kDropFiles = 0x1, kDropFolders = 0x2 };

  // mode: kCompleteFilesOnly, kCompleteFoldersOnly or anything else for both (FileCompletion.h).
  explicit CAutoCompleteComboBoxEx(QWidget* parent = nullptr, int mode = 0);

  int AutoCompleteMode() const { return m_mode; }
  bool IsAutoCompleteAttached() const { return m_attached; }
  void SetAcceptedDrops(int kinds);
  int AcceptedDrops() const { return m_drops; }

  // Moves an existing item (same text, any letter case) to the top and
  // selects it; else inserts the text at the top with its file icon when add
  // is set, or only shows it in the edit part. The item's index, -1 when
  // there is none (also for an empty text).
  int AddText(const QString& text, bool add);
  int InsertItem(int index, const QString& text, const QIcon& icon);
  // The first item from start whose text equals the text ignoring case, or -1.
  int FindExact(const QString& text, int start = 0) const;
  // Widens the drop-down to the longest item; returns the width set.
  int FitDropDownWidth();
  // Takes the first path of the right kind; true when one was taken.
  bool TakeDroppedPaths(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int m_mode;
  int m_drops = kDropFiles | kDropFolders;
  bool m_attached = false;
};
