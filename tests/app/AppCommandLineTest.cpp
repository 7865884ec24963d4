/*
 * Parses lists of words into files, flags and an error text, then checks the helpers that answer
 * help and version early and that decide whether a list holds only segments. The working directory
 * is passed in as /work, so the expected paths do not depend on where the test runs.
 */
#include "app/AppCommandLine.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

QStringList Args(std::initializer_list<const char*> words)
{
  QStringList list;
  for (const char* word : words)
    list << QString::fromUtf8(word);
  return list;
}

TEST(AppCommandLine, ReadsFilesAndOptions)
{
  // Files are collected even beside help, version or an error: --bogus sets the error, yet the
  // a.m3u8 after it is still listed. After -- an option becomes a file name, so --new-window turns
  // into /work/--new-window and newWindow stays false.
  const struct {
    QStringList args;
    QStringList files;
    bool newWindow;
    bool help;
    bool version;
    bool error;
  } cases[] = {
      {{}, {}, false, false, false, false},
      {Args({"a.m3u8", "sub/../b.ts", "/abs/c.m3u"}), Args({"/work/a.m3u8", "/work/b.ts", "/abs/c.m3u"}), false, false,
       false, false},
      {Args({"--new-window", "a.m3u8"}), Args({"/work/a.m3u8"}), true, false, false, false},
      {Args({"--", "--new-window", "-x.ts"}), Args({"/work/--new-window", "/work/-x.ts"}), false, false, false, false},
      {Args({"-h"}), {}, false, true, false, false},
      {Args({"--version", "a.pls"}), Args({"/work/a.pls"}), false, false, true, false},
      {Args({"--bogus", "a.m3u8"}), Args({"/work/a.m3u8"}), false, false, false, true},
      {Args({"-"}), Args({"/work/-"}), false, false, false, false},
  };
  for (const auto& c : cases) {
    const AppCommandLine line = ParseAppCommandLine(c.args, QStringLiteral("/work"));
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(line.files, c.files);
    EXPECT_EQ(line.newWindow, c.newWindow);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    // Only the presence of an error text is compared, so its wording may change.
    EXPECT_EQ(!line.error.isEmpty(), c.error);
  }
}

TEST(AppCommandLine, HelpAndVersionAreAnsweredBeforeTheWindow)
{
  EXPECT_TRUE(WantsHelpOrVersion(Args({"a.m3u8", "--help"})));
  EXPECT_TRUE(WantsHelpOrVersion(Args({"--version"})));
  // Behind -- the word is a file name, not a request for help.
  EXPECT_FALSE(WantsHelpOrVersion(Args({"--", "--help"})));
  EXPECT_FALSE(WantsHelpOrVersion(Args({"-platform", "offscreen", "a.m3u8"})));
  EXPECT_TRUE(AppVersionText().startsWith(QStringLiteral("tessaly ")));
}

TEST(AppCommandLine, OnlySegmentsGoToTheMergePage)
{
  EXPECT_TRUE(AreAllSegments(Args({"/a/part1.ts", "/a/PART2.TS"})));
  EXPECT_FALSE(AreAllSegments(Args({"/a/part1.ts", "/a/list.m3u8"})));
  EXPECT_FALSE(AreAllSegments(Args({"/a/list.m3u", "/a/list.pls"})));
  // The .ts belongs to a folder here; the file's own suffix decides.
  EXPECT_FALSE(AreAllSegments(Args({"/a/folder.ts/clip.mp4"})));
  // An empty list must give false, although a plain all-of loop would give true.
  EXPECT_FALSE(AreAllSegments({}));
}

}  // namespace
