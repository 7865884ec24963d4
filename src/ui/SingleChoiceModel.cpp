/*
 * Keeps at most one row checked by sending check-box changes through CheckRow. A view's toggle
 * arrives in setData, which ignores the new value and checks that row, so a click on the checked
 * row leaves it checked. Other roles pass to the base model.
 */
#include "SingleChoiceModel.h"

CSingleChoiceModel::CSingleChoiceModel(QObject* parent) : QStandardItemModel(parent) {}

int CSingleChoiceModel::AddRow(const QString& text)
{
  auto* item = new QStandardItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  // Setting a state, even Unchecked, gives the item check data; without it views draw no box.
  item->setCheckState(Qt::Unchecked);
  appendRow(item);
  return rowCount() - 1;
}

int CSingleChoiceModel::CheckedRow() const
{
  for (int row = 0; row < rowCount(); ++row) {
    if (index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Unchecked)
      return row;
  }
  return -1;
}

void CSingleChoiceModel::CheckRow(int row)
{
  if (row < 0 || row >= rowCount())
    return;
  const int previous = CheckedRow();
  // The base setData is called directly, since the override would lead back into CheckRow without
  // end. The old row is unchecked first, so listeners never see two checked rows.
  if (previous >= 0 && previous != row)
    QStandardItemModel::setData(index(previous, 0), Qt::Unchecked, Qt::CheckStateRole);
  QStandardItemModel::setData(index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

bool CSingleChoiceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if (role != Qt::CheckStateRole)
    return QStandardItemModel::setData(index, value, role);
  // Any toggle of a row's box means "this one".
  CheckRow(index.row());
  return true;
}
