/*
 * Holds the fonts, the application icon and the format icons that widgets share through one
 * instance. Create and CreateFonts fill their members when called, while the format icons are
 * drawn on the first request and then kept. The drawing functions work in a 16 x 16 space, and
 * DrawIcon runs each of them once per pixel ratio.
 */
#include "UiResources.h"

#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One 16 x 16 picture at both pixel ratios.
QIcon DrawIcon(void (*draw)(QPainter& painter))
{
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(QSize(16, 16) * scale);
    // Set before the painter opens, so that drawing stays in 16 x 16 units: at scale 2 the pixmap
    // has 32 x 32 pixels, yet the same coordinates fill it.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A strip of film.
void DrawVideo(QPainter& painter)
{
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(52, 101, 164));
  painter.drawRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
  painter.setBrush(Qt::white);
  for (int x : {3, 6, 9, 12}) {
    painter.drawRect(QRectF(x, 4, 1.5, 1.5));
    painter.drawRect(QRectF(x, 10.5, 1.5, 1.5));
  }
  painter.setBrush(QColor(114, 159, 207));
  painter.drawRect(QRectF(3, 6.5, 10, 3));
}

// A note.
void DrawAudio(QPainter& painter)
{
  const QColor green(78, 154, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(green);
  painter.drawEllipse(QRectF(2.5, 10, 5, 4));
  painter.drawEllipse(QRectF(9.5, 8.5, 5, 4));
  painter.drawRect(QRectF(6, 3, 1.5, 9));
  painter.drawRect(QRectF(13, 1.5, 1.5, 9));
  QPainterPath beam;
  // The slanted bar joins the tops of both stems; its right edge, 14.5, is the second stem's 13
  // plus its width of 1.5.
  beam.addPolygon(QPolygonF{QPointF(6, 3), QPointF(14.5, 1.5), QPointF(14.5, 4), QPointF(6, 5.5)});
  painter.drawPath(beam);
}

// A hand-held player.
void DrawDevice(QPainter& painter)
{
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(85, 87, 83));
  painter.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 2, 2);
  painter.setBrush(QColor(173, 216, 230));
  painter.drawRect(QRectF(5, 2.5, 6, 8));
  painter.setBrush(QColor(211, 215, 207));
  painter.drawEllipse(QRectF(6.75, 11.5, 2.5, 2.5));
}

}  // namespace

CUiResources& CUiResources::Instance()
{
  static CUiResources resources;
  return resources;
}

int CUiResources::Create()
{
  m_appIcon = MakeAppIcon();
  return m_appIcon.isNull() ? -1 : 0;
}

void CUiResources::CreateFonts(const QFont& baseFont)
{
  m_normal = baseFont;
  m_underline = baseFont;
  m_underline.setUnderline(true);
  m_bold = baseFont;
  m_bold.setBold(true);
  m_bigBold = m_bold;
  // A font sized in pixels reports a point size of -1, so the pixel size is scaled instead,
  // rounded down: 12 pt becomes 18 pt, 13 px becomes 19 px.
  if (baseFont.pointSizeF() > 0)
    m_bigBold.setPointSizeF(baseFont.pointSizeF() * 1.5);
  else
    m_bigBold.setPixelSize(baseFont.pixelSize() * 3 / 2);
}

const QList<QIcon>& CUiResources::FormatIcons()
{
  // The order of this list is the index callers use, so new pictures belong at the end.
  if (m_formatIcons.isEmpty())
    m_formatIcons = {DrawIcon(DrawVideo), DrawIcon(DrawAudio), DrawIcon(DrawDevice)};
  return m_formatIcons;
}

// Border and padding add up to the same in both states, 1 + 4 and 1 + 8 normally, 2 + 3 and 2 + 7
// with focus, so a button does not change size when it gains focus.
QString CUiResources::ToolBarStyle()
{
  // The focus frame is drawn in the highlight colour, so Tab shows where it is.
  return QStringLiteral(R"(
QToolBar { background: transparent; border: none; spacing: 2px; }
QToolButton { padding: 4px 8px; border: 1px solid transparent; border-radius: 3px; }
QToolButton:hover { background: #e2e8f0; border-color: #c8d2de; }
QToolButton:pressed { background: #d0dae6; }
QToolButton:focus { border: 2px solid palette(highlight); padding: 3px 7px; }
QToolButton:disabled { color: #a0a0a0; }
)");
}
