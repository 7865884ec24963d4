#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The pause of a batch run, held by the batch and read by its runs: while it
// holds, no task starts and each running task's tools are suspended by the
// loop that polls them (a live recording goes on). Thread-safe.
class CRunPause final {
 public:
  CRunPause() = default;
  CRunPause(const CRunPause&) = delete;
  CRunPause& operator=(const CRunPause&) = delete;

  void Pause();
  void Resume();
  bool IsPaused() const { return m_paused.load(); }
  // Returns once the pause ends or the stop flag is set.
  void WaitWhilePaused(const std::atomic<int>* stopFlag) const;

 private:
  std::atomic<bool> m_paused{false};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_resumed;
};

// Follows a pause from the loop that polls one tool: says when to suspend
// the tool and when to continue it, and how long it stayed suspended, so
// that a watchdog does not count that time.
class CPauseFollower final {
 public:
  explicit CPauseFollower(const CRunPause* pause) : m_pause(pause) {}

  enum class Step { None, Suspend, Continue };
  // `mayPause`: false while the tool must run (it is being stopped, or it records).
  Step Follow(bool mayPause);
  bool Suspended() const { return m_suspended; }
  // How long the suspension that has just ended lasted.
  std::chrono::steady_clock::duration LastPause() const { return m_lastPause; }

 private:
  const CRunPause* m_pause;
  bool m_suspended = false;
  std::chrono::steady_clock::time_point m_since;
  std::chrono::steady_clock::duration m_lastPause{};
};
