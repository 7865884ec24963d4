/*
 * Keeps a pause flag that other threads can wait on, and turns it, inside a polling loop, into one
 * Suspend and one Continue for each pause that loop sees.
 */
#include "engine/tools/RunPause.h"

namespace {

// The stop flag is set without a signal: it is looked at this often.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

}  // namespace

void CRunPause::Pause()
{
  const std::lock_guard lock(m_mutex);
  m_paused = true;
}

void CRunPause::Resume()
{
  {
    // The lock keeps the change from falling between a waiter's look at the flag and its wait,
    // where the wake-up would be lost.
    const std::lock_guard lock(m_mutex);
    m_paused = false;
  }
  m_resumed.notify_all();
}

void CRunPause::WaitWhilePaused(const std::atomic<int>* stopFlag) const
{
  std::unique_lock lock(m_mutex);
  while (m_paused.load() && !(stopFlag && stopFlag->load() != 0))
    m_resumed.wait_for(lock, kStopPoll);
}

CPauseFollower::Step CPauseFollower::Follow(bool mayPause)
{
  const bool suspend = mayPause && m_pause && m_pause->IsPaused();
  if (suspend == m_suspended)
    return Step::None;
  m_suspended = suspend;
  const auto now = std::chrono::steady_clock::now();
  if (suspend) {
    m_since = now;
    return Step::Suspend;
  }
  m_lastPause = now - m_since;
  return Step::Continue;
}
