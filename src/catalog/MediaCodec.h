#pragma once

#include "catalog/MediaItem.h"

#include <QString>

#include <vector>

class CEncodeJob;
class CMediaStreamInfo;

// What an audio or video codec accepts, and its last word on an encoder job.
class CMediaCodec : public CMediaItem {
 public:
  ~CMediaCodec() override = default;

  // Validations return the value to use; source is the input stream's value
  // (0 when unknown).
  virtual int ValidateBitRate(int value, int source) const;
  // Codec-specific changes to a job after the preset was written into it.
  // 0, or -1 to fail the conversion.
  virtual int AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream) = 0;

  QString encoderName;  // empty: the container's default encoder
  QString tag;
  std::vector<int> bitRates;  // display order; 0 = "Auto"
  int minBitRate = 0;
  int maxBitRate = 0;
  int defaultBitRate = 0;
  QString extraOptions;
  QString defaultProfile;
  QString defaultEncoderPreset;

 protected:
  CMediaCodec() = default;
  CMediaCodec(uint32_t flags, QString key, QString name, int mediaType);

  // The rule shared by bit rates, channels and sample rates.
  static int ValidateScalar(int value, int source, bool any, const std::vector<int>& list, int min, int max,
                            int fallback);
};
