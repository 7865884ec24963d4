/*
 * Serves one side's rows to a list view as a flat two-column table, replaced as a whole by
 * SetRows.
 */
#include "MediaInfoRowsModel.h"

#include "ui/UiResources.h"

#include <QBrush>

CMediaInfoRowsModel::CMediaInfoRowsModel(QObject* parent) : QAbstractTableModel(parent)
{
  m_headingFont.setBold(true);
}

void CMediaInfoRowsModel::SetRows(std::vector<MediaInfoRow> rows)
{
  // The reset pair makes attached views drop their old indexes before the rows change.
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int CMediaInfoRowsModel::rowCount(const QModelIndex& parent) const
{
  // A cell has no children, so a valid parent counts zero rows.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CMediaInfoRowsModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CMediaInfoRowsModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const MediaInfoRow& row = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return index.column() == kColumnName ? row.name : row.value;
    case Qt::FontRole:
      // An empty value leaves ordinary rows in the view's own font.
      return row.heading ? QVariant(m_headingFont) : QVariant();
    case Qt::BackgroundRole:
      return row.heading ? QVariant(QBrush(CUiResources::BackgroundColor())) : QVariant();
    case kHeadingRole:
      return row.heading;
    default:
      return {};
  }
}
