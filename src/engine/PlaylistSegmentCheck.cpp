#include "PlaylistSegmentCheck.h"

#include "PreparedPlaylist.h"
#include "SegmentCheck.h"
#include "SegmentTimes.h"
#include "services/TextFormat.h"

#include <QFileInfo>

#include <cmath>

namespace {

constexpr double kTicksPerSecond = 90000.0;
// Between two segments the next frame is due within a frame or an audio
// packet; more than this is a hole.
constexpr double kMaxJoinGapSeconds = 0.5;
// Against #EXTINF: as for a join when it is given with decimals, else a
// whole second, since it may be rounded to whole seconds.
constexpr double kMaxShortfallSeconds = 1.0;

enum class Family { None, MpegTs, Mp4 };

Family FamilyOf(SegmentKind kind)
{
  switch (kind) {
    case SegmentKind::MpegTs:
      return Family::MpegTs;
    case SegmentKind::Mp4Init:
    case SegmentKind::Mp4Fragment:
    case SegmentKind::Mp4File:
      return Family::Mp4;
    default:
      return Family::None;
  }
}

QString ShortName(const QString& path)
{
  return ShortenedForMessage(QFileInfo(path).fileName());
}

// "0:04", "1:02:03": where in the output a place falls.
QString Clock(double seconds)
{
  const auto total = static_cast<int64_t>(std::max(0.0, seconds));
  const int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString Seconds(double seconds)
{
  return QString::number(seconds, 'f', 1);
}

struct Read {
  SegmentHeader header;
  SegmentTimes times;
};

// One media playlist's segments, in order.
QString CheckTrack(const std::vector<const PlaylistSegment*>& track, bool encrypted, const std::atomic<int>* stopFlag)
{
  std::vector<Read> reads;
  reads.reserve(track.size());
  int mpegTs = 0;
  int mp4 = 0;
  for (const PlaylistSegment* segment : track) {
    if (stopFlag && stopFlag->load() != 0)
      return {};
    Read read;
    read.header = ReadSegmentHeader(segment->path);
    mpegTs += FamilyOf(read.header.kind) == Family::MpegTs;
    mp4 += FamilyOf(read.header.kind) == Family::Mp4;
    reads.push_back(read);
  }
  if (encrypted)
    return {};  // the files are cipher text: only the encoder can read them
  const bool fragmented = !track.empty() && track.front()->fragmented;
  const Family kind = fragmented || mp4 > mpegTs ? Family::Mp4 : (mpegTs > 0 ? Family::MpegTs : Family::None);
  const QString kindName = kind == Family::Mp4 ? QStringLiteral("MP4") : QStringLiteral("MPEG-TS");
  // The kind first: a damaged file says more than a gap it leaves.
  for (size_t n = 0; n < track.size(); ++n) {
    const SegmentHeader& header = reads[n].header;
    if (header.kind == SegmentKind::Unreadable)
      return QStringLiteral("segment %1: %2").arg(header.problem, ShortName(track[n]->path));
    const Family here = FamilyOf(header.kind);
    if (kind != Family::None && here != kind)
      return QStringLiteral("segment is damaged: %1 (not %2 data)").arg(ShortName(track[n]->path), kindName);
    if (kind == Family::None && header.kind == SegmentKind::Text)
      return QStringLiteral("segment is damaged: %1 (not media data)").arg(ShortName(track[n]->path));
  }
  if (kind != Family::MpegTs)
    return {};

  // Codecs: the encoder keeps the streams it found first and drops what changes.
  int firstWithCodecs = -1;
  for (size_t n = 0; n < track.size(); ++n) {
    const QStringList& codecs = reads[n].header.codecs;
    if (codecs.isEmpty() || reads[n].header.encrypted)
      continue;
    if (firstWithCodecs < 0) {
      firstWithCodecs = static_cast<int>(n);
    } else if (codecs != reads[firstWithCodecs].header.codecs) {
      return QStringLiteral(
                 "segments hold different codecs: %1 has %2, %3 has %4; the output would lose part of "
                 "the stream")
          .arg(ShortName(track[firstWithCodecs]->path), reads[firstWithCodecs].header.codecs.join(QStringLiteral(", ")),
               ShortName(track[n]->path), codecs.join(QStringLiteral(", ")));
    }
  }

  // Gaps: each segment's media must reach the next one's first frame, and the
  // last of a run the length the playlist gives it. Each file's ends are read once.
  for (size_t n = 0; n < track.size(); ++n) {
    if (stopFlag && stopFlag->load() != 0)
      return {};
    if (!track[n]->byteRange)
      reads[n].times = ReadSegmentTimes(track[n]->path, reads[n].header);
  }
  double position = 0;  // seconds of output before the segment
  for (size_t n = 0; n < track.size(); ++n) {
    const PlaylistSegment& segment = *track[n];
    const SegmentTimes& times = reads[n].times;
    const double listed = segment.duration;
    if (!times.known) {
      position += std::max(0.0, listed);
      continue;
    }
    const double span = PtsDelta(times.last, times.first) / kTicksPerSecond;
    const bool nextJoins = n + 1 < track.size() && !track[n + 1]->discontinuity && reads[n + 1].times.known;
    const double missing =
        nextJoins ? PtsDelta(reads[n + 1].times.first, times.last) / kTicksPerSecond : (listed > 0 ? listed - span : 0);
    const double allowed = nextJoins || segment.exactDuration ? kMaxJoinGapSeconds : kMaxShortfallSeconds;
    if (missing > allowed)
      return QStringLiteral("%1 ends %2 s early: the output would have a gap at %3")
          .arg(ShortName(segment.path), Seconds(missing), Clock(position + span));
    position += listed > 0 ? listed : span;
  }
  return {};
}

}  // namespace

QString CheckPlaylistSegments(const std::vector<PlaylistSegment>& segments, bool encrypted,
                              const std::atomic<int>* stopFlag)
{
  std::vector<std::vector<const PlaylistSegment*>> tracks;
  for (const PlaylistSegment& segment : segments) {
    if (segment.track >= static_cast<int>(tracks.size()))
      tracks.resize(segment.track + 1);
    tracks[segment.track].push_back(&segment);
  }
  for (const auto& track : tracks) {
    if (QString failure = CheckTrack(track, encrypted, stopFlag); !failure.isEmpty())
      return failure;
  }
  return {};
}
