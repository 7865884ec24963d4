#pragma once

#include <QString>

// The user's video and music folders in native form; created when asked.
// Empty when the platform names no such folder.
QString GetMyVideosFolder(bool create);
QString GetMyMusicFolder(bool create);
