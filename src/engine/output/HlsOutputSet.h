#pragma once

#include <QString>
#include <QStringList>

// An HLS output is a playlist and its segments "TITLE-0000.ts", "TITLE-0001.ts", ...
// beside it; these helpers treat the files as one output.

// "folder/TITLE-%04d.ts" for the playlist "folder/TITLE.ext".
QString HlsSegmentPattern(const QString& playlistPath);
// Segment n of such a pattern.
QString HlsSegmentPath(const QString& pattern, int n);
// The segments of a pattern that exist, in order, up to the first gap.
QStringList ExistingHlsSegments(const QString& pattern);
// The segments of the set of the playlist at playlistPath that it names
// ("TITLE-0000.ts" ... beside it), as paths; empty when it cannot be read.
QStringList HlsOutputSetSegments(const QString& playlistPath);
// Whether any name of the set of the playlist with `segmentCount` segments
// (at least the first) is taken.
bool HlsOutputSetExists(const QString& playlistPath, int segmentCount);
// Makes the playlist's entries that name the files `from` name `to` instead
// (file names, same folder). 0, or -1 with the reason.
int RenameHlsPlaylistEntries(const QString& playlistPath, const QStringList& from, const QStringList& to,
                             QString* failure);
