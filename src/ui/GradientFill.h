#pragma once

#include <QColor>
#include <QRect>

class QPainter;

enum GradientDirection { kGradientHorizontal = 1, kGradientVertical = 2 };

// A smooth two-colour gradient across the rectangle (left to right for
// horizontal, top to bottom otherwise).
void GradientFillRect(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, int direction);

// The stepped form: bands of bandWidth pixels, band k taking
// start + numerator * (k * bandWidth * (end - start) / size) / denominator per
// component, in integer arithmetic and kept within 0..255. numerator /
// denominator below 1 stops the gradient part-way.
void GradientFillBands(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end, int direction,
                       int numerator, int denominator, int bandWidth);
// The colour of band k for GradientFillBands.
QColor GradientBandColor(int k, int bandWidth, int size, const QColor& start, const QColor& end, int numerator,
                         int denominator);
