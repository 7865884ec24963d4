#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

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

// The merge list's automatic order as row indexes: a stable sort on
// CompareSegments (the order a pairwise exchange of out-of-order rows gives,
// in n log n instead of n squared).
std::vector<int> SegmentSortOrder(const std::vector<SegmentSortKey>& keys);
void AutoSortSegments(QStringList& paths);

// The name a merge of these segments gets: the first segment's title without
// its number and trailing "-", else the name of its folder.
QString ProposedMergeTitle(const QString& firstSegment);
