#pragma once

#include <QString>
#include <QStringList>

// An advisory lock held on a claimed temporary output for as long as its run
// lives, so that a later run can tell the leftovers of a run that was killed
// from the files of one that is still writing.
class CClaimLock final {
 public:
  CClaimLock() = default;
  ~CClaimLock();
  CClaimLock(const CClaimLock&) = delete;
  CClaimLock& operator=(const CClaimLock&) = delete;

  // Creates `path`, which must not exist, with the lock and the claim's mark
  // already on it: no other run ever sees it unlocked or unmarked. 0, 1 when the name exists, -1 with the
  // reason in `failure`.
  int CreateLocked(const QString& path, QString* failure = nullptr);
  // The run has ended in order: the mark goes with the lock.
  void Release();
  // Marks the claimed file as one the user is told to keep (a finished output
  // that could not be moved into place): no later run removes it.
  void MarkKept();
  // Marks the claimed file as a live recording: should the run die, a later
  // run keeps what was recorded under the final name with " (partial)" added
  // instead of removing it. An orderly end takes the mark off again.
  void MarkRecording();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  bool m_recording = false;
  QString m_record;
};

// Removes the temporary outputs in `folder` (names beginning with one of
// `prefixes`) that carry a claim's mark and whose lock nobody holds, with the
// segments of a temporary HLS playlist. Returns the names removed. Never
// touches a locked file, nor one without the mark whatever its name. A dead
// recording is not removed: it is renamed to its final name with " (partial)"
// added, and the new name goes to `partials`.
QStringList RemoveDeadTemporaryOutputs(const QString& folder, const QStringList& prefixes,
                                       QStringList* partials = nullptr);

// Encoder runs write into their claimed file without truncating it: a second
// run into the same file starts by emptying it.
bool EmptyClaimedFile(const QString& path);
