#pragma once

#include <QString>

// Pieces of a path. Both "/" and "\\" separate elements so that paths typed on
// either platform are understood.

// The path without its last element and without a trailing separator; empty
// when nothing could be removed.
QString GetFolderOfPath(const QString& path);
// File name without folder and extension.
QString GetFileTitle(const QString& path);
// From the last "." of the file name, dot included; empty when there is none.
QString GetFileExtension(const QString& path);
// There are no short names here: the path itself. 0, or -1 for an empty path.
int GetShortPath(const QString& path, QString& shortPath);
