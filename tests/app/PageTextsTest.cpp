/*
 * Checks the exact wording of the close question and of the file notices, chiefly where singular
 * turns to plural and where there is nothing to say and the text must be empty.
 */
#include "app/PageTexts.h"

#include <gtest/gtest.h>

TEST(PageTexts, EscapeQuestionCountsWhatWouldBeLost)
{
  // A kind with no rows drops out of the sentence, and only when both kinds are present does
  // "list" become "lists".
  const struct {
    int playlists;
    int segments;
    const char* question;
  } cases[] = {
      {0, 0, ""},
      {1, 0, "Close Tessaly? The 1 playlist in the list will be removed."},
      {3, 0, "Close Tessaly? The 3 playlists in the list will be removed."},
      {0, 1, "Close Tessaly? The 1 segment file in the list will be removed."},
      {2, 12, "Close Tessaly? The 2 playlists and the 12 segment files in the lists will be removed."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CloseWithRowsQuestion(c.playlists, c.segments), QString::fromLatin1(c.question)) << c.question;
}

TEST(PageTexts, NoticeLines)
{
  EXPECT_EQ(AlreadyListedNote(0), QString());
  EXPECT_EQ(AlreadyListedNote(2), QStringLiteral("2 already in the list"));

  EXPECT_EQ(LeftOutLine({}, 3), QString());
  EXPECT_EQ(LeftOutLine({QStringLiteral("a.m3u8 (file not found)")}, 3),
            QStringLiteral("1 file was left out because it cannot be read: a.m3u8 (file not found)"));
  EXPECT_EQ(LeftOutLine({QStringLiteral("a (x)"), QStringLiteral("b (y)"), QStringLiteral("c (z)")}, 3),
            QStringLiteral("3 files were left out because they cannot be read: a (x); b (y); c (z)"));
  // The limit caps the names, not the count: with 2 of 3 files named, the sentence still says 3
  // and ends with the 3 - 2 = 1 left over.
  EXPECT_EQ(LeftOutLine({QStringLiteral("a (x)"), QStringLiteral("b (y)"), QStringLiteral("c (z)")}, 2),
            QStringLiteral("3 files were left out because they cannot be read: a (x); b (y); and 1 more"));
}
