#pragma once

#include <QString>

// File operations that the desktop's shell performs for the pages.

// 1 when the file does not exist (nothing is touched); else moves it to the
// desktop's trash: 0 when moved, -1 when it could not be. trashedPath
// receives where it went.
int RecycleFile(const QString& path, QString* trashedPath = nullptr);

// Renames or moves a file; an existing target is never replaced. 0 or -1.
// flags is kept for callers that pass shell options; none applies here.
int RenameFile(const QString& oldPath, const QString& newPath, int flags = 0);
