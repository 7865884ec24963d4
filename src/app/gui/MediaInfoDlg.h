#pragma once

#include "engine/task/TaskMediaInfo.h"
#include "ui/CXDialog.h"

class CCXListCtrl;
class CConvertTask;
class CMediaInfoRowsModel;
class QLineEdit;
class QPushButton;

// The Media Info dialog: what is known about a task's source and converted
// file, side by side, as the task holds it (nothing is probed). "Copy" puts
// both sides on the clipboard as text.
class CMediaInfoDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMediaInfoDlg)

 public:
  CMediaInfoDlg(const CConvertTask& task, QWidget* parent = nullptr);

  const TaskMediaInfo& Info() const { return m_info; }
  // The text Copy puts on the clipboard.
  QString Text() const { return TaskMediaInfoText(m_info); }
  void CopyToClipboard() const;

 private:
  struct Side {
    QLineEdit* path = nullptr;
    CCXListCtrl* list = nullptr;
    CMediaInfoRowsModel* model = nullptr;
  };
  Side MakeSide(const char* caption, const char* name, QWidget* parent, class QVBoxLayout* layout);
  void FillSide(Side& side, const MediaInfoSide& info);
  void FitColumns(const Side& side);

  TaskMediaInfo m_info;
  Side m_input;
  Side m_output;
  QPushButton* m_copy = nullptr;
};
