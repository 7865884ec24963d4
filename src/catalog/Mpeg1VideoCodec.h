#pragma once

#include "catalog/VideoCodec.h"

// MPEG-1 video cannot encode below 20 fps; a slower source gets 20/1.
class CMpeg1VideoCodec final : public CVideoCodec {
 public:
  explicit CMpeg1VideoCodec(const VideoCodecRow& row) : CVideoCodec(row) {}

  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
};
