/*
 * Walks the text once with one index, gathering characters into the current word until an unquoted
 * blank or the end of the text closes it, so quoted and bare pieces that touch form one argument:
 * a'b c'"d" gives the single word ab cd.
 */
#include "ShellWords.h"

#include <utility>

namespace {

bool IsBlank(QChar c)
{
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

}  // namespace

QStringList SplitShellWords(const QString& text, bool* ok)
{
  QStringList words;
  QString word;
  bool inWord = false;  // a quoted empty word still counts
  bool good = true;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (IsBlank(c)) {
      if (inWord)
        words.append(std::exchange(word, QString()));
      inWord = false;
      ++i;
      continue;
    }
    if (c == QLatin1Char('\\')) {
      if (i + 1 >= n) {
        good = false;
        ++i;
        continue;
      }
      // A joined line leaves inWord alone, so a backslash and newline between blanks make no empty
      // argument.
      if (text[i + 1] != QLatin1Char('\n')) {
        word += text[i + 1];
        inWord = true;
      }
      i += 2;
      continue;
    }
    if (c == QLatin1Char('\'')) {
      inWord = true;
      const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
      if (close < 0) {
        word += text.mid(i + 1);
        good = false;
        break;
      }
      // For 'ab' at i = 0, close is 3 and two characters are taken.
      word += text.mid(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    if (c == QLatin1Char('"')) {
      inWord = true;
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar d = text[i];
        if (d == QLatin1Char('"')) {
          closed = true;
          ++i;
          break;
        }
        if (d == QLatin1Char('\\') && i + 1 < n) {
          const QChar e = text[i + 1];
          if (e == QLatin1Char('$') || e == QLatin1Char('`') || e == QLatin1Char('"') || e == QLatin1Char('\\')) {
            word += e;
            i += 2;
            continue;
          }
          if (e == QLatin1Char('\n')) {
            i += 2;
            continue;
          }
        }
        // Other backslashes stay: "a\d" keeps all three characters. One at the very end of the
        // text lands here too, and the open quote then clears good.
        word += d;
        ++i;
      }
      if (!closed)
        good = false;
      continue;
    }
    word += c;
    inWord = true;
    ++i;
  }
  if (inWord)
    words.append(word);
  if (ok)
    *ok = good;
  return words;
}
