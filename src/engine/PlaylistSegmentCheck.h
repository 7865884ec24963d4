#pragma once

#include <QString>

#include <atomic>
#include <vector>

struct PlaylistSegment;

// Whether a playlist's segments make one whole stream, judged from the first
// and last packets of each file before the encoder reads them: a file that is
// not media of the playlist's kind (an error page saved as a segment), a
// segment whose media ends early and leaves a gap, a codec that changes on the
// way. The reason, naming the segment; empty when the segments are sound or
// the check was stopped. Encrypted playlists are left to the encoder.
QString CheckPlaylistSegments(const std::vector<PlaylistSegment>& segments, bool encrypted,
                              const std::atomic<int>* stopFlag);
