#pragma once

#include <QString>

// Pieces of a path. "/" separates elements; on Windows "\\" does too (and a
// drive "X:" ends the folder part), elsewhere a backslash belongs to the name.
// Paths are taken whole, however long: one too long for the system fails
// where it is used, with the system's reason.

// The path without its last element and without a trailing separator; empty
// when nothing could be removed.
QString GetFolderOfPath(const QString& path);
// The name inside the folder: one separator between them, none added after
// one the folder ends with; the name alone when the folder is empty.
QString JoinPath(const QString& folder, const QString& name);
// File name without folder and extension.
QString GetFileTitle(const QString& path);
// From the last "." of the file name, dot included; empty when there is none.
QString GetFileExtension(const QString& path);
// There are no short names here: the path itself. 0, or -1 for an empty path.
int GetShortPath(const QString& path, QString& shortPath);
