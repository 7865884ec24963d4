/*
 * Paints a horizontal header entirely by itself instead of through the platform style. paintEvent
 * fills the background and optional bottom line, then calls paintSection for the visible columns
 * that need repainting. paintSection places text and picture with TextRect and ImageRect and adds
 * the separator last. The colours and switches are read anew at each paint, so the setters merely
 * store a value and request an update.
 */
#include "CXHeaderCtrl.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int kTextInset = 6;
}

CCXHeaderCtrl::CCXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
  setHighlightSections(false);
  setSectionsClickable(true);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CCXHeaderCtrl::SetFixedHeight(int pixels)
{
  m_fixedHeight = pixels;
  // Tells the layout that sizeHint, which applies the fixed height, has a new answer.
  updateGeometry();
}

QSize CCXHeaderCtrl::sizeHint() const
{
  QSize size = QHeaderView::sizeHint();
  if (m_fixedHeight > 0)
    size.setHeight(m_fixedHeight);
  return size;
}

QRect CCXHeaderCtrl::TextRect(const QRect& section, int imageWidth)
{
  // The picture's width is taken off the right end. A section of x 0 to 99 with a 16-pixel picture
  // leaves text 6 to 77, and ImageRect starts the picture at 78.
  return section.adjusted(kTextInset, 0, -kTextInset - imageWidth, 0);
}

QRect CCXHeaderCtrl::ImageRect(const QRect& section, const QSize& imageSize)
{
  // QRect::right() is the last pixel inside, so 1 is added to get the true edge before measuring
  // back.
  const int x = section.right() + 1 - kTextInset - imageSize.width();
  const int y = section.top() + (section.height() - imageSize.height()) / 2;
  return QRect(QPoint(x, y), imageSize);
}

void CCXHeaderCtrl::paintEvent(QPaintEvent* event)
{
  // Painted here in full so that the space after the last column stays flat too.
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  painter.fillRect(area, m_background);
  if (!m_noBottomLine)
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), m_bottomLine);
  for (int visual = 0; visual < count(); ++visual) {
    // Walks in display order, but the model and the section functions want logical indexes; the
    // two differ once columns have been moved.
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical))
      continue;
    const QRect rect(sectionViewportPosition(logical), 0, sectionSize(logical), area.height());
    if (rect.intersects(event->rect())) {
      // Font and pen set for one column must not carry over to the next.
      painter.save();
      paintSection(&painter, rect, logical);
      painter.restore();
    }
  }
}

void CCXHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
  if (!rect.isValid())
    return;
  // With owner drawing on, picture and text are left out but the separator below is still drawn.
  if (!m_ownerDraw && model()) {
    const QIcon icon = qvariant_cast<QIcon>(model()->headerData(logicalIndex, orientation(), Qt::DecorationRole));
    const QSize imageSize = icon.isNull() ? QSize() : QSize(16, 16);
    if (!icon.isNull())
      icon.paint(painter, ImageRect(rect, imageSize));
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QVariant alignValue = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    // The model decides just the horizontal part, with the header's default as the substitute;
    // text is centred vertically whatever the model says.
    const Qt::Alignment horizontal =
        (alignValue.isValid() ? Qt::Alignment(alignValue.toInt()) : defaultAlignment()) & Qt::AlignHorizontal_Mask;
    const QRect textRect = TextRect(rect, imageSize.width());
    painter->setFont(font());
    painter->setPen(m_text);
    painter->drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  }
  if (m_noSeparators)
    return;
  const int x = rect.right();
  if (m_fadingSeparators) {
    // Both ends take the background colour, so the line is strongest at mid-height and melts away
    // towards top and bottom.
    QLinearGradient fade(x, rect.top(), x, rect.bottom() + 1);
    fade.setColorAt(0, m_background);
    fade.setColorAt(0.5, m_separator);
    fade.setColorAt(1, m_background);
    painter->fillRect(QRect(x, rect.top(), 1, rect.height()), fade);
  } else {
    // Stops 4 pixels short at each end: height 24 gives a line of 16. Below 8 the length is held
    // at 0.
    painter->fillRect(QRect(x, rect.top() + 4, 1, qMax(0, rect.height() - 8)), m_separator);
  }
}
