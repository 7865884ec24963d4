#pragma once

#include "media/MediaInfo.h"

#include <QString>

#include <atomic>
#include <thread>

class CPreparedPlaylist;

// What a run learns of a local input before it converts it: whether the files
// of its playlist are whole, and the probe's report. Read on a thread of its
// own, so that an encoder whose command needs neither can start meanwhile.
class CInputReading final {
 public:
  CInputReading() = default;
  ~CInputReading() { Wait(); }
  CInputReading(const CInputReading&) = delete;
  CInputReading& operator=(const CInputReading&) = delete;

  // Checks the playlist's segments when `playlist` is given and probes `path`
  // when `probe` is; nothing to read leaves the reading done at once. The
  // playlist must outlive the reading.
  void Start(const QString& path, const CPreparedPlaylist* playlist, bool probe, const std::atomic<int>* stopFlag);
  bool Done() const { return m_done.load(); }
  void Wait();

  // Once done:
  QString damage;              // what the segment check found wrong
  bool segmentDamage = false;  // a segment's own damage, which leaving it out would mend
  bool probed = false;
  int probeResult = 0;
  CMediaInfo info;
  QString identity;  // of the file as the probe found it

 private:
  std::thread m_thread;
  std::atomic<bool> m_done{true};
};
