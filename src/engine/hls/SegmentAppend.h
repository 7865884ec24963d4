#pragma once

#include "engine/container/SegmentFiles.h"

#include <QString>
#include <QStringList>

#include <atomic>

enum class OneStreamAppend {
  Appended,      // every segment was written
  Stopped,       // the stop flag was set
  Failed,        // a segment could not be read or the output not written (the reason given)
  NotOneStream,  // the segments are not plainly one stream: join them another way
};

// Joins MPEG-TS segments cut from one stream byte by byte, reading each file
// once: its first packets are checked against the first segment's (packet
// size, program streams, codecs, no scrambling, a first timestamp that runs
// on from the last segment's) and written, and the rest is copied in the
// kernel. Anything else (a missing file, another kind, a timestamp jump)
// gives NotOneStream, with the output in an unknown state: the caller
// empties it and joins the set the careful way. The output exists and is
// emptied first. The progress total is estimated from the segments read
// until the last one is done.
OneStreamAppend AppendOneStreamTs(const QStringList& segments, const QString& outputPath,
                                  const ByteProgressFn& onProgress, const std::atomic<int>* stopFlag, QString* failure);
