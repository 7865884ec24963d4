#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the merge list sorts segment files by.
struct SegmentSortKey {
  QString location;     // folder
  QString name;         // file name
  QString title;        // name without extension
  QString extension;    // from the last dot, dot included
  QString prefix;       // title before its trailing digits
  uint64_t number = 0;  // value of the trailing digits, 0 when none

  static SegmentSortKey FromPath(const QString& path);
};

// <0, 0, >0. Ordinal, case-sensitive: same names by folder, same titles by
// extension, a title "init" first, different prefixes or extensions by name,
// else by number.
int CompareSegments(const SegmentSortKey& a, const SegmentSortKey& b);

// The merge list's automatic order: every row is compared with every later
// row and the two are exchanged when they are out of order.
void AutoSortSegments(QStringList& paths);
