#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

class CConvertOptions;
class CMediaInfo;

// What the conversion settings dialog shows: one value per control. Times
// are milliseconds.
struct ConvertSettingsValues {
  bool cut = false;
  int64_t start = 0;
  int64_t end = 0;
  bool rotate = false;
  int rotationIndex = 0;  // into RotationItems(); -1 for none
  bool flipVertical = false;
  bool flipHorizontal = false;
  bool grayscale = false;
  bool negate = false;
  bool changeVolume = false;
  int volume = 100;  // percent, 0 to kMaxVolumePercent

  bool operator==(const ConvertSettingsValues&) const = default;
};

// The rules of the conversion settings dialog, without a window: the values
// a task's options open with, the length and volume texts, Reset, and what
// OK writes back. The source's duration bounds the cut range; a source
// without video (audio) keeps the video (audio) options at their defaults.
class CConvertSettingsLogic final {
 public:
  static constexpr int kMaxVolumePercent = 300;

  CConvertSettingsLogic(int64_t durationMs, bool hasVideo, bool hasAudio);
  explicit CConvertSettingsLogic(const CMediaInfo& source);

  int64_t DurationMs() const { return m_duration; }
  bool HasVideo() const { return m_hasVideo; }
  bool HasAudio() const { return m_hasAudio; }

  // The controls for stored options: the cut is kept when it lies inside the
  // source, else widened to the whole source.
  ConvertSettingsValues Open(const CConvertOptions& options) const;
  // The whole source, no edits.
  ConvertSettingsValues ResetValues() const;
  // Writes the edits (cut, rotation, flips, filters, volume) into options;
  // the destination, format and preset stay as they are. A cut that is
  // empty or starts past the source's end is no cut.
  void Apply(const ConvertSettingsValues& values, CConvertOptions& options) const;

  // "0:01:05.250"; empty below 100 ms, when negative or when a time is unknown (below 0).
  static QString LengthText(int64_t start, int64_t end);
  // "150 %".
  static QString VolumeText(int percent);
  // "90°", "180°", "270°".
  static QStringList RotationItems();
  // The time of the frame that shows where the conversion begins.
  static int64_t PreviewTime(const ConvertSettingsValues& values) { return values.cut ? values.start : 0; }
  // The frame as the picture edits will change it, in the encoder's order:
  // rotation (clockwise), vertical flip, horizontal flip, grayscale, negative.
  QImage EditedPicture(const QImage& frame, const ConvertSettingsValues& values) const;

 private:
  int64_t m_duration;  // 0 when the source's length is unknown
  bool m_hasVideo;
  bool m_hasAudio;
};
