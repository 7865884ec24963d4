#pragma once

#include "catalog/MediaFormat.h"

class QDateTime;

// HLS output: a playlist that keeps every segment.
class CHlsFormat : public CMediaFormat {
 public:
  explicit CHlsFormat(const MediaFormatRow& row) : CMediaFormat(row) {}
  ~CHlsFormat() override;

  // The default, and a playlist that lists every segment.
  int ApplyToTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                  const CMediaStreamInfo* audioSource) override;

  // Removes the files "<stem>-0000.ts", "<stem>-0001.ts", ... of a segment
  // pattern "<stem>-%04d.ts" that were written at or after `since`.
  static void RemoveSegmentsWrittenSince(const QString& pattern, const QDateTime& since);
};
