#pragma once

#include <QString>
#include <QStringList>

// Splits a raw option text into arguments the way a POSIX shell splits words:
// blanks (space, tab, newline) separate; single quotes keep everything up to
// the next single quote; double quotes keep everything but let a backslash
// escape $ ` " \ and a newline; an unquoted backslash keeps the next character
// (a backslash before a newline joins lines). '' and "" give an empty argument.
// No expansion of any kind is done. ok is false when a quote is left open or
// the text ends in a lone backslash; the words read so far are returned.
QStringList SplitShellWords(const QString& text, bool* ok = nullptr);
