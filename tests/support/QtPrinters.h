/*
 * Overloads gtest's PrintTo in the global namespace, where argument-dependent lookup finds it for
 * Qt's types; lists print as one bracketed line joined by "|".
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable gtest failure messages for Qt values.
inline void PrintTo(const QString& value, std::ostream* os)
{
  *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* os)
{
  *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& value, std::ostream* os)
{
  *os << '[' << value.join(QStringLiteral("|")).toStdString() << ']';
}
