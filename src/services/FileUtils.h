#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

inline constexpr int64_t kMaxWholeFileBytes = 4 * 1024 * 1024;

// 0 with the bytes up to the first zero byte; 1 when the file is empty or
// larger than 4 MiB; -1 when it cannot be opened or read.
int ReadFileBytes(const QString& path, QByteArray& bytes);
// Whole file in the locale's 8-bit encoding. 0 or -1.
int ReadTextFile(const QString& path, QString& text);
// Number of entries the list holds afterwards, or -1 for an empty text or separator.
int SplitText(const QString& text, QStringList& list, const QString& separator, bool trim, bool skipEmpty);
// Lines of a text file, trimmed, empty ones skipped. 0 or -1.
int ReadTextLines(const QString& path, QStringList& list);
// Writes the text in the locale's 8-bit encoding, replacing the file. 0 or -1
// (also for an empty text).
int WriteTextFile(const QString& path, const QString& text);
// 1 when the file does not exist, 0 when deleted, -1 otherwise.
int DeleteFileIfExists(const QString& path);
// -1 when the target exists and replace is not set; else 0 or -1.
int MoveFileReplace(const QString& from, const QString& to, bool replace);
