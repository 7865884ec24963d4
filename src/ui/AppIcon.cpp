/*
 * Paints the icon with vector calls at the requested pixel size and collects seven such sizes into
 * one QIcon.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap PaintAppIcon(int size)
{
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content; without this fill the area outside the rounded tile would
  // show it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 256-unit grid, the grid of the SVG file.
  painter.scale(size / 256.0, size / 256.0);

  QLinearGradient background(0, 16, 0, 240);
  background.setColorAt(0, QColor(0x3a, 0x8d, 0xf0));
  background.setColorAt(1, QColor(0x1b, 0x4f, 0x9c));
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(16, 16, 224, 224), 48, 48);

  // Three segments flowing into one play symbol.
  painter.setBrush(QColor(255, 255, 255, 150));
  // Bars 24 high and 40 apart leave gaps of 16. They span 76 to 180, centred on 128 like the
  // triangle's 68 to 188.
  for (int y : {76, 116, 156})
    painter.drawRoundedRect(QRectF(48, y, 52, 24), 8, 8);
  QPainterPath play;
  play.moveTo(118, 68);
  play.lineTo(214, 128);
  play.lineTo(118, 188);
  play.closeSubpath();
  painter.setBrush(Qt::white);
  painter.drawPath(play);
  return pixmap;
}

QIcon MakeAppIcon()
{
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(PaintAppIcon(size));
  return icon;
}
