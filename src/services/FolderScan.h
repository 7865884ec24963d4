#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// The files of a folder whose names match the filter (CFileNameFilter: an
// empty filter matches nothing, "*" everything), in name order, sub-folders
// after the files of their parent when asked; playlists among them give
// their entries instead. Folders reached through a symbolic link are not
// entered, so a link loop cannot make the scan endless. Stops early, with
// what it has, when cancel becomes true. Takes time on big trees: call it off
// the user-interface thread.
QStringList ScanFolder(const QString& folder, const QString& filter, bool subfolders,
                       const std::atomic<bool>* cancel = nullptr);
