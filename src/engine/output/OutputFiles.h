#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CClaimLock;

// Names an output goes through on its way into place. Two runs that aim at
// the same final name must never share a temporary file, and a finished file
// must never remove what another run or the user put under the final name.

// The n-th temporary name of outputPath: "<prefix>TITLE.ext", then
// "<prefix>TITLE (n).ext", with the title cut short where the prefix would
// make the name too long for the file system.
QString TemporaryOutputName(const QString& outputPath, const QString& prefix, int n = 1);

// Creates "<prefix>TITLE.ext" beside outputPath exclusively (it must not exist
// yet), else "<prefix>TITLE (2).ext", "<prefix>TITLE (3).ext", ... `usable`
// may refuse a candidate (files that would go with it exist). The claimed
// path, or empty with the reason in `failure`.
// With `lock`, the file is created with the lock held for as long as `lock` lives.
QString ClaimTemporaryOutput(const QString& outputPath, const QString& prefix, QString* failure = nullptr,
                             const std::function<bool(const QString&)>& usable = {}, CClaimLock* lock = nullptr);

// Moves a file to a name that must be free: 0 moved, 1 the target exists
// (nothing changed), -1 failed (reason in `failure`).
int RenameNoReplace(const QString& from, const QString& to, QString* failure = nullptr);
// Moves a file over its target in one step: the target is never absent in
// between. 0 or -1 (reason in `failure`).
int RenameReplace(const QString& from, const QString& to, QString* failure = nullptr);

// How long a finished output's move into place waits out a target or
// source that another program still holds.
struct PlaceRetry {
  int intervalMs = 1000;
  int tries = 10;
};
enum class PlaceMode { Replace, KeepExisting };
enum class PlaceResult { Placed, TargetTaken, Failed };
// Renames source to target, trying again while the source is there and the
// stop flag is not set. Replace puts the new file in place in one step (the
// target is never deleted first); KeepExisting leaves a taken target alone.
PlaceResult PlaceFileWithRetries(const QString& source, const QString& target, PlaceMode mode, const PlaceRetry& retry,
                                 const std::atomic<int>* stopFlag, QString* failure);

// Whether two paths name the same file (links included); false when either is missing.
bool IsSameFile(const QString& a, const QString& b);

// The files a run reads, known by identity (device and inode where there are
// such), so that a link or another spelling of an input's path is found too.
// The inputs are looked at only when a path asked about exists: a merge of
// thousands of segments into a new name costs nothing.
class CFileIdentitySet final {
 public:
  void Add(const QString& path);
  void Add(const QStringList& paths);
  // Whether path names an existing file of the set.
  bool Contains(const QString& path) const;

 private:
  QStringList m_paths;
  mutable qsizetype m_resolved = 0;  // m_paths before this are in m_ids
  mutable QSet<QString> m_ids;
};
