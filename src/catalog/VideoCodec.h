#pragma once

#include "catalog/MediaCodec.h"
#include "catalog/MediaTypes.h"

#include <vector>

struct VideoCodecRow;

class CVideoCodec : public CMediaCodec {
 public:
  CVideoCodec();
  explicit CVideoCodec(const VideoCodecRow& row);
  ~CVideoCodec() override = default;

  // Rounds the frame size up to sizeAlignment and completes a size of which
  // only one dimension is given from the source.
  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
  virtual MediaSize ValidateResolution(MediaSize size, MediaSize sourceSize) const;
  virtual MediaRatio ValidateFrameRate(MediaRatio rate, MediaRatio sourceRate) const;

  int sizeAlignment = 1;
  std::vector<MediaSize> resolutions;  // (0,0) = same as source
  MediaSize minSize;                   // a bound applies only when both numbers are positive
  MediaSize maxSize;
  MediaSize defaultSize;
  std::vector<MediaRatio> frameRates;  // (0,0) = same as source
  MediaRatio minFrameRate;
  MediaRatio maxFrameRate;
  MediaRatio defaultFrameRate;
  QString pixelFormat;
};
