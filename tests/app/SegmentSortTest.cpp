/*
 * Checks how a path is split into a sort key and how such keys order a list of segments, with
 * numbers compared by value, initialisation files first, and folder and extension as tie-breakers.
 */
#include "app/SegmentSort.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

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
  // The digits at the end of the title become the number and what stands before them the prefix:
  // "seg-0012" gives "seg-" and 12. The leading zeros survive only in the title and the name.
  const SegmentSortKey key = SegmentSortKey::FromPath(QStringLiteral("/media/show/seg-0012.ts"));
  EXPECT_EQ(key.location, QStringLiteral("/media/show"));
  EXPECT_EQ(key.name, QStringLiteral("seg-0012.ts"));
  EXPECT_EQ(key.title, QStringLiteral("seg-0012"));
  EXPECT_EQ(key.extension, QStringLiteral(".ts"));
  EXPECT_EQ(key.prefix, QStringLiteral("seg-"));
  EXPECT_EQ(key.number, 12u);
  const SegmentSortKey digits = SegmentSortKey::FromPath(QStringLiteral("/m/0042"));
  EXPECT_EQ(digits.prefix, QString());
  EXPECT_EQ(digits.extension, QString());
  EXPECT_EQ(digits.number, 42u);
  // A number too large for 64 bits stays at the maximum and does not wrap round, which would sort
  // the file among the small numbers.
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
    // The sort works in place, so a copy is sorted and the input stays intact for the failure
    // message.
    QStringList paths = c.input;
    AutoSortSegments(paths);
    EXPECT_EQ(paths, c.expected) << c.input.join(QLatin1Char(' ')).toStdString();
  }
}

}  // namespace
