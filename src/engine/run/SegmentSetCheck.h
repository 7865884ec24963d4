#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Whether the segments can be joined into one playable file, and how.
struct SegmentSetCheck {
  QString failure;      // empty when the set can be merged
  int method = 0;       // MergeMethod the set calls for; kMergeUndecided when it does not decide
  bool mpegTs = false;  // every segment is MPEG-TS
  // The failure is a segment cut short ("seg003.ts is cut short: 2.4 s
  // missing"); with cut-short segments allowed there is no failure and each
  // is named here instead.
  bool cutShort = false;
  QStringList gaps;
};

// Reads every segment's header (and probes those whose header says nothing)
// and refuses a set that would give a broken file: something that is not
// media, encrypted segments, fragments without their init segment, or
// segments of different kinds or codecs. Different resolutions of one codec
// may join. A stop ends the check with an empty failure and method 0.
// With `allowCutShort`, segments cut short are named in `gaps` and the rest joins.
SegmentSetCheck CheckSegmentSet(const QStringList& segments, const std::atomic<int>* stopFlag,
                                bool allowCutShort = false);

// Why one file cannot be a segment of a merge, in a few words for a list of
// left-out files ("not media", "a playlist", "is empty"); empty when it is
// media. Files whose header says nothing are probed. Off the user-interface thread.
QString SegmentFileProblem(const QString& path, const std::atomic<int>* stopFlag);
