#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <atomic>
#include <vector>

struct PlaylistSegment;

// Whether a playlist's segments make one whole stream, judged from the first
// and last packets of each file before the encoder reads them: a file that is
// not media of the playlist's kind (an error page saved as a segment), a
// segment whose media ends early and leaves a gap, a codec that changes on the
// way. The reason, naming the segment; empty when the segments are sound or
// the check was stopped. Byte ranges are read as segments of their own, and
// AES-128 segments decrypted at both ends; other encryption is left to the
// encoder.
QString CheckPlaylistSegments(const std::vector<PlaylistSegment>& segments, const std::atomic<int>* stopFlag);

// The same checks for the segments of a stream read over the network, one
// at a time as each arrives: media of the stream's kind, and timestamps that
// run on from the segment before (which is the one named when they do not).
class CSegmentRunCheck final {
 public:
  // `name` and `previousName` describe the segment and the one before it
  // ("segment 3 of 5: https://..."); `listedSeconds` is its #EXTINF (-1:
  // none) and `last` says that no segment follows it. Empty when sound.
  QString Check(const QByteArray& bytes, bool fragment, double listedSeconds, bool exactDuration, bool discontinuity,
                bool last, const QString& name, const QString& previousName);

 private:
  bool m_kindKnown = false;
  bool m_rawAudio = false;
  bool m_havePrevious = false;
  int64_t m_previousLast = 0;
};

// Why the bytes of an fMP4 stream's initialisation segment are no such
// segment ("is damaged (not MP4 data)"); empty when they are one.
QString CheckInitSegment(const QByteArray& bytes);
