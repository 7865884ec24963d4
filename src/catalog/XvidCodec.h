#pragma once

#include "catalog/VideoCodec.h"

// Xvid: when the preset gives no display aspect, the output size is written as
// the aspect so that players do not fall back to the source's.
class CXvidCodec final : public CVideoCodec {
 public:
  explicit CXvidCodec(const VideoCodecRow& row) : CVideoCodec(row) {}

  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
};
