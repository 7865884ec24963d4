#pragma once

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QStringList>

// How the texts of a convert row fit their cells: nothing a user needs is
// cut to "1..." and a long address keeps its host and its file name.

// A path or web address shortened in its middle to the width: the host (or
// the first folder) and the file name stay, "…" stands for the folders
// between; only when even those do not fit is the file name shortened too.
QString ElideLocation(const QString& text, const QFontMetrics& metrics, int width);

// A running row's status ("Converting 12% · pass 1 of 2 · 0:35 left") on
// one line when it fits, else on two: the state and percentage first, the
// time left always on the last. Parts are cut only when one alone is wider
// than the line.
QStringList StatusLines(const QString& status, const QFontMetrics& metrics, int width);

// One detail of a card (size, duration, frame size) with the room its
// picture in front takes.
struct RowDetail {
  int glyph = 0;  // 0 none, 1 size, 2 duration
  QString text;
};
// The details in lines of the width, each whole and in order; at most
// `most` lines; a detail wider than a line alone is shortened at its end.
QList<QList<RowDetail>> PackDetails(const QList<RowDetail>& details, const QFontMetrics& metrics, int width, int most);
// The room a detail takes, its picture included.
int DetailWidth(const RowDetail& detail, const QFontMetrics& metrics);
inline constexpr int kDetailGlyphRoom = 16;
inline constexpr int kDetailGap = 12;
