/*
 * Copies a codec's table row into owned strings and lists, then fits sizes and frame rates to it.
 * AdjustTask changes the job in place, while the two Validate methods only return a corrected
 * value. Both Validate methods replace an unlisted value by the default unless the codec takes
 * free values, then let the source pick a bound for an unset value, and clamp a set one last.
 */
#include "catalog/VideoCodec.h"

#include "catalog/tables/CatalogTables.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"

#include <algorithm>

namespace {

bool IsBound(MediaSize size)
{
  return size.width > 0 && size.height > 0;
}
bool IsBound(MediaRatio rate)
{
  return rate.num > 0 && rate.den > 0;
}
double RealRate(MediaRatio rate)
{
  return static_cast<double>(rate.num) / rate.den;
}

// The next multiple of `alignment` at or above `value`; 0 when nothing is to be stored.
int AlignedUp(int value, int alignment)
{
  // With alignment 16, 1080 gives (67 + 1) * 16 = 1088, while 1088 itself gives 0, which the
  // caller takes as no change.
  if (value <= 0 || value % alignment == 0)
    return 0;
  return (value / alignment + 1) * alignment;
}

}  // namespace

CVideoCodec::CVideoCodec()
{
  mediaType = 1;
}

// The row sets no minSize, maxSize or maxFrameRate here; they keep their initial values.
CVideoCodec::CVideoCodec(const VideoCodecRow& row)
    : CMediaCodec(row.flags, QString::fromUtf8(row.key), QString::fromUtf8(row.name), 1)
{
  encoderName = QString::fromUtf8(row.encoder);
  tag = QString::fromUtf8(row.tag);
  bitRates.assign(row.bitRates.begin(), row.bitRates.end());
  defaultBitRate = row.defaultBitRate;
  extraOptions = QString::fromUtf8(row.extraOptions);
  defaultProfile = QString::fromUtf8(row.profile);
  sizeAlignment = row.sizeAlignment;
  resolutions.assign(row.resolutions.begin(), row.resolutions.end());
  defaultSize = row.defaultSize;
  frameRates.assign(row.frameRates.begin(), row.frameRates.end());
  minFrameRate = row.minFrameRate;
  defaultFrameRate = row.defaultFrameRate;
}

int CVideoCodec::AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream)
{
  const int sourceWidth = sourceStream ? sourceStream->width : 0;
  const int sourceHeight = sourceStream ? sourceStream->height : 0;
  const int a = sizeAlignment;
  // The test also keeps a zero alignment away from the modulo in AlignedUp.
  if (a > 1) {
    // An unset dimension is only stored when the source size needs rounding.
    if (const int w = AlignedUp(job.width > 0 ? job.width : sourceWidth, a))
      job.width = w;
    if (const int h = AlignedUp(job.height > 0 ? job.height : sourceHeight, a))
      job.height = h;
  }
  // Must follow the rounding, which may store just one side. For an unset job size, a 1920 x 1080
  // source and alignment 16, only height 1088 is stored above, and the width is then filled with
  // 1920.
  if (job.width > 0 && job.height == 0)
    job.height = sourceHeight;
  if (job.height > 0 && job.width == 0)
    job.width = sourceWidth;
  return 0;
}

MediaSize CVideoCodec::ValidateResolution(MediaSize size, MediaSize sourceSize) const
{
  MediaSize v = size;
  if (!(flags & CODEC_ANY_SIZE) && std::find(resolutions.begin(), resolutions.end(), v) == resolutions.end())
    v = defaultSize;
  // An unset size is judged by the source: with maxSize 720 x 576, a 1920 x 1080 source gives 720
  // x 576, while a source within the bounds leaves the size unset.
  if (v.width == 0 || v.height == 0) {
    if (IsBound(minSize)) {
      if (sourceSize.width < minSize.width)
        v.width = minSize.width;
      if (sourceSize.height < minSize.height)
        v.height = minSize.height;
    }
    if (IsBound(maxSize)) {
      if (sourceSize.width > maxSize.width)
        v.width = maxSize.width;
      if (sourceSize.height > maxSize.height)
        v.height = maxSize.height;
    }
  }
  // The maximum is applied last, so it wins if the bounds conflict.
  if (v.width > 0 || v.height > 0) {
    if (IsBound(minSize)) {
      v.width = std::max(v.width, minSize.width);
      v.height = std::max(v.height, minSize.height);
    }
    if (IsBound(maxSize)) {
      v.width = std::min(v.width, maxSize.width);
      v.height = std::min(v.height, maxSize.height);
    }
  }
  return v;
}

MediaRatio CVideoCodec::ValidateFrameRate(MediaRatio rate, MediaRatio sourceRate) const
{
  // A nonzero numerator over 0 goes back unchanged instead of being swapped for the default.
  if (rate.den == 0 && rate.num != 0)
    return rate;
  MediaRatio v = rate;
  if (!(flags & CODEC_ANY_RATE) && std::find(frameRates.begin(), frameRates.end(), v) == frameRates.end())
    v = defaultFrameRate;
  // With a minimum of 20/1, a 10/1 source gives 20/1. A source with denominator 0 is not divided
  // and leaves the rate unset.
  if (v.num == 0) {
    if (IsBound(minFrameRate) && sourceRate.den != 0 && RealRate(sourceRate) < RealRate(minFrameRate))
      v = minFrameRate;
    if (IsBound(maxFrameRate) && sourceRate.den != 0 && RealRate(sourceRate) > RealRate(maxFrameRate))
      v = maxFrameRate;
  }
  if (IsBound(v)) {
    if (IsBound(minFrameRate) && RealRate(v) < RealRate(minFrameRate))
      v = minFrameRate;
    if (IsBound(maxFrameRate) && RealRate(v) > RealRate(maxFrameRate))
      v = maxFrameRate;
  }
  return v;
}
