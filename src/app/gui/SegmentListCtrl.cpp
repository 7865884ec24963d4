/*
 * Shows the segment files with a round remove button in a column of its own, and a hint when there
 * are none. The button is no widget: one method computes its rectangle, and both painting and hit
 * testing use it, so what is drawn is what can be clicked. A click on it is passed on as a signal;
 * this class does not remove the row itself.
 */
#include "SegmentListCtrl.h"

#include "EmptyListHint.h"
#include "SegmentListModel.h"
#include "ui/CXHeaderCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

const QColor kListBackground(248, 248, 248);

void DrawRemoveButton(QPainter& painter, const QRect& rect, bool hot)
{
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A 24-pixel rectangle gives a circle 24 - 9 = 15 wide, and the cross inside it spans 15 - 9 =
  // 6. The clickable area stays the full 24.
  const QRectF circle = QRectF(rect).adjusted(4.5, 4.5, -4.5, -4.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(hot ? QColor(224, 72, 64) : QColor(176, 176, 176));
  painter.drawEllipse(circle);
  QPen cross(Qt::white, 1.6);
  cross.setCapStyle(Qt::RoundCap);
  painter.setPen(cross);
  const QRectF inner = circle.adjusted(4.5, 4.5, -4.5, -4.5);
  painter.drawLine(inner.topLeft(), inner.bottomRight());
  painter.drawLine(inner.topRight(), inner.bottomLeft());
  painter.restore();
}

}  // namespace

CSegmentListCtrl::CSegmentListCtrl(QWidget* parent) : CCXListCtrl(parent)
{
  setObjectName(QStringLiteral("segmentList"));
  setAccessibleName(QStringLiteral("Segment files"));
  EnableDrag(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kListBackground);
  setPalette(colours);
  setIconSize(QSize(16, 16));
  setTextElideMode(Qt::ElideMiddle);
}

QRect CSegmentListCtrl::RemoveButtonRect(int row) const
{
  if (!model())
    return {};
  const QRect cell = visualRect(model()->index(row, CSegmentListModel::kRemoveColumn));
  // The empty rectangle returned here contains no point, so HitCellButton finds no button in such
  // a row.
  if (!cell.isValid())
    return {};
  // Centres the button: a cell of 30 x 28 puts it 3 pixels in and 2 down. In a cell narrower than
  // 24 the offset turns negative and the button overhangs evenly on both sides.
  return QRect(cell.left() + (cell.width() - 24) / 2, cell.top() + (cell.height() - 24) / 2, 24, 24);
}

void CSegmentListCtrl::DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
  if (index.column() != CSegmentListModel::kRemoveColumn) {
    CCXListCtrl::DrawItemReportView(painter, option, index);
    return;
  }
  // The first cell keeps the row's selection colour; the button shows on the hovered row only.
  QStyleOptionViewItem plain(option);
  CCXListCtrl::DrawItemReportView(painter, plain, index);
  if (!(option.state & QStyle::State_MouseOver))
    return;
  const QRect button = RemoveButtonRect(index.row());
  // Only the hovered row gets this far, so the hover code needs no row to tell whether the pointer
  // is on this very button.
  DrawRemoveButton(*painter, button, CellButtons().HoverCode() == kRemoveButton);
}

int CSegmentListCtrl::HitCellButton(int row, const QPoint& pos) const
{
  return RemoveButtonRect(row).contains(pos) ? kRemoveButton : 0;
}

void CSegmentListCtrl::CellButtonClicked(int row, int code)
{
  CCXListCtrl::CellButtonClicked(row, code);
  // Emitted last, because a listener may remove the row at once, and the number would then mean
  // another row.
  if (code == kRemoveButton)
    emit removeRowClicked(row);
}

void CSegmentListCtrl::paintEvent(QPaintEvent* event)
{
  // The base paints first, or its background would cover the hint.
  CCXListCtrl::paintEvent(event);
  if (model() && model()->rowCount() > 0)
    return;
  // An empty list says what to do, as the convert page's does.
  DrawEmptyListHint(viewport(), QStringLiteral("No segment files yet"),
                    QStringLiteral("Click \"Add Segment Files\" or \"Add Folder\", or drop .ts files here."));
}
