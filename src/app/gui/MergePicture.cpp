/*
 * Paints one pixmap as large as the widget allows, centred and in proportion inside a thin grey
 * frame; setting a picture only schedules the repaint that shows it.
 */
#include "MergePicture.h"

#include <QPainter>

CMergePicture::CMergePicture(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("mergePicture"));
  setAccessibleName(QStringLiteral("Picture of the first segment"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void CMergePicture::SetPicture(const QPixmap& picture)
{
  m_picture = picture;
  update();
}

void CMergePicture::paintEvent(QPaintEvent*)
{
  if (m_picture.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawPixmap(target, m_picture);
  painter.setPen(QColor(216, 216, 216));
  // With a one-pixel pen drawRect reaches one pixel past the rectangle's right and bottom, so the
  // shrink keeps the frame on the picture.
  painter.drawRect(target.adjusted(0, 0, -1, -1));
}
