/*
 * Pins down how segment paths are split into sort keys, put in order and turned into a title for
 * the merged result. Fixed examples cover the tie-breaks one at a time; random lists are then
 * sorted both by AutoSortSegments and by a plain exchange sort over CompareSegments, and the two
 * must agree. Both sorts work in place, so the tests sort copies and keep the input.
 */
#include "services/SegmentSort.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QStringList Paths(std::initializer_list<const char*> items)
{
  QStringList list;
  for (const char* item : items)
    list << QString::fromUtf8(item);
  return list;
}

TEST(SegmentSort, KeySplitsTitlePrefixAndNumber)
{
  const SegmentSortKey key = SegmentSortKey::FromPath(QStringLiteral("/media/show/seg-0012.ts"));
  EXPECT_EQ(key.location, QStringLiteral("/media/show"));
  EXPECT_EQ(key.name, QStringLiteral("seg-0012.ts"));
  EXPECT_EQ(key.title, QStringLiteral("seg-0012"));
  EXPECT_EQ(key.extension, QStringLiteral(".ts"));
  EXPECT_EQ(key.prefix, QStringLiteral("seg-"));
  EXPECT_EQ(key.number, 12u);
  // A name made of digits alone leaves the prefix empty, and one without a dot leaves the
  // extension empty.
  const SegmentSortKey digits = SegmentSortKey::FromPath(QStringLiteral("/m/0042"));
  EXPECT_EQ(digits.prefix, QString());
  EXPECT_EQ(digits.extension, QString());
  EXPECT_EQ(digits.number, 42u);
  // A number too long for 64 bits stops at the maximum instead of wrapping to a small value that
  // would sort early.
  EXPECT_EQ(SegmentSortKey::FromPath(QStringLiteral("/m/99999999999999999999999.ts")).number, UINT64_MAX);
}

TEST(SegmentSort, AutoSortOrders)
{
  struct Case {
    QStringList input;
    QStringList expected;
  } cases[] = {
      // Numbers, not text: seg10 after seg9.
      {Paths({"/a/seg10.ts", "/a/seg9.ts", "/a/seg1.ts"}), Paths({"/a/seg1.ts", "/a/seg9.ts", "/a/seg10.ts"})},
      // The initialisation segment first, whatever its extension.
      {Paths({"/a/seg2.m4s", "/a/init.mp4", "/a/seg1.m4s"}), Paths({"/a/init.mp4", "/a/seg1.m4s", "/a/seg2.m4s"})},
      // Same name in two folders: by folder.
      {Paths({"/b/seg1.ts", "/a/seg1.ts"}), Paths({"/a/seg1.ts", "/b/seg1.ts"})},
      // Same title: by extension.
      {Paths({"/a/seg1.ts", "/a/seg1.aac"}), Paths({"/a/seg1.aac", "/a/seg1.ts"})},
      // Different prefixes: by name, ordinal and case-sensitive ("B" before "a").
      {Paths({"/a/a2.ts", "/a/B1.ts", "/a/a1.ts"}), Paths({"/a/B1.ts", "/a/a1.ts", "/a/a2.ts"})},
  };
  for (Case& c : cases) {
    QStringList paths = c.input;
    AutoSortSegments(paths);
    EXPECT_EQ(paths, c.expected) << c.input.join(QLatin1Char(' ')).toStdString();
  }
}

// The pairwise exchange the list was once sorted with, kept as the reference order.
void ExchangeSort(QStringList& paths)
{
  // Position i ends each outer pass with the smallest of the remaining paths. For seg10, seg9,
  // seg1 the first pass gives seg1, seg10, seg9 and the second seg1, seg9, seg10. Keys are rebuilt
  // for each comparison, which is affordable only because the lists are short.
  for (qsizetype i = 0; i < paths.size(); ++i) {
    for (qsizetype j = i + 1; j < paths.size(); ++j) {
      if (CompareSegments(SegmentSortKey::FromPath(paths[i]), SegmentSortKey::FromPath(paths[j])) > 0)
        paths.swapItemsAt(i, j);
    }
  }
}

TEST(SegmentSort, StableSortGivesTheExchangeOrder)
{
  // The fixed seed yields the same lists on each run, so the round number printed on failure is
  // enough to reproduce it.
  std::mt19937 random(11);
  const QStringList folders = Paths({"/a", "/b"});
  const QStringList prefixes = Paths({"seg", "seg-", "part", ""});
  const QStringList extensions = Paths({".ts", ".m4s", ".aac"});
  for (int round = 0; round < 20; ++round) {
    QStringList paths;
    // Between 2 and 61 paths. Numbers below 200 may repeat, but repeats in one folder are
    // identical strings, so their relative order cannot show.
    const int size = 2 + int(random() % 60);
    for (int i = 0; i < size; ++i) {
      const QString folder = folders[random() % folders.size()];
      // One prefix and extension per list (as real streams have), with an init segment sometimes.
      const QString prefix = prefixes[round % prefixes.size()];
      const QString extension = extensions[round % extensions.size()];
      if (random() % 25 == 0)
        paths << folder + QStringLiteral("/init.mp4");
      else
        paths << QStringLiteral("%1/%2%3%4").arg(folder, prefix).arg(random() % 200).arg(extension);
    }
    QStringList expected = paths;
    ExchangeSort(expected);
    AutoSortSegments(paths);
    EXPECT_EQ(paths, expected) << round;
  }
}

TEST(SegmentSort, ProposedMergeTitle)
{
  // The trailing number goes first, then the separators before it: "clip--7" becomes "clip". When
  // nothing is left, as for "001", the folder's name steps in, and a name without a number stays
  // whole.
  const struct {
    const char* first;
    const char* title;
  } cases[] = {
      {"/x/a-1.ts", "a"},        {"/x/show/001.ts", "show"}, {"/x/seg10.ts", "seg"},
      {"/x/clip--7.ts", "clip"}, {"/x/init.mp4", "init"},    {"/x/name.ts", "name"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProposedMergeTitle(QString::fromUtf8(c.first)), QString::fromUtf8(c.title)) << c.first;
}

}  // namespace
