#pragma once

#include <QString>

#include <cstdint>

// Flags of categories and formats.
inline constexpr uint32_t MEDIA_VIDEO = 0x1;
inline constexpr uint32_t MEDIA_AUDIO = 0x2;
inline constexpr uint32_t MEDIA_DEVICE = 0x100;
inline constexpr uint32_t MEDIA_CATEGORY = 0x200000;
inline constexpr uint32_t MEDIA_HIDDEN = 0x20000000;
// Flags of codecs (same bits, other meanings).
inline constexpr uint32_t CODEC_ANY_BITRATE = 0x1;
inline constexpr uint32_t CODEC_ANY_RATE = 0x2;
inline constexpr uint32_t CODEC_ANY_SIZE = 0x4;
// Record flags of a preset.
inline constexpr uint32_t PRESET_CUSTOM = 0x100000;
// Stream flags of a preset. A stream that is off has kJobStreamDisabled
// (engine/EncodeJob.h), the same bit as in the job the preset makes.
inline constexpr uint32_t STREAM_SAME_QUALITY = 0x1;
inline constexpr uint32_t STREAM_LOCKED = 0x40000000;

struct MediaSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const MediaSize&, const MediaSize&) = default;
};

struct MediaRatio {
  int num = 0;
  int den = 0;
  friend bool operator==(const MediaRatio&, const MediaRatio&) = default;
};

// A text field of a preset record: at most 63 characters. Longer text is cut
// (never in the middle of a surrogate pair).
class RecordText {
 public:
  static constexpr qsizetype kMaxLength = 63;

  RecordText() = default;
  RecordText(const QString& text) { Assign(text); }                  // NOLINT: implicit by design
  RecordText(const char* text) { Assign(QString::fromUtf8(text)); }  // NOLINT
  RecordText& operator=(const QString& text)
  {
    Assign(text);
    return *this;
  }

  const QString& str() const { return m_text; }
  operator const QString&() const { return m_text; }  // NOLINT
  bool isEmpty() const { return m_text.isEmpty(); }
  friend bool operator==(const RecordText&, const RecordText&) = default;

 private:
  void Assign(const QString& text)
  {
    qsizetype n = std::min(text.size(), kMaxLength);
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate())
      --n;
    m_text = text.left(n);
  }

  QString m_text;
};

// One preset: in the built-in tables, inside every CMediaPreset, and as the
// resolved settings of one run.
struct MediaPresetRecord {
  uint32_t flags = 0;
  RecordText name;  // resolved record: the format's muxer name
  uint32_t videoFlags = 0;
  RecordText videoCodec;  // codec key; resolved record: the encoder name
  int width = 0;
  int height = 0;
  int aspectNum = 0;
  int aspectDen = 0;
  int frameRateNum = 0;
  int frameRateDen = 0;
  int videoBitRate = 0;
  RecordText videoProfile;
  RecordText videoEncoderPreset;
  uint32_t audioFlags = 0;
  RecordText audioCodec;
  int channels = 0;
  int sampleRate = 0;
  int audioBitRate = 0;
  RecordText audioProfile;
  RecordText audioEncoderPreset;
};
