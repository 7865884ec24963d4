#pragma once

#include "engine/task/MediaInfoRows.h"

#include <QAbstractTableModel>
#include <QFont>

#include <vector>

// The rows of one media information list: property and value. Heading rows
// are bold on light grey; every cell's tooltip is its whole text.
class CMediaInfoRowsModel final : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMediaInfoRowsModel)

 public:
  enum Column { kColumnName = 0, kColumnValue = 1, kColumnCount };
  // True for heading rows.
  static constexpr int kHeadingRole = Qt::UserRole + 1;

  explicit CMediaInfoRowsModel(QObject* parent = nullptr);

  void SetRows(std::vector<MediaInfoRow> rows);
  const std::vector<MediaInfoRow>& Rows() const { return m_rows; }
  void SetHeadingFont(const QFont& font) { m_headingFont = font; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<MediaInfoRow> m_rows;
  QFont m_headingFont;
};
