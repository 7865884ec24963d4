/*
 * Checks a playlist's segments and then probes the input on one worker thread, whose results may
 * be read once Done() is true.
 */
#include "engine/process/InputReading.h"

#include "engine/hls/PlaylistSegmentCheck.h"
#include "engine/hls/PreparedPlaylist.h"
#include "engine/process/MediaProbe.h"

void CInputReading::Start(const QString& path, const CPreparedPlaylist* playlist, bool probe,
                          const std::atomic<int>* stopFlag)
{
  // Assigning to a std::thread that is still joinable would end the program.
  Wait();
  damage.clear();
  segmentDamage = false;
  probed = probe;
  probeResult = 0;
  info.Reset();
  identity.clear();
  if (!playlist && !probe)
    return;
  m_done = false;
  m_thread = std::thread([this, path, playlist, probe, stopFlag] {
    // A damaged or cut-off download would leave a hole that the encoder passes over without a word.
    if (playlist) {
      SegmentDamages damages;
      damage = CheckPlaylistSegments(playlist->Segments(), stopFlag, damages);
      segmentDamage = !damage.isEmpty() && !damages.found.empty();
    }
    // Damage skips the probe and leaves probeResult at 0, so 0 alone does not mean info is filled.
    if (probe && damage.isEmpty()) {
      identity = MediaIdentityOf(path);
      probeResult = playlist ? ProbeMedia(info, path, *playlist, stopFlag) : ProbeMedia(info, path, stopFlag);
    }
    // Set last, so that a thread that sees it true also sees the results.
    m_done = true;
  });
}

void CInputReading::Wait()
{
  if (m_thread.joinable())
    m_thread.join();
}
