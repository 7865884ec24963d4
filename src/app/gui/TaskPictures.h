#pragma once

#include <QPixmap>

// The pictures of the task lists, drawn rather than loaded so that they stay
// sharp at any scale.
namespace TaskPictures {

// 24 x 24 status picture for a status image code (100, 101, 220, 221, 240, 300); null for anything else.
QPixmap Status(int imageCode, qreal dpr = 1.0);
// 32 x 32 picture of a file kind: 1 video, 2 audio, anything else other.
QPixmap Kind(int kind, qreal dpr = 1.0);
// 12 x 12 pictures in front of the size and duration texts.
QPixmap SizeGlyph(qreal dpr = 1.0);
QPixmap DurationGlyph(qreal dpr = 1.0);
// The hover remove button, 24 x 24; hot when the mouse is over it.
QPixmap RemoveButton(bool hot, qreal dpr = 1.0);
// 24 x 24 toolbar pictures.
QPixmap AddFiles(qreal dpr = 1.0);
QPixmap AddFolder(qreal dpr = 1.0);
QPixmap Remove(qreal dpr = 1.0);
QPixmap RemoveAll(qreal dpr = 1.0);
QPixmap Sort(qreal dpr = 1.0);
QPixmap MoveUp(qreal dpr = 1.0);
QPixmap MoveDown(qreal dpr = 1.0);

}  // namespace TaskPictures
