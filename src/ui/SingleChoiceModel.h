#pragma once

#include <QStandardItemModel>

// Rows with a check box of which at most one is checked: checking a row,
// by click, space bar or code, unchecks the one checked before; a checked
// row cannot be unchecked by the user.
class CSingleChoiceModel final : public QStandardItemModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSingleChoiceModel)

 public:
  explicit CSingleChoiceModel(QObject* parent = nullptr);

  // Appends an unchecked row; its index.
  int AddRow(const QString& text);
  int CheckedRow() const;
  void CheckRow(int row);

  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};
