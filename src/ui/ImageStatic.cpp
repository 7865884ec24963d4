/*
 * Paints one image of a borrowed CImageList, centred over an optional background. Painting and
 * sizeHint read the list each time, so it must stay alive while it is set here.
 */
#include "ImageStatic.h"

#include "ImageList.h"

#include <QPainter>

CImageStatic::CImageStatic(QWidget* parent) : QWidget(parent) {}

void CImageStatic::SetImageList(const CImageList* list, int index)
{
  m_list = list;
  m_index = index;
  // The size hint comes from the list, so layouts must be told; a new index alone leaves it
  // unchanged.
  updateGeometry();
  update();
}

void CImageStatic::SetImageIndex(int index)
{
  m_index = index;
  update();
}

void CImageStatic::SetBackgroundColor(const QColor& color)
{
  m_background = color;
  update();
}

QSize CImageStatic::sizeHint() const
{
  return m_list ? m_list->ImageSize() : QSize(16, 16);
}

void CImageStatic::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (m_background.isValid())
    painter.fillRect(rect(), m_background);
  if (!m_list || !m_list->IsValidIndex(m_index))
    return;
  const QSize size = m_list->ImageSize();
  m_list->Draw(painter, m_index, QPoint((width() - size.width()) / 2, (height() - size.height()) / 2));
}
