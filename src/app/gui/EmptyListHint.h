#pragma once

#include <QString>

class QWidget;

// What an empty list says to do, drawn in the middle of its viewport: a
// larger grey title and a line of help under it. Call from the list's paintEvent.
void DrawEmptyListHint(QWidget* viewport, const QString& title, const QString& text);
