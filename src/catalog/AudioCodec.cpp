/*
 * Builds audio codecs from rows of the built-in table and checks channel counts and sample rates
 * against the values a codec allows. Both checks share ValidateScalar and differ only in the flag,
 * list, limits and default they pass.
 */
#include "catalog/AudioCodec.h"

#include "catalog/MediaTypes.h"
#include "catalog/tables/CatalogTables.h"

CAudioCodec::CAudioCodec()
{
  mediaType = 2;
}

// The lists are copied, so a codec's choices can change without touching the table. Of the limits
// only the minimum sample rate comes from the row; the others keep the header's 0.
CAudioCodec::CAudioCodec(const AudioCodecRow& row)
    : CMediaCodec(row.flags, QString::fromUtf8(row.key), QString::fromUtf8(row.name), 2)
{
  encoderName = QString::fromUtf8(row.encoder);
  tag = QString::fromUtf8(row.tag);
  bitRates.assign(row.bitRates.begin(), row.bitRates.end());
  defaultBitRate = row.defaultBitRate;
  extraOptions = QString::fromUtf8(row.extraOptions);
  defaultProfile = QString::fromUtf8(row.profile);
  channelList.assign(row.channels.begin(), row.channels.end());
  defaultChannels = row.defaultChannels;
  sampleRates.assign(row.sampleRates.begin(), row.sampleRates.end());
  minSampleRate = row.minSampleRate;
  defaultSampleRate = row.defaultSampleRate;
}

int CAudioCodec::AdjustTask(CEncodeJob&, const CMediaStreamInfo*)
{
  return 0;
}

int CAudioCodec::ValidateChannels(int value, int source) const
{
  // For audio, CODEC_ANY_SIZE governs the channel count.
  return ValidateScalar(value, source, (flags & CODEC_ANY_SIZE) != 0, channelList, minChannels, maxChannels,
                        defaultChannels);
}

int CAudioCodec::ValidateSampleRate(int value, int source) const
{
  return ValidateScalar(value, source, (flags & CODEC_ANY_RATE) != 0, sampleRates, minSampleRate, maxSampleRate,
                        defaultSampleRate);
}
