/*
 * Paints an image or a short text in a fixed box with a thin grey frame. SetImage and SetText each
 * clear what the other had set and ask for a repaint.
 */
#include "FramePreview.h"

#include <QPainter>

CFramePreview::CFramePreview(const QSize& box, QWidget* parent) : QWidget(parent), m_box(box)
{
  setFixedSize(sizeHint());
}

void CFramePreview::SetImage(const QImage& image)
{
  m_image = image;
  m_text.clear();
  update();
}

void CFramePreview::SetText(const QString& text)
{
  m_image = QImage();
  m_text = text;
  setAccessibleDescription(text);
  update();
}

QSize CFramePreview::sizeHint() const
{
  // One pixel of frame on each side: a 320x180 box makes a 322x182 widget, whose inner area is the
  // box again.
  return m_box + QSize(2, 2);
}

void CFramePreview::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor(160, 160, 160));
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(inner, Qt::black);
  if (!m_image.isNull()) {
    QSize size = m_image.size();
    // Only shrinks: 1920x1080 becomes 320x180 in a box of that size, while a smaller image keeps
    // its own size.
    if (size.width() > inner.width() || size.height() > inner.height())
      size.scale(inner.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(inner.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
  } else if (!m_text.isEmpty()) {
    painter.setPen(QColor(200, 200, 200));
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, m_text);
  }
}
