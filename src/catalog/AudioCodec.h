#pragma once

#include "catalog/MediaCodec.h"

#include <vector>

struct AudioCodecRow;

class CAudioCodec : public CMediaCodec {
 public:
  CAudioCodec();
  explicit CAudioCodec(const AudioCodecRow& row);
  ~CAudioCodec() override = default;

  // The audio base leaves the job alone.
  int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) override;
  virtual int ValidateChannels(int value, int source) const;
  virtual int ValidateSampleRate(int value, int source) const;

  std::vector<int> channelList;  // 0 = same as source
  int minChannels = 0;
  int maxChannels = 0;
  int defaultChannels = 0;
  std::vector<int> sampleRates;  // Hz; 0 = same as source
  int minSampleRate = 0;
  int maxSampleRate = 0;
  int defaultSampleRate = 0;
};
