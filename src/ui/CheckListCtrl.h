#pragma once

#include <QTreeView>

class CSingleChoiceModel;

// A list of check boxes that behaves as one choice.
class CCheckListCtrl final : public QTreeView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CCheckListCtrl)

 public:
  explicit CCheckListCtrl(QWidget* parent = nullptr);

  CSingleChoiceModel* Model() const { return m_model; }
  int AddRow(const QString& text);
  int GetCheckedRow() const;
  void CheckRow(int row);

 private:
  CSingleChoiceModel* m_model;
};
