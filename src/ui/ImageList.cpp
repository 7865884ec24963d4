/*
 * Cuts a strip into equal images and draws them by index, working in device pixels while cutting
 * and in logical size while drawing.
 */
#include "ImageList.h"

#include <QPainter>

bool CImageList::LoadStrip(const QPixmap& strip)
{
  if (strip.isNull() || m_size.width() <= 0)
    return false;
  const qreal ratio = strip.devicePixelRatio();
  const int step = qRound(m_size.width() * ratio);
  // A remainder narrower than one image is dropped: a strip 50 pixels wide with step 16 gives
  // three images.
  for (int x = 0; x + step <= strip.width(); x += step) {
    QPixmap piece = strip.copy(x, 0, step, qMin(strip.height(), qRound(m_size.height() * ratio)));
    piece.setDevicePixelRatio(ratio);
    m_images.push_back(piece);
  }
  return !m_images.isEmpty();
}

int CImageList::Add(const QPixmap& image)
{
  m_images.push_back(image);
  return Count() - 1;
}

bool CImageList::Draw(QPainter& painter, int index, const QPoint& topLeft) const
{
  if (!IsValidIndex(index))
    return false;
  painter.drawPixmap(QRect(topLeft, m_size), m_images[index]);
  return true;
}
