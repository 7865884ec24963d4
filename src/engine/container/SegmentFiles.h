#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

// Pieces of a segment merge that need no task.

// The file title with its trailing run of decimal digits cut off:
// "segment_00012.ts" gives "segment_", "0042.ts" gives "".
QString TitleWithoutTrailingDigits(const QString& path);

// A path quoted for a "file" line of the encoder's concat list: single quotes
// around it, each ' inside written as '\'' so that any file name survives.
QString QuoteConcatPath(const QString& path);
// The whole concat list: one "file '...'" line per segment, in order.
QString BuildConcatList(const QStringList& segments);
// The list the encoder's "concatf:" reader joins byte by byte: one quoted
// absolute path a line, so that no argument grows with the segment count.
QString BuildByteStreamList(const QStringList& segments);

// Why a file a run reads cannot be used: "missing", "is not a regular file"
// (a pipe or a device would block the tools or never end), "is empty"; empty
// when it can be read.
QString LocalFileProblem(const QString& path);

// Sum of the sizes of the segments that exist (missing files count 0).
int64_t SumFileSizes(const QStringList& paths);

// Called after each chunk written and at the start and end of an append.
using ByteProgressFn = std::function<void(int64_t done, int64_t total)>;

// Large enough that system calls cost little beside the copy, small enough to
// stay in the processor's cache.
inline constexpr int64_t kAppendChunkBytes = 2 * 1024 * 1024;

// Writes the segments' bytes one after another into outputPath (created or
// truncated), in chunks of 2 MiB. The stop flag is checked before each chunk.
// 0 when every segment was appended, 1 when stopped, -1 when a segment could
// not be read or the output not written (the reason in `failure`: "disk
// full", "cannot read s2.ts: ..."). `total` is the sum of the sizes.
int AppendFiles(const QStringList& segments, const QString& outputPath, int64_t total, const ByteProgressFn& onProgress,
                const std::atomic<int>* stopFlag, QString* failure = nullptr);
