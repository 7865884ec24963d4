/*
 * Turns a preset into display text, either as separate video and audio descriptions or as one list
 * label. Both forms go by the codec pointers, not the record's codec keys, to tell which streams
 * exist, so the pointers must be null or point to live codecs.
 */
#include "catalog/MediaPreset.h"

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"
#include "services/TextFormat.h"

void CMediaPreset::DescribePreset(QString& videoText, QString& audioText) const
{
  // Cleared first, so a stream without a codec gives an empty text and not the caller's old one.
  videoText.clear();
  audioText.clear();
  const MediaPresetRecord& r = record;
  if (videoCodec) {
    videoText = QStringLiteral("%1, Resolution=%2, Frame Rate=%3, Bit Rate=%4")
                    .arg(videoCodec->name, FormatResolution(r.width, r.height, "%dx%d", kValueAutoForZero),
                         FormatFrameRate(r.frameRateNum, r.frameRateDen, "%.3f", kValueWithUnit | kValueAutoForZero),
                         FormatBitRate(r.videoBitRate, "%.3f", kValueWithUnit | kValueAutoForZero));
  }
  if (audioCodec) {
    audioText = QStringLiteral("%1, Channel=%2, Sample Rate=%3, Bit Rate=%4")
                    .arg(audioCodec->name, FormatChannels(r.channels, kValueAutoForZero),
                         FormatSampleRate(r.sampleRate, "%d", kValueAutoForZero),
                         FormatBitRate(r.audioBitRate, "%.3f", kValueWithUnit | kValueAutoForZero));
  }
}

QString GetPresetLabel(const CMediaPreset& preset, bool tabbed)
{
  const MediaPresetRecord& r = preset.record;
  QString detail;
  // A video codec decides alone: when the size is left out, the audio bit rate does not take its
  // place.
  if (preset.videoCodec) {
    if (!(r.videoFlags & kJobStreamDisabled) && r.width != 0 && r.height != 0)
      detail = FormatResolution(r.width, r.height, "%d x %d", kValueBare);
  } else if (preset.audioCodec) {
    if (!(r.audioFlags & kJobStreamDisabled) && r.audioBitRate != 0)
      detail = FormatBitRate(r.audioBitRate, "%.3f", kValueWithUnit);
  } else {
    return {};
  }
  if (detail.isEmpty())
    return r.name;
  // The name "HD" with the detail "1280 x 720" gives "HD (1280 x 720)". Both values go into one
  // arg call, so a "%2" inside a preset name is not replaced.
  return (tabbed ? QStringLiteral("%1\t%2") : QStringLiteral("%1 (%2)")).arg(r.name.str(), detail);
}
