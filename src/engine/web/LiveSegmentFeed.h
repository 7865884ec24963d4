#pragma once

#include "engine/hls/PlaylistSegmentCheck.h"
#include "engine/web/WebPlaylist.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

// Reads a stream for the encoder: it fetches each segment whole, with the
// request headers, and queues its bytes for the encoder's standard input (a
// separate audio rendition has a feed of its own, see CFeedSocket), so that
// no header value reaches the encoder's command line. A live stream is
// reloaded as it grows, and the encoder reads it from that pipe so that
// ending the recording is ending the pipe: the encoder finishes its file
// whatever the server does, even when the stream has stopped growing. A
// finished playlist is read once, from a given segment to its last.
// MPEG-TS segments are fed as they are; fMP4 fragments follow their
// initialisation segment, sent once. AES-128 segments are decrypted here, so
// that the key never reaches a command line. A stream with another kind of
// encryption or byte ranges is left to the encoder's own reader.
class CLiveSegmentFeed final {
 public:
  // `limitUs`: the recording ends after this much of the stream, or after as
  // long a time when the stream grows more slowly (0: until ended).
  CLiveSegmentFeed(const CWebPlaylist& playlist, const RequestHeaders& headers, int64_t limitUs);
  ~CLiveSegmentFeed();
  CLiveSegmentFeed(const CLiveSegmentFeed&) = delete;
  CLiveSegmentFeed& operator=(const CLiveSegmentFeed&) = delete;

  // Whether the live stream can be fed at all; `withAudio`: its separate audio is fed beside it.
  static bool CanFeed(const CWebPlaylist& playlist, bool withAudio = false);
  // Whether the segments are in a form the feed reads, live or finished.
  static bool CanRead(const CWebPlaylist& playlist, bool withAudio = false);
  // The container the encoder is told to read: "mp4" for fragments, else empty (found by probing).
  static QString InputFormat(const CWebPlaylist& playlist);

  // A finished playlist's segment that cannot be fetched (an answer such as
  // 404, or no answer after every try) or is damaged is left out and named
  // in Gaps() instead of ending the feed. Set before Start.
  void SetAllowGaps(bool allow) { m_allowGaps = allow && !m_live; }
  // "segment 6 of 15: 404 Not Found, 4.0 s missing at 0:20", and how much is missing in all.
  QStringList Gaps() const;
  int64_t GapsUs() const { return m_gapsUs.load(); }

  // Where a finished playlist's feed starts (an index into its segments; 0 unless told).
  void StartAtSegment(int64_t index) { m_firstSegment = index; }
  bool IsLive() const { return m_live; }

  void Start();
  // No further segment is fetched; a fetch under way is abandoned.
  void End();
  // A finished playlist's feed stops fetching while paused: a fetch under way
  // is abandoned and its segment fetched again once resumed, so that no
  // server waits on a reader that has stopped. The time paused does not
  // count towards the limit. A live stream's feed is never paused.
  void SetPaused(bool paused);
  // Up to `maxBytes` of the queued stream, taken out of the queue.
  QByteArray Take(qsizetype maxBytes);
  // The feed has ended and every byte was taken.
  bool Finished() const;
  // How much of the stream was queued, by the playlist's segment lengths.
  int64_t FedUs() const { return m_fedUs.load(); }

  // Why the feed ended early: the segment that could not be fetched and the
  // answer ("404 Not Found", empty when there was none), or a cause of its own.
  QString FailedSegment() const;
  QString FailedStatus() const;
  QString Failure() const;
  bool Failed() const { return !FailedSegment().isEmpty() || !Failure().isEmpty(); }
  // The failure is a segment's own: it could not be fetched, or is damaged.
  bool SegmentFault() const { return m_segmentFault.load(); }
  // Why a feed that ended well ended before it was told to (empty: it did not).
  QString EndNote() const;

  // How often a segment lost to the network is fetched again, and the
  // playlist reloads that may fail in a row before the recording ends.
  static constexpr int kSegmentTries = 3;
  // FailedStatus() of a segment that stalled on every try.
  static constexpr char kStalledStatus[] = "stalled";
  static constexpr int kPlaylistTries = 5;
  // The encoder is this far behind: fetching waits.
  static constexpr qsizetype kMaxQueuedBytes = 64 * 1024 * 1024;
  static constexpr int64_t kMaxSegmentBytes = 256 * 1024 * 1024;

 private:
  void Loop();
  // 0 with the bytes, 1 ended meanwhile, -1 with the failure set.
  int FetchSegment(const QString& address, QByteArray& bytes);
  // Decrypts a segment's bytes in place when its key asks for it: 0, 1 ended meanwhile, -1 with the failure set.
  int Decrypt(const WebSegmentKey& key, int64_t sequence, const QString& address, QByteArray& bytes);
  // The 16 bytes of the key at an address, fetched once: 0, 1 ended meanwhile, -1 with the failure set.
  int FetchKey(const QString& address, QByteArray& key);
  void Queue(QByteArray bytes);
  // "segment 3 of 5 (https://...)"
  QString SegmentName(const QString& address) const;
  // Waits in short steps; false when the feed was ended or the time is up meanwhile.
  bool Sleep(int64_t us);
  // Waits out a pause, then arms the cancel flag of the next fetch; false once the feed has ended.
  bool ReadyToFetch();
  bool TimeUp() const;
  void Fail(const QString& segment, const QString& status, const QString& failure);
  // Notes a gap and clears the failure that the segment had set.
  void NoteGap(const QString& text, int64_t missingUs);

  CWebPlaylist m_playlist;
  RequestHeaders m_headers;
  int64_t m_limitUs;
  // Fixed when made: the playlist itself changes on the feed's thread.
  const bool m_live;
  int64_t m_firstSegment = 0;
  std::chrono::steady_clock::time_point m_started;
  std::atomic<int> m_end{0};
  // What a fetch watches: set by the end and by a pause, cleared by ReadyToFetch (under m_mutex).
  std::atomic<int> m_fetchCancel{0};
  std::atomic<bool> m_paused{false};
  std::chrono::steady_clock::time_point m_pausedAt;  // under m_mutex
  std::atomic<int64_t> m_pausedUs{0};
  std::atomic<bool> m_done{false};
  std::atomic<int64_t> m_fedUs{0};
  mutable std::mutex m_mutex;
  std::deque<QByteArray> m_queue;
  qsizetype m_queuedBytes = 0;
  QString m_failedSegment;
  QString m_failedStatus;
  QString m_failure;
  QString m_endNote;
  bool m_allowGaps = false;
  std::atomic<bool> m_segmentFault{false};
  QStringList m_gaps;
  std::atomic<int64_t> m_gapsUs{0};
  // Read by the feed's thread alone.
  QString m_sentMap;
  int64_t m_sentSegments = 0;
  QString m_keyAddress;
  QByteArray m_key;
  CSegmentRunCheck m_check;
  QString m_previousName;
  bool m_afterGap = false;  // the segment before was left out
  std::thread m_thread;
};
