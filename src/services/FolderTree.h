#pragma once

#include <QString>

// Creates a folder with every missing parent. 1 when it already existed, 0 when
// it was created, -1 when it cannot be created (also when the path names an
// existing file or an empty path).
int CreateFolderTree(const QString& path);
