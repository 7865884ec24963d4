/*
 * Turns a probed file's CMediaInfo into a flat list of name and value rows and renders such a list
 * as aligned text. BuildMediaInfoRows puts the file's own properties first, then one heading per
 * stream followed by the properties of its type. Values the probe left empty drop out on the way,
 * so callers can't rely on a row's position. MediaInfoRowsText needs only the rows and never looks
 * at the probe again.
 */
#include "engine/task/MediaInfoRows.h"

#include "media/MediaInfo.h"
#include "services/TextFormat.h"

#include <QFileInfo>

std::vector<MediaInfoRow> BuildMediaInfoRows(const CMediaInfo& info, const QString& path)
{
  std::vector<MediaInfoRow> rows;
  // A property the probe could not tell is left out rather than shown blank.
  auto add = [&rows](const char* name, const QString& value, bool heading = false) {
    if (!heading && value.isEmpty())
      return;
    rows.push_back({QString::fromLatin1(name), value, heading});
  };
  // Zero or a negative rate becomes an empty text, which add then drops, so an unknown rate gives
  // no row.
  auto bitRateText = [](int bitRate) {
    return bitRate > 0 ? FormatBitRate(bitRate, "%.3f", kValueWithUnit) : QString();
  };
  auto framesText = [](int64_t frames) { return frames > 0 ? QString::number(frames) : QString(); };

  add("File Name", QFileInfo(path).fileName(), true);
  add("File Size", FormatByteSize(info.size));
  add("Duration", info.duration > 0 ? FormatDurationMicro(info.duration, kTimeWithMs | kTimeWithHours) : QString());
  add("Format", info.formatName);
  // Whole kilobits, rounded down: 1499999 gives "1499 kbps".
  add("Bit Rate", info.bitRate > 0 ? QStringLiteral("%1 kbps").arg(info.bitRate / 1000) : QString());
  add("Streams", QString::number(info.streamCount));

  // The smaller of the stored streams and the reported count, with a negative count taken as 0, so
  // the index never runs past the vector.
  const size_t shown = std::min(info.streams.size(), static_cast<size_t>(std::max(info.streamCount, 0)));
  for (size_t i = 0; i < shown; ++i) {
    const CMediaStreamInfo& stream = *info.streams[i];
    const QString number = QStringLiteral("Stream #%1").arg(i + 1);
    auto language = [&] {
      if (!stream.language.isEmpty())
        add("Language", stream.language);
    };
    switch (stream.type) {
      case kStreamVideo:
        rows.push_back({number, QStringLiteral("Video"), true});
        add("Codec", stream.codecName);
        add("Width x Height", QStringLiteral("%1 x %2").arg(stream.width).arg(stream.height));
        add("Frame Rate", FormatFrameRate(stream.frameRateNum, stream.frameRateDen, "%.3f", kValueWithUnit));
        add("Bit Rate", bitRateText(stream.bitRate));
        add("Frames", framesText(stream.frameCount));
        language();
        break;
      case kStreamAudio:
        rows.push_back({number, QStringLiteral("Audio"), true});
        add("Codec", stream.codecName);
        add("Channels", FormatChannels(stream.channels, kValueAutoForZero));
        add("Sample Rate", QString::number(stream.sampleRate));
        add("Bit Rate", bitRateText(stream.bitRate));
        add("Frames", framesText(stream.frameCount));
        language();
        break;
      case kStreamSubtitle:
        rows.push_back({number, QStringLiteral("Subtitles"), true});
        add("Format", stream.codecName);
        language();
        break;
      default:
        rows.push_back({number, QStringLiteral("Unknown"), true});
        break;
    }
  }
  return rows;
}

QString MediaInfoRowsText(const std::vector<MediaInfoRow>& rows)
{
  QString text;
  for (const MediaInfoRow& row : rows) {
    const QString indent = row.heading ? QStringLiteral("  ") : QStringLiteral("    ");
    // Indent and padded name add up to 20 columns in both cases (2 + 18 and 4 + 16), which lines
    // up the values. A longer name is not cut; it pushes its value to the right.
    const QString name = (row.name + QLatin1Char(':')).leftJustified(row.heading ? 18 : 16);
    text += indent + name + row.value + QLatin1Char('\n');
  }
  return text;
}
