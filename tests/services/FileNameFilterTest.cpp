/*
 * Checks CFileNameFilter on two levels through tables of inputs and expected answers. The first
 * table gives the static MatchPattern one pattern at a time; the second builds a filter from a
 * whole list and asks Matches, which also brings in splitting and trimming. The last test guards
 * the running time.
 */
#include "services/FileNameFilter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

// Letter case is ignored, in sets too, and a malformed pattern falls back to plain text: "[ab"
// matches the name "[ab". A "]" right after "[" or "[!" belongs to the set, so "[!]x]" refuses
// "]". Two leading "!" cancel out, and a lone "!" negates the empty pattern, which "x" does not
// match.
TEST(FileNameFilter, PatternSyntax)
{
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      // "*" and "?"
      {"*", "anything.m3u8", true},
      {"*", "", true},
      {"*.m3u8", "show.m3u8", true},
      {"*.m3u8", "show.M3U8", true},
      {"*.M3U8", "show.m3u8", true},
      {"*.m3u8", "show.m3u8.bak", false},
      {"*.m3u8", "m3u8", false},
      {"*.*", "README", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcabc", true},
      {"a*b*c", "acb", false},
      {"a**c", "ac", true},
      {"seg???.ts", "seg001.ts", true},
      {"seg???.ts", "seg01.ts", false},
      {"seg???.ts", "seg0001.ts", false},
      {"?", "", false},
      // character sets
      {"seg[0-9].ts", "seg7.ts", true},
      {"seg[0-9].ts", "segA.ts", false},
      {"[a-c]*", "Banana", true},
      {"[A-C]*", "banana", true},
      {"[a-c]*", "date", false},
      {"[xyz].ts", "y.ts", true},
      {"[!0-9]*", "clip", true},
      {"[!0-9]*", "9clip", false},
      {"[]x]", "]", true},
      {"[!]x]", "]", false},
      {"[a-]", "-", true},
      {"[ab", "[ab", true},
      {"[ab", "a", false},
      // escapes
      {"`*.ts", "*.ts", true},
      {"`*.ts", "a.ts", false},
      {"what`?.ts", "what?.ts", true},
      {"what`?.ts", "whatX.ts", false},
      {"``", "`", true},
      {"a`", "a`", true},
      {"[`]]", "]", true},
      {"`[1`].ts", "[1].ts", true},
      // negation
      {"!*.tmp", "clip.ts", true},
      {"!*.tmp", "clip.TMP", false},
      {"!!*.tmp", "clip.tmp", true},
      {"`!*", "!important.ts", true},
      {"`!*", "important.ts", false},
      {"a!b", "a!b", true},
      {"!", "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileNameFilter::MatchPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
        << c.pattern << " vs " << c.name;
  }
}

TEST(FileNameFilter, ListsOfPatterns)
{
  struct Case {
    const char* filter;
    const char* name;
    bool matches;
  } cases[] = {
      {"", "a.m3u8", false},
      {";", "a.m3u8", false},
      {" | ", "a.m3u8", false},
      {"*", "a.m3u8", true},
      {"*.m3u8;*.hls", "a.hls", true},
      {"*.m3u8;*.hls", "a.ts", false},
      {"*.m3u8; *.hls", "a.hls", true},
      {"*.m3u8|*.hls", "a.HLS", true},
      {";;*.ts;", "a.ts", true},
      // ";" wins over "|": the "|" is then part of a pattern.
      {"*.m3u8|x;*.ts", "a.m3u8", false},
      {"*.m3u8|x;*.ts", "a.m3u8|x", true},
      // Any pattern is enough, so a negated one lets everything else in.
      {"*.m3u8;!*.tmp", "a.ts", true},
      {"*.m3u8;!*.tmp", "a.tmp", false},
  };
  for (const Case& c : cases) {
    // A list that leaves no pattern after splitting, such as ";" or " | ", matches no name instead
    // of every name.
    const CFileNameFilter filter(QString::fromUtf8(c.filter));
    EXPECT_EQ(filter.Matches(QString::fromUtf8(c.name)), c.matches) << '"' << c.filter << "\" vs " << c.name;
  }
  EXPECT_TRUE(CFileNameFilter(QString()).IsEmpty());
  // Blanks around a pattern are dropped on both sides, so they never become part of what a name
  // must match.
  EXPECT_EQ(CFileNameFilter(QStringLiteral(" *.a ;*.b")).Patterns(),
            (QStringList{QStringLiteral("*.a"), QStringLiteral("*.b")}));
}

TEST(FileNameFilter, ManyStarsStayFast)
{
  // A naive recursive matcher takes exponential time here.
  const QString pattern = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  // The name holds no "b", so the match must fail, but only after the stars are ruled out. No time
  // is measured: a matcher that tries every split shows as a test that hangs.
  const QString name(200, QLatin1Char('a'));
  EXPECT_FALSE(CFileNameFilter::MatchPattern(pattern, name));
}
