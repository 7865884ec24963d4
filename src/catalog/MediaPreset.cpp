#include "catalog/MediaPreset.h"

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"
#include "services/TextFormat.h"

void CMediaPreset::DescribePreset(QString& videoText, QString& audioText) const
{
  videoText.clear();
  audioText.clear();
  const MediaPresetRecord& r = record;
  if (videoCodec) {
    videoText = QStringLiteral("%1, Resolution=%2, Frame Rate=%3, Bit Rate=%4")
                    .arg(videoCodec->name, FormatResolution(r.width, r.height, "%dx%d", true),
                         FormatFrameRate(r.frameRateNum, r.frameRateDen, "%.3f", true, true),
                         FormatBitRate(r.videoBitRate, "%.3f", true, true));
  }
  if (audioCodec) {
    audioText =
        QStringLiteral("%1, Channel=%2, Sample Rate=%3, Bit Rate=%4")
            .arg(audioCodec->name, FormatChannels(r.channels, true), FormatSampleRate(r.sampleRate, "%d", false, true),
                 FormatBitRate(r.audioBitRate, "%.3f", true, true));
  }
}

QString GetPresetLabel(const CMediaPreset& preset, bool tabbed)
{
  const MediaPresetRecord& r = preset.record;
  QString detail;
  if (preset.videoCodec) {
    if (!(r.videoFlags & kJobStreamDisabled) && r.width != 0 && r.height != 0)
      detail = FormatResolution(r.width, r.height, "%d x %d", false);
  } else if (preset.audioCodec) {
    if (!(r.audioFlags & kJobStreamDisabled) && r.audioBitRate != 0)
      detail = FormatBitRate(r.audioBitRate, "%.3f", true, false);
  } else {
    return {};
  }
  if (detail.isEmpty())
    return r.name;
  return (tabbed ? QStringLiteral("%1\t%2") : QStringLiteral("%1 (%2)")).arg(r.name.str(), detail);
}
