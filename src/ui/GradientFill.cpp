/*
 * Fills rectangles with a two-colour gradient, either smoothly through QLinearGradient or in solid
 * bands. GradientFillBands walks along the rectangle and takes the colour of each band from
 * GradientBandColor.
 */
#include "GradientFill.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

void GradientFillRect(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, int direction)
{
  if (rect.isEmpty())
    return;
  // QRect's right() and bottom() name the last pixel inside, so the + 1 puts the gradient's end on
  // the outer edge: left 0 and width 10 end at 10.
  const QPointF from = rect.topLeft();
  const QPointF to = direction == kGradientHorizontal ? QPointF(rect.right() + 1, rect.top())
                                                      : QPointF(rect.left(), rect.bottom() + 1);
  QLinearGradient gradient(from, to);
  gradient.setColorAt(0, start);
  gradient.setColorAt(1, end);
  painter.fillRect(rect, gradient);
}

QColor GradientBandColor(int k, int bandWidth, int size, const QColor& start, const QColor& end, int numerator,
                         int denominator)
{
  if (size <= 0 || denominator == 0)
    return start;
  auto component = [&](int from, int to) {
    // Both integer divisions cut off the fraction, so their order matters: from 0 to 255 with k 1,
    // bandWidth 10, size 100 and 1/2, 2550 / 100 gives 25, then 25 / 2 gives 12.
    const int value = from + numerator * (k * bandWidth * (to - from) / size) / denominator;
    return std::clamp(value, 0, 255);
  };
  return QColor(component(start.red(), end.red()), component(start.green(), end.green()),
                component(start.blue(), end.blue()));
}

void GradientFillBands(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, int direction,
                       int numerator, int denominator, int bandWidth)
{
  if (rect.isEmpty() || bandWidth <= 0)
    return;
  const bool horizontal = direction == kGradientHorizontal;
  const int size = horizontal ? rect.width() : rect.height();
  for (int k = 0; k * bandWidth < size; ++k) {
    const int offset = k * bandWidth;
    // The last band is cut to fit: size 25 and bandWidth 10 give lengths 10, 10 and 5.
    const int length = std::min(bandWidth, size - offset);
    const QRect band = horizontal ? QRect(rect.left() + offset, rect.top(), length, rect.height())
                                  : QRect(rect.left(), rect.top() + offset, rect.width(), length);
    painter.fillRect(band, GradientBandColor(k, bandWidth, size, start, end, numerator, denominator));
  }
}
