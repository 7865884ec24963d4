/*
 * Parses every segment into cues, moves their times onto one timeline, then sorts them, drops
 * repeats and writes a single text. A segment's timestamp map sets the shift for its own cues,
 * while the origin it is measured from is shared by all segments: the given media start, or else
 * the first map met. A segment without a WEBVTT header ends the join with its index and no text.
 */
#include "engine/hls/WebVttJoin.h"

#include "engine/container/SegmentTimes.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Cue {
  int64_t startMs = 0;
  int64_t endMs = 0;
  QString settings;
  QString text;
};

// "hh:mm:ss.ttt" or "mm:ss.ttt"; -1 when it is neither.
int64_t ParseTimestamp(QStringView text)
{
  static const QRegularExpression pattern(QStringLiteral("^(?:(\\d+):)?([0-5]\\d):([0-5]\\d)[.,](\\d{3})$"));
  const QRegularExpressionMatch match = pattern.match(text.toString());
  if (!match.hasMatch())
    return -1;
  const int64_t hours = match.capturedView(1).isEmpty() ? 0 : match.capturedView(1).toLongLong();
  // "01:02:03.500" gives 3723 seconds and 500 ms, so 3723500.
  return ((hours * 60 + match.capturedView(2).toLongLong()) * 60 + match.capturedView(3).toLongLong()) * 1000 +
         match.capturedView(4).toLongLong();
}

// Needs a time of zero or more; the join drops or clamps negative ones before they get here.
QString FormatTimestamp(int64_t ms)
{
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
      .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// One instant on two clocks: 90 kHz ticks of the media and milliseconds of the segment's cue
// times.
struct TimestampMap {
  int64_t mpegTs = 0;
  int64_t localMs = 0;
};

// "X-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000", in either order.
std::optional<TimestampMap> ParseTimestampMap(const QString& line)
{
  if (!line.startsWith(QLatin1String("X-TIMESTAMP-MAP=")))
    return std::nullopt;
  TimestampMap map;
  bool haveTs = false;
  bool haveLocal = false;
  for (const QString& part : line.mid(16).split(QLatin1Char(','))) {
    const QString item = part.trimmed();
    if (item.startsWith(QLatin1String("MPEGTS:"))) {
      map.mpegTs = item.mid(7).toLongLong(&haveTs);
    } else if (item.startsWith(QLatin1String("LOCAL:"))) {
      map.localMs = ParseTimestamp(QStringView(item).mid(6));
      // A malformed local time parses to -1 and voids the whole map, since half a pair cannot
      // place the cues.
      haveLocal = map.localMs >= 0;
    }
  }
  if (!haveTs || !haveLocal)
    return std::nullopt;
  return map;
}

}  // namespace

WebVttJoin JoinWebVttSegments(const std::vector<QByteArray>& segments, std::optional<int64_t> mediaStartTicks,
                              int64_t cutMs)
{
  WebVttJoin join;
  std::vector<Cue> cues;
  std::optional<int64_t> originTicks = mediaStartTicks;
  for (size_t index = 0; index < segments.size(); ++index) {
    QString text = QString::fromUtf8(segments[index]);
    if (text.startsWith(QChar(0xFEFF)))
      text.remove(0, 1);
    // Pairs go first: replacing lone carriage returns before them would turn each CRLF into two
    // line ends, and the blank line would split a cue.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // "WEBVTT" alone or followed by a blank and a description.
    if (lines.isEmpty() || !lines[0].startsWith(QLatin1String("WEBVTT")) ||
        (lines[0].size() > 6 && lines[0][6] != QLatin1Char(' ') && lines[0][6] != QLatin1Char('\t'))) {
      join.badSegment = static_cast<int>(index);
      return join;
    }
    int at = 1;
    // Cue times of a segment are moved onto the media's timeline by its map;
    // without one they already count from the start of the presentation.
    int64_t shiftMs = -cutMs;
    for (; at < lines.size() && !lines[at].trimmed().isEmpty(); ++at) {
      if (const std::optional<TimestampMap> map = ParseTimestampMap(lines[at].trimmed())) {
        if (!originTicks)
          originTicks = map->mpegTs;
        // Ninety ticks make a millisecond. With an origin of 450000, a map of 900000 ticks to
        // local 0 shifts by 5000 ms, so a cue at 1 s lands at 6 s.
        shiftMs = PtsDelta(map->mpegTs, *originTicks) / 90 - map->localMs - cutMs;
      }
    }
    while (at < lines.size()) {
      while (at < lines.size() && lines[at].trimmed().isEmpty())
        ++at;
      QStringList block;
      for (; at < lines.size() && !lines[at].trimmed().isEmpty(); ++at)
        block << lines[at];
      if (block.isEmpty())
        break;
      // A cue may carry an identifier line above its timing line.
      int timing = block[0].contains(QLatin1String("-->")) ? 0 : 1;
      if (timing >= block.size() || !block[timing].contains(QLatin1String("-->")))
        continue;  // NOTE, STYLE, REGION, or a stray line
      const QString& line = block[timing];
      const qsizetype arrow = line.indexOf(QLatin1String("-->"));
      const QStringList after = line.mid(arrow + 3).trimmed().split(QRegularExpression(QStringLiteral("\\s+")));
      Cue cue;
      const int64_t start = ParseTimestamp(QStringView(line).left(arrow).trimmed());
      const int64_t end = after.isEmpty() ? -1 : ParseTimestamp(after[0]);
      // An unreadable end is -1 and so fails the second test, as start is at least 0 by then.
      if (start < 0 || end < start)
        continue;
      cue.startMs = start + shiftMs;
      cue.endMs = end + shiftMs;
      cue.settings = after.mid(1).join(QLatin1Char(' '));
      cue.text = block.mid(timing + 1).join(QLatin1Char('\n'));
      // With a cut of 10000, a cue from 8000 to 12000 becomes -2000 to 2000 and is kept from 0;
      // one that ended at 10000 has an end of 0 and goes.
      if (cue.endMs <= 0 || cue.text.isEmpty())
        continue;
      cue.startMs = std::max<int64_t>(cue.startMs, 0);
      cues.push_back(std::move(cue));
    }
  }
  // Sorting puts cues of equal start side by side, which the search for repeats relies on;
  // stability keeps their segment order.
  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.startMs < b.startMs; });
  QString out = QStringLiteral("WEBVTT\n");
  for (size_t i = 0; i < cues.size(); ++i) {
    const Cue& cue = cues[i];
    // A cue that spans a segment boundary is written into both segments.
    bool repeated = false;
    // Walks back only over cues with the same start. Settings are not compared, so the first
    // copy's settings win.
    for (size_t j = i; j-- > 0 && cues[j].startMs == cue.startMs && !repeated;)
      repeated = cues[j].endMs == cue.endMs && cues[j].text == cue.text;
    if (repeated)
      continue;
    out += QLatin1Char('\n') + FormatTimestamp(cue.startMs) + QStringLiteral(" --> ") + FormatTimestamp(cue.endMs);
    if (!cue.settings.isEmpty())
      out += QLatin1Char(' ') + cue.settings;
    out += QLatin1Char('\n') + cue.text + QLatin1Char('\n');
    ++join.cues;
  }
  if (join.cues > 0)
    join.text = out.toUtf8();
  return join;
}
