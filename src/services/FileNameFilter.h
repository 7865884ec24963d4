#pragma once

#include <QString>
#include <QStringList>

// A list of wildcard patterns that file names are tested against (folder scans
// and dropped folders). The text is split at ";" when it holds one, else at
// "|" when it holds one; pieces are trimmed and empty ones skipped. A name
// matches when it matches any pattern; an empty filter matches nothing.
// Letter case never matters.
//
// Pattern syntax:
//   *        any run of characters, also none
//   ?        exactly one character
//   [abc]    one character of the set; ranges as "a-z"; "[!a-z]" one character
//            outside the set; "]" right after "[" or "[!" is a member; a "[" without
//            a closing "]" is itself
//   `c       the character c itself (also inside brackets); a final "`" is itself
//   !rest    at the start of a pattern: every name that "rest" does not match
class CFileNameFilter final {
 public:
  explicit CFileNameFilter(const QString& filter);

  bool Matches(const QString& fileName) const;
  bool IsEmpty() const { return m_patterns.isEmpty(); }
  const QStringList& Patterns() const { return m_patterns; }

  // One pattern against one name.
  static bool MatchPattern(const QString& pattern, const QString& name);

 private:
  QStringList m_patterns;
};
