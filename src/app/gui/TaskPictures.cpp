/*
 * Paints the status marks, file kind icons, small glyphs and toolbar pictures of the task lists
 * with QPainter. A picture starts as a transparent square from Canvas, taken directly or through
 * Disc, which adds a coloured circle and calls back for the white mark on it. Shapes are given in
 * logical units, and the device pixel ratio set on the pixmap scales them. Nothing is cached, so
 * each call paints again, and QPixmap needs a QGuiApplication to exist first.
 */
#include "TaskPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

QPixmap Canvas(int size, qreal dpr)
{
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Render hints belong to the painter, not the pixmap, so each new painter has to pass through
// here.
void Begin(QPainter& painter)
{
  painter.setRenderHint(QPainter::Antialiasing);
}

// The circle runs from 2 to 22, so its centre is (12, 12) and glyphs are laid out around that
// point. The glyph starts with a white round-capped pen and no brush; one that wants a filled
// shape must set its own brush and drop the pen.
QPixmap Disc(const QColor& color, qreal dpr, const std::function<void(QPainter&)>& glyph)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter painter(&pixmap);
  Begin(painter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(2, 2, 20, 20));
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  glyph(painter);
  return pixmap;
}

// The green plus in the corner of the "add" pictures.
void DrawAddBadge(QPainter& p)
{
  // The badge is centred on (17, 17) and reaches to 23, inside a 24 unit canvas. It leaves its own
  // pen and brush on the painter, so callers draw it last, which also puts it over the page or
  // folder.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 170, 90));
  p.drawEllipse(QRectF(11, 11, 12, 12));
  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17, 14), QPointF(17, 20));
  p.drawLine(QPointF(14, 17), QPointF(20, 17));
}

}  // namespace

namespace TaskPictures {

QPixmap Status(int imageCode, qreal dpr)
{
  switch (imageCode) {
    case 100:  // busy: three dots
      return Disc(QColor(96, 160, 224), dpr, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Centres 5 apart with a radius of 1.6 leave gaps of 1.8, with the middle dot on the
        // centre of the disc.
        for (int x : {7, 12, 17})
          p.drawEllipse(QPointF(x, 12), 1.6, 1.6);
      });
    case 101:  // converting: a play arrow
      return Disc(QColor(40, 150, 220), dpr, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The triangle reaches further right than left on purpose of balance: its centroid is at x
        // = (9.5 + 17.5 + 9.5) / 3, about 12.2, close to the disc's centre.
        p.drawPolygon(QPolygonF({QPointF(9.5, 7), QPointF(17.5, 12), QPointF(9.5, 17)}));
      });
    case 300:  // completed: a check mark
      return Disc(QColor(60, 170, 90), dpr, [](QPainter& p) {
        p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)}));
      });
    case 221:  // canceled, the file exists: an exclamation mark
      return Disc(QColor(235, 150, 40), dpr, [](QPainter& p) {
        p.drawLine(QPointF(12, 7), QPointF(12, 13.5));
        // A point takes the shape of the pen's cap, so the round cap makes this a dot 2.2 across.
        p.drawPoint(QPointF(12, 17));
      });
    case 240:  // failed: a cross
      return Disc(QColor(215, 65, 55), dpr, [](QPainter& p) {
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
      });
    case 220:  // canceled: a bar
      return Disc(QColor(150, 150, 150), dpr, [](QPainter& p) { p.drawLine(QPointF(8, 12), QPointF(16, 12)); });
    default:
      // An unknown code gives a null pixmap rather than an empty canvas, so callers can tell with
      // isNull().
      return {};
  }
}

QPixmap Kind(int kind, qreal dpr)
{
  QPixmap pixmap = Canvas(32, dpr);
  QPainter p(&pixmap);
  Begin(p);
  const QColor ink(150, 156, 166);
  p.setPen(QPen(ink, 1.6));
  p.setBrush(Qt::NoBrush);
  if (kind == 1) {  // a strip of film
    p.drawRoundedRect(QRectF(4, 7, 24, 18), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Gives five holes along each edge, at x = 7, 11, 15, 19 and 23. The last one ends at 25,
    // inside the strip's right side at 28.
    for (int x = 7; x <= 24; x += 4) {
      p.drawRect(QRectF(x, 9, 2, 2));
      p.drawRect(QRectF(x, 21, 2, 2));
    }
    p.drawPolygon(QPolygonF({QPointF(13.5, 12.5), QPointF(19, 16), QPointF(13.5, 19.5)}));
  } else if (kind == 2) {  // a note
    p.drawLine(QPointF(13, 22), QPointF(13, 7));
    p.drawLine(QPointF(13, 7), QPointF(23, 5));
    p.drawLine(QPointF(23, 5), QPointF(23, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Each head is centred 2.5 left of its stem with a radius of 3.2, so it overlaps the stem and
    // no gap shows.
    p.drawEllipse(QPointF(10.5, 22.5), 3.2, 2.6);
    p.drawEllipse(QPointF(20.5, 20.5), 3.2, 2.6);
  } else {  // a page
    QPainterPath page;
    page.moveTo(8, 4);
    page.lineTo(19, 4);
    page.lineTo(25, 10);
    page.lineTo(25, 28);
    page.lineTo(8, 28);
    page.closeSubpath();
    // The outline cuts the top right corner from (19, 4) to (25, 10); the two lines after it close
    // that cut into a folded corner.
    p.drawPath(page);
    p.drawLine(QPointF(19, 4), QPointF(19, 10));
    p.drawLine(QPointF(19, 10), QPointF(25, 10));
  }
  return pixmap;
}

QPixmap SizeGlyph(qreal dpr)
{
  QPixmap pixmap = Canvas(12, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(QPen(QColor(140, 140, 140), 1.1));
  p.drawRoundedRect(QRectF(1.5, 3, 9, 7), 1, 1);
  p.drawLine(QPointF(1.5, 6), QPointF(10.5, 6));
  return pixmap;
}

QPixmap DurationGlyph(qreal dpr)
{
  QPixmap pixmap = Canvas(12, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(QPen(QColor(140, 140, 140), 1.1));
  p.drawEllipse(QRectF(1, 1, 10, 10));
  // Both hands meet at (6, 6), the centre of the clock face.
  p.drawLine(QPointF(6, 3.5), QPointF(6, 6));
  p.drawLine(QPointF(6, 6), QPointF(8.2, 7.4));
  return pixmap;
}

QPixmap RemoveButton(bool hot, qreal dpr)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(Qt::NoPen);
  // When not hot, the disc is black at alpha 40 of 255, about 16 percent, so what lies behind it
  // shows through.
  p.setBrush(hot ? QColor(215, 65, 55) : QColor(0, 0, 0, 40));
  p.drawEllipse(QRectF(4, 4, 16, 16));
  p.setPen(QPen(hot ? Qt::white : QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9, 9), QPointF(15, 15));
  p.drawLine(QPointF(15, 9), QPointF(9, 15));
  return pixmap;
}

QPixmap AddFiles(qreal dpr)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  QPainterPath page;
  page.moveTo(5, 2.5);
  page.lineTo(14, 2.5);
  page.lineTo(19, 7.5);
  page.lineTo(19, 21.5);
  page.lineTo(5, 21.5);
  page.closeSubpath();
  p.setPen(QPen(QColor(90, 110, 140), 1.3));
  p.setBrush(QColor(250, 252, 255));
  p.drawPath(page);
  DrawAddBadge(p);
  return pixmap;
}

QPixmap AddFolder(qreal dpr)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  QPainterPath folder;
  folder.moveTo(2, 6);
  folder.lineTo(9, 6);
  folder.lineTo(11, 8);
  folder.lineTo(20, 8);
  folder.lineTo(20, 19);
  folder.lineTo(2, 19);
  folder.closeSubpath();
  p.setPen(QPen(QColor(190, 140, 40), 1.2));
  p.setBrush(QColor(250, 205, 95));
  p.drawPath(folder);
  DrawAddBadge(p);
  return pixmap;
}

QPixmap Remove(qreal dpr)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(215, 65, 55));
  // The same circle and red as the hot RemoveButton, but with a bar instead of a cross.
  p.drawEllipse(QRectF(4, 4, 16, 16));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 12), QPointF(16, 12));
  return pixmap;
}

QPixmap RemoveAll(qreal dpr)
{
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(QPen(QColor(110, 110, 110), 1.4));
  p.setBrush(QColor(235, 235, 235));
  p.drawRoundedRect(QRectF(6, 7, 12, 14), 1.5, 1.5);
  p.drawLine(QPointF(4, 5), QPointF(20, 5));
  p.drawLine(QPointF(10, 3), QPointF(14, 3));
  // The grooves are 2.5 apart around x = 12, the middle of the bin's body, which runs from 6 to
  // 18.
  for (qreal x : {9.5, 12.0, 14.5})
    p.drawLine(QPointF(x, 10), QPointF(x, 18));
  return pixmap;
}

QPixmap Sort(qreal dpr)
{
  // Lines from short to long beside a down arrow.
  QPixmap pixmap = Canvas(24, dpr);
  QPainter p(&pixmap);
  Begin(p);
  p.setPen(QPen(QColor(90, 110, 140), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 6), QPointF(9, 6));
  p.drawLine(QPointF(4, 12), QPointF(12, 12));
  p.drawLine(QPointF(4, 18), QPointF(15, 18));
  p.setPen(QPen(QColor(40, 150, 220), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(19, 4), QPointF(19, 19));
  // The middle point repeats the end of the shaft, so head and shaft join at the tip. With a pen 2
  // wide the right barb reaches 23.5, just inside the canvas.
  p.drawPolyline(QPolygonF({QPointF(15.5, 15.5), QPointF(19, 19), QPointF(22.5, 15.5)}));
  return pixmap;
}

// MoveDown is this arrow mirrored about y = 12: 17 becomes 7, 7.5 becomes 16.5 and 11.5 becomes
// 12.5. Change both together to keep them a pair.
QPixmap MoveUp(qreal dpr)
{
  return Disc(QColor(40, 150, 220), dpr, [](QPainter& p) {
    p.drawLine(QPointF(12, 17), QPointF(12, 7.5));
    p.drawPolyline(QPolygonF({QPointF(8, 11.5), QPointF(12, 7.5), QPointF(16, 11.5)}));
  });
}

QPixmap MoveDown(qreal dpr)
{
  return Disc(QColor(40, 150, 220), dpr, [](QPainter& p) {
    p.drawLine(QPointF(12, 7), QPointF(12, 16.5));
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(12, 16.5), QPointF(16, 12.5)}));
  });
}

}  // namespace TaskPictures
