/*
 * Turns a requested codec setting into one the codec accepts, using the input stream's own value
 * where the request is 0.
 */
#include "catalog/MediaCodec.h"

#include "catalog/MediaTypes.h"

#include <algorithm>
#include <utility>

CMediaCodec::CMediaCodec(uint32_t codecFlags, QString codecKey, QString codecName, int codecMediaType)
    : CMediaItem(codecFlags, std::move(codecKey), std::move(codecName), codecMediaType)
{
}

int CMediaCodec::ValidateScalar(int value, int source, bool any, const std::vector<int>& list, int min, int max,
                                int fallback)
{
  int v = value;
  if (!any && std::find(list.begin(), list.end(), v) == list.end())
    v = fallback;
  // With max 320000, a source of 500000 gives 320000, while 128000 leaves the 0 in place. An
  // unknown source, 0, counts as below a positive min. A bound of 0 sets no limit.
  if (v == 0) {
    // "Same as source" still has to respect the bounds the codec can encode.
    if (min > 0 && source < min)
      v = min;
    if (max > 0 && source > max)
      v = max;
  }
  if (v > 0) {
    if (min > 0 && v < min)
      v = min;
    if (max > 0 && v > max)
      v = max;
  }
  return v;
}

int CMediaCodec::ValidateBitRate(int value, int source) const
{
  return ValidateScalar(value, source, (flags & CODEC_ANY_BITRATE) != 0, bitRates, minBitRate, maxBitRate,
                        defaultBitRate);
}
