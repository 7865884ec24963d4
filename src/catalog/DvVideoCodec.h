#pragma once

#include "catalog/VideoCodec.h"

// DV: NTSC frames (720x480) are stored as 4:1:1, every other size as the encoder's default.
class CDvVideoCodec final : public CVideoCodec {
 public:
  explicit CDvVideoCodec(const VideoCodecRow& row) : CVideoCodec(row) {}

  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
};
