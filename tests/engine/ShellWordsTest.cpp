#include "media/ShellWords.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QStringList Words(const std::vector<const char*>& words)
{
  QStringList list;
  for (const char* word : words)
    list.append(QString::fromUtf8(word));
  return list;
}

}  // namespace

TEST(ShellWords, SplitsLikeAPosixShell)
{
  struct Case {
    const char* text;
    std::vector<const char*> words;
    bool ok;
  } cases[] = {
      {"", {}, true},
      {"   \t\n ", {}, true},
      {"-x264opts keyint=25", {"-x264opts", "keyint=25"}, true},
      {"  -a   b\tc\nd  ", {"-a", "b", "c", "d"}, true},
      {"-metadata 'title=My Film'", {"-metadata", "title=My Film"}, true},
      {"-vf \"scale=640:-2, fps=25\"", {"-vf", "scale=640:-2, fps=25"}, true},
      // Quotes join with the text around them into one word.
      {"a'b c'\"d e\"f", {"ab cd ef"}, true},
      // Inside single quotes a backslash is an ordinary character.
      {"'a\\b'", {"a\\b"}, true},
      // Inside double quotes a backslash escapes only $ ` \" \\ and newline.
      {"\"a\\\"b\\\\c\\$d\\`e\\nf\"", {"a\"b\\c$d`e\\nf"}, true},
      // Unquoted: the next character is taken as it is.
      {"a\\ b c\\'d", {"a b", "c'd"}, true},
      // A backslash before a newline joins the lines.
      {"ab\\\ncd", {"abcd"}, true},
      // Empty quotes give an empty argument.
      {"-x '' \"\" y", {"-x", "", "", "y"}, true},
      // No expansion of variables, globs or tildes.
      {"$HOME * ~ `ls`", {"$HOME", "*", "~", "`ls`"}, true},
      {"a 'open", {"a", "open"}, false},
      {"a \"open", {"a", "open"}, false},
      {"a b\\", {"a", "b"}, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(SplitShellWords(QString::fromUtf8(c.text), &ok), Words(c.words)) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(ShellWords, KeepsNonAsciiText)
{
  EXPECT_EQ(SplitShellWords(QStringLiteral("-metadata 'title=Grüße 日本'")),
            (QStringList{QStringLiteral("-metadata"), QStringLiteral("title=Grüße 日本")}));
}
