/*
 * Splits a filter text into patterns and tests names against them. Each test turns the pattern
 * into tokens through Tokenize, with ParseSet handling brackets, and MatchTokens walks tokens and
 * name side by side. Nothing compiled is kept between calls: the object holds only the pattern
 * strings, so a match changes no state.
 */
#include "FileNameFilter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr QChar kEscape = QLatin1Char('`');

struct Token {
  enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
  QChar ch;
  bool negated = false;
  std::vector<std::pair<QChar, QChar>> ranges;

  static Token Of(Kind kind, QChar ch = QChar())
  {
    Token token;
    token.kind = kind;
    token.ch = ch;
    return token;
  }
};

bool SameLetter(QChar a, QChar b)
{
  return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool InRange(QChar c, QChar low, QChar high)
{
  return low <= c && c <= high;
}

bool InSet(const Token& token, QChar c)
{
  for (const auto& [low, high] : token.ranges) {
    // Three comparisons make ranges ignore case from either side: for "[a-z]" and "Q" the first
    // fails, but lower-cased "q" lies between "a" and "z".
    if (InRange(c, low, high) || InRange(c.toLower(), low.toLower(), high.toLower()) ||
        InRange(c.toUpper(), low.toUpper(), high.toUpper()))
      return true;
  }
  return false;
}

bool MatchesOne(const Token& token, QChar c)
{
  switch (token.kind) {
    case Token::Literal:
      return SameLetter(token.ch, c);
    case Token::AnyOne:
      return true;
    case Token::Set:
      // The inequality flips the answer for a negated set: a member gives true != true, so no
      // match.
      return InSet(token, c) != token.negated;
    case Token::AnyRun:
      // MatchTokens takes stars itself before it calls MatchesOne, so this case does not arise
      // there.
      break;
  }
  return false;
}

// Parses "[...]" starting at pattern[start] == '['. Returns the index after the
// closing bracket, or -1 when there is none.
qsizetype ParseSet(const QString& pattern, qsizetype start, Token& token)
{
  token = Token::Of(Token::Set);
  qsizetype i = start + 1;
  if (i < pattern.size() && pattern[i] == QLatin1Char('!')) {
    token.negated = true;
    ++i;
  }
  // Remembers where members begin, so that "]" closes the set only after at least one: "[]a]"
  // holds "]" and "a".
  const qsizetype first = i;
  while (i < pattern.size()) {
    QChar c = pattern[i];
    if (c == QLatin1Char(']') && i > first)
      return i + 1;
    if (c == kEscape && i + 1 < pattern.size())
      c = pattern[++i];
    ++i;
    QChar high = c;
    // "a-z" is a range; a "-" before the closing bracket is itself.
    if (i + 1 < pattern.size() && pattern[i] == QLatin1Char('-') && pattern[i + 1] != QLatin1Char(']')) {
      i += 1;
      high = pattern[i];
      if (high == kEscape && i + 1 < pattern.size())
        high = pattern[++i];
      ++i;
    }
    // A single character is stored as a range with equal ends, so InSet needs one test for both
    // forms.
    token.ranges.emplace_back(c, high);
  }
  return -1;
}

std::vector<Token> Tokenize(const QString& pattern)
{
  std::vector<Token> tokens;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('*')) {
      // Runs of stars mean the same as one.
      if (tokens.empty() || tokens.back().kind != Token::AnyRun)
        tokens.push_back(Token::Of(Token::AnyRun));
      ++i;
    } else if (c == QLatin1Char('?')) {
      tokens.push_back(Token::Of(Token::AnyOne));
      ++i;
    } else if (c == QLatin1Char('[')) {
      Token set;
      const qsizetype next = ParseSet(pattern, i, set);
      if (next < 0) {
        // Only the "[" becomes a literal; scanning goes on right after it, so the "*" in "[a*" is
        // still a wildcard.
        tokens.push_back(Token::Of(Token::Literal, c));
        ++i;
      } else {
        tokens.push_back(std::move(set));
        i = next;
      }
    } else if (c == kEscape && i + 1 < pattern.size()) {
      tokens.push_back(Token::Of(Token::Literal, pattern[i + 1]));
      i += 2;
    } else {
      tokens.push_back(Token::Of(Token::Literal, c));
      ++i;
    }
  }
  return tokens;
}

// Every token but "*" takes exactly one character, so a single backtracking
// point for the last "*" is enough: linear in practice, never exponential.
bool MatchTokens(const std::vector<Token>& tokens, const QString& name)
{
  size_t t = 0;
  qsizetype n = 0;
  // SIZE_MAX means no star has been seen, so a mismatch is final.
  size_t starToken = SIZE_MAX;
  qsizetype starName = 0;
  while (n < name.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
      starToken = t++;
      starName = n;
    } else if (t < tokens.size() && MatchesOne(tokens[t], name[n])) {
      ++t;
      ++n;
    } else if (starToken != SIZE_MAX) {
      // Lets the last star swallow one more character and retries after it. "*ab" on "aab": "a"
      // matches, "b" fails against the second "a", so the name index restarts at 1 and "ab" fits.
      t = starToken + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Stars left over match the empty rest, so "a*" accepts "a"; other tokens left over mean the
  // name was too short.
  while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
    ++t;
  return t == tokens.size();
}

}  // namespace

CFileNameFilter::CFileNameFilter(const QString& filter)
{
  QChar separator = QLatin1Char(';');
  // A ";" takes precedence: "a;b|c" gives the patterns "a" and "b|c".
  if (!filter.contains(separator) && filter.contains(QLatin1Char('|')))
    separator = QLatin1Char('|');
  for (const QString& piece : filter.split(separator)) {
    const QString pattern = piece.trimmed();
    if (!pattern.isEmpty())
      m_patterns.append(pattern);
  }
}

bool CFileNameFilter::Matches(const QString& fileName) const
{
  for (const QString& pattern : m_patterns) {
    // One hit suffices, so a negated pattern admits names by itself and takes none away:
    // "*.avi;!*.txt" also accepts "x.mp3".
    if (MatchPattern(pattern, fileName))
      return true;
  }
  return false;
}

bool CFileNameFilter::MatchPattern(const QString& pattern, const QString& name)
{
  // Each leading "!" flips the result once, so "!!x" equals "x". A name that really starts with
  // "!" needs "`!".
  if (pattern.startsWith(QLatin1Char('!')))
    return !MatchPattern(pattern.mid(1), name);
  return MatchTokens(Tokenize(pattern), name);
}
