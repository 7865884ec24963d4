/*
 * Paints a panel in layers: background colour, then the stretched picture, then the corner images.
 * The setters store their value and request a repaint, and paintEvent skips whatever has not been
 * set.
 */
#include "PicturePanel.h"

#include "ImageList.h"

#include <QPainter>

CPicturePanel::CPicturePanel(QWidget* parent) : QWidget(parent) {}

void CPicturePanel::SetPicture(const QPixmap& picture)
{
  m_picture = picture;
  update();
}

void CPicturePanel::SetCornerImages(const CImageList* corners)
{
  // Kept as a bare pointer and read on each paint, so the list must outlive its use here or be
  // replaced by null first.
  m_corners = corners;
  update();
}

void CPicturePanel::SetBackgroundColor(const QColor& color)
{
  m_background = color;
  update();
}

void CPicturePanel::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (m_background.isValid())
    painter.fillRect(rect(), m_background);
  if (!m_picture.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
  }
  if (!m_corners)
    return;
  const QSize size = m_corners->ImageSize();
  // All corners share one image size: a panel 200 wide with images 16 wide puts the right-hand
  // ones at x = 184.
  const int right = width() - size.width();
  const int bottom = height() - size.height();
  m_corners->Draw(painter, 0, QPoint(0, 0));
  m_corners->Draw(painter, 1, QPoint(right, 0));
  m_corners->Draw(painter, 2, QPoint(0, bottom));
  m_corners->Draw(painter, 3, QPoint(right, bottom));
}
