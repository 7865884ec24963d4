/*
 * Translates between a task's stored conversion options and the values the settings dialog shows,
 * and previews the picture edits on a frame. Open repairs stored options into values that can be
 * shown; Apply checks the edited values again and writes them back. Both rely on what is fixed at
 * construction: the source's length and whether it has video and audio. A length of 0 means
 * unknown and switches off the checks against the source's end.
 */
#include "ConvertSettingsLogic.h"

#include "engine/task/ConvertOptions.h"
#include "media/MediaInfo.h"
#include "services/TextFormat.h"

#include <QTransform>

#include <algorithm>
#include <climits>

namespace {

// Limits a time to what an int can hold: 3,000,000,000 ms becomes 2,147,483,647, and a negative
// time becomes 0.
int ToStoredMs(int64_t ms)
{
  return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
}

}  // namespace

CConvertSettingsLogic::CConvertSettingsLogic(int64_t durationMs, bool hasVideo, bool hasAudio)
    : m_duration(std::max<int64_t>(durationMs, 0)), m_hasVideo(hasVideo), m_hasAudio(hasAudio)
{
}

// The media info counts in microseconds and this class in milliseconds: 65,250,000 becomes 65,250,
// with any fraction cut off.
CConvertSettingsLogic::CConvertSettingsLogic(const CMediaInfo& source)
    : CConvertSettingsLogic(static_cast<int64_t>(static_cast<double>(source.duration) * 0.001),
                            !source.videoStreams.empty(), !source.audioStreams.empty())
{
}

ConvertSettingsValues CConvertSettingsLogic::Open(const CConvertOptions& options) const
{
  ConvertSettingsValues values;
  int64_t start = options.cutStart;
  int64_t end = options.cutEnd;
  // Each bound is repaired on its own. In a source of 60,000 ms, a stored 10,000 to 90,000 opens
  // as 10,000 to 60,000 and is a cut; 70,000 to -1 opens as 0 to 60,000, which is none.
  if (m_duration > 0) {
    if (!(start > 0 && start < m_duration))
      start = 0;
    if (!(start < end && end <= m_duration))
      end = m_duration;
    values.cut = start > 0 || end == -1 || end < m_duration;
  } else {
    // Without a known length there is no bound to widen to: a stored cut is
    // kept as it is instead of being lost, and an end of 0 means "to the end".
    start = std::max<int64_t>(start, 0);
    if (end <= start)
      end = 0;
    values.cut = start > 0 || end > 0;
  }
  values.start = start;
  values.end = end;

  values.rotate = options.rotate != 0;
  // 180 gives index 180 / 90 - 1 = 1. An angle outside the list, such as 45, opens with rotation
  // on but index -1, for which Apply writes 0.
  values.rotationIndex = -1;
  if (options.rotate == 90 || options.rotate == 180 || options.rotate == 270)
    values.rotationIndex = options.rotate / 90 - 1;
  else if (options.rotate == 0)
    values.rotationIndex = 0;
  values.flipVertical = options.flipVertical != 0;
  values.flipHorizontal = options.flipHorizontal != 0;
  values.grayscale = options.grayscale != 0;
  values.negate = options.negate != 0;

  // Tests the stored value before the clamp: 400 opens as changed and shows 300.
  values.changeVolume = options.volumePercent != 100;
  values.volume = std::clamp(options.volumePercent, 0, kMaxVolumePercent);
  return values;
}

ConvertSettingsValues CConvertSettingsLogic::ResetValues() const
{
  ConvertSettingsValues values;
  values.end = m_duration;
  return values;
}

void CConvertSettingsLogic::Apply(const ConvertSettingsValues& values, CConvertOptions& options) const
{
  // All edits go back to their defaults first, so a block skipped below (no cut, no video, no
  // audio) leaves no old edit behind.
  const CConvertOptions defaults;
  options.cutStart = 0;
  options.cutEnd = -1;
  options.rotate = defaults.rotate;
  options.flipHorizontal = defaults.flipHorizontal;
  options.flipVertical = defaults.flipVertical;
  options.grayscale = defaults.grayscale;
  options.negate = defaults.negate;
  options.volumePercent = defaults.volumePercent;

  if (values.cut) {
    if (values.start > 0)
      options.cutStart = ToStoredMs(values.start);
    // An end of 0 leaves the -1 set above, which stands for "to the end"; with an unknown length,
    // Open turns it back into 0.
    if (values.end > 0)
      options.cutEnd = ToStoredMs(values.end);
    // A start past the source's end would give a file with nothing in it.
    const bool empty = options.cutEnd > 0 && options.cutStart >= options.cutEnd;
    // In a source of 60,000 ms, both 5,000 to 5,000 and a start of 60,000 are dropped here.
    if (empty || (m_duration > 0 && options.cutStart >= m_duration)) {
      options.cutStart = 0;
      options.cutEnd = -1;
    }
  }

  if (m_hasVideo) {
    const bool known = values.rotationIndex >= 0 && values.rotationIndex < 3;
    options.rotate = values.rotate && known ? (values.rotationIndex + 1) * 90 : 0;
    options.flipVertical = values.flipVertical ? 1 : 0;
    options.flipHorizontal = values.flipHorizontal ? 1 : 0;
    options.grayscale = values.grayscale ? 1 : 0;
    options.negate = values.negate ? 1 : 0;
  }
  if (m_hasAudio)
    options.volumePercent = values.changeVolume ? std::clamp(values.volume, 0, kMaxVolumePercent) : 100;
}

QString CConvertSettingsLogic::LengthText(int64_t start, int64_t end)
{
  if (start < 0 || end < 0)
    return {};
  return FormatDuration(end - start, kTimeWithMs | kTimeWithHours);
}

QString CConvertSettingsLogic::VolumeText(int percent)
{
  return QStringLiteral("%1 %").arg(percent);
}

QStringList CConvertSettingsLogic::RotationItems()
{
  return {QStringLiteral("90\u00B0"), QStringLiteral("180\u00B0"), QStringLiteral("270\u00B0")};
}

QImage CConvertSettingsLogic::EditedPicture(const QImage& frame, const ConvertSettingsValues& values) const
{
  if (!m_hasVideo || frame.isNull())
    return frame;
  // RGB32 gives the later steps direct colour values, even when the frame came with a palette.
  QImage picture = frame.convertToFormat(QImage::Format_RGB32);
  // Has to come before the flips: after a quarter turn width and height are swapped, so a flip
  // done first would end up along the other axis.
  if (values.rotate && values.rotationIndex >= 0 && values.rotationIndex < 3)
    picture = picture.transformed(QTransform().rotate((values.rotationIndex + 1) * 90.0));
  if (values.flipVertical || values.flipHorizontal)
    picture = picture.mirrored(values.flipHorizontal, values.flipVertical);
  // Going back to RGB32 keeps one pixel format for the negative and for the caller.
  if (values.grayscale)
    picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
  if (values.negate)
    picture.invertPixels();
  return picture;
}
