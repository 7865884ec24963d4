#pragma once

#include "ui/CXListCtrl.h"

// The merge page's segment list: 24-pixel rows on a light grey ground, a
// remove button on the hovered row, rows dragged into a new order.
class CSegmentListCtrl final : public CCXListCtrl {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSegmentListCtrl)

 public:
  // The cell-button code of the remove button.
  static constexpr int kRemoveButton = 1;
  static constexpr int kRemoveColumnWidth = 28;

  explicit CSegmentListCtrl(QWidget* parent = nullptr);

  // Where the remove button of a row is drawn (viewport coordinates).
  QRect RemoveButtonRect(int row) const;

  void DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
  int HitCellButton(int row, const QPoint& pos) const override;

 signals:
  // The remove button of the row was clicked.
  void removeRowClicked(int row);

 protected:
  void CellButtonClicked(int row, int code) override;
  void paintEvent(QPaintEvent* event) override;
};
