#pragma once

#include "catalog/MediaFormat.h"

// Animated GIF: gets its own preparation and two-pass palette conversion.
class CGifFormat : public CMediaFormat {
 public:
  explicit CGifFormat(const MediaFormatRow& row) : CMediaFormat(row) {}
  ~CGifFormat() override;

  // The size and rate of the preset (else the source's size and 5 frames a
  // second), GIF container and codec, no audio. Other preset values do not apply.
  int PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const std::atomic<int>* stopFlag) override;
  // Two passes: a palette computed from the input, then applied to it.
  int Convert(CEncodeJob& job, const CMediaPreset& preset, IEncoderProgressSink* runner,
              const std::atomic<int>* stopFlag) override;
};
