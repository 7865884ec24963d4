/*
 * Paints a larger title and a wrapped text below it, both centred across a widget, around its
 * middle height.
 */
#include "EmptyListHint.h"

#include <QPainter>
#include <QWidget>

void DrawEmptyListHint(QWidget* viewport, const QString& title, const QString& text)
{
  QPainter painter(viewport);
  const QRect area = viewport->rect().adjusted(20, 20, -20, -20);
  QFont big = viewport->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  painter.setFont(big);
  painter.setPen(QColor(120, 120, 120));
  const int middle = area.center().y();
  // With middle at 200, the title's box spans 160 to 190 and the text starts at 196, leaving 6
  // pixels between them.
  painter.drawText(QRect(area.left(), middle - 40, area.width(), 30), Qt::AlignHCenter | Qt::AlignBottom, title);
  painter.setFont(viewport->font());
  painter.setPen(QColor(140, 140, 140));
  painter.drawText(QRect(area.left(), middle - 4, area.width(), 44), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   text);
}
