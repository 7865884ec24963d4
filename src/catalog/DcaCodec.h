#pragma once

#include "catalog/AudioCodec.h"

// DTS: the encoder is experimental and refuses to run without "-strict -2".
class CDcaCodec final : public CAudioCodec {
 public:
  explicit CDcaCodec(const AudioCodecRow& row) : CAudioCodec(row) {}

  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
};
