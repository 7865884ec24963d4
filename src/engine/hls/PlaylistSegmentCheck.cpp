#include "engine/hls/PlaylistSegmentCheck.h"

#include "engine/container/SegmentCipher.h"
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "engine/hls/PreparedPlaylist.h"
#include "engine/hls/SegmentBytes.h"
#include "services/TextFormat.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <map>

#include <cmath>

namespace {

constexpr double kTicksPerSecond = 90000.0;
// Between two segments the next frame is due within a frame or an audio
// packet; more than this is a hole.
constexpr double kMaxJoinGapSeconds = 0.5;
// Against #EXTINF: as for a join when it is given with decimals, else a
// whole second, since it may be rounded to whole seconds.
constexpr double kMaxShortfallSeconds = 1.0;

QString ShortName(const QString& path)
{
  return ShortenedForMessage(QFileInfo(path).fileName());
}

// A byte range is named with where it lies in its file.
QString SegmentName(const PlaylistSegment& segment)
{
  if (segment.rangeLength < 0)
    return ShortName(segment.path);
  return QStringLiteral("%1 (bytes %2 to %3)")
      .arg(ShortName(segment.path))
      .arg(segment.rangeOffset)
      .arg(segment.rangeOffset + std::max<int64_t>(0, segment.rangeLength - 1));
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

// ADTS or MPEG audio frames, maybe after an ID3 tag, as audio renditions send them.
bool LooksLikeRawAudio(const QByteArray& bytes)
{
  if (bytes.startsWith("ID3"))
    return true;
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF)
    return false;
  const auto second = static_cast<unsigned char>(bytes[1]);
  return (second & 0xF6) == 0xF0 || (second & 0xE0) == 0xE0;
}

struct Read {
  SegmentHeader header;
  SegmentTimes times;
};

// Keys of AES-128 segments, each file read once.
class KeyFiles {
 public:
  // The key, or empty with `problem` set.
  QByteArray Key(const QString& path, QString& problem)
  {
    if (const auto found = m_keys.find(path); found != m_keys.end())
      return found->second;
    QByteArray key;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
      problem = QStringLiteral("the key cannot be read: %1").arg(ShortName(path));
    else if (key = file.read(SegmentCipher::kKeyBytes + 1); key.size() != SegmentCipher::kKeyBytes)
      problem = QStringLiteral("the key is not %1 bytes: %2 (%3 bytes)")
                    .arg(SegmentCipher::kKeyBytes)
                    .arg(ShortName(path))
                    .arg(file.size());
    if (!problem.isEmpty())
      key.clear();
    m_keys.emplace(path, key);
    return key;
  }

 private:
  std::map<QString, QByteArray> m_keys;
};

// Opens a segment as its playlist names it; false with the reason, and
// `ownFault` when the segment's own file is at fault rather than its key.
bool OpenSegment(const PlaylistSegment& segment, KeyFiles& keys, CSegmentBytes& bytes, QString& failure, bool& ownFault)
{
  ownFault = false;
  QByteArray key, iv;
  if (segment.keyMethod == QLatin1String("AES-128")) {
    QString problem;
    key = keys.Key(segment.keyPath, problem);
    if (key.isEmpty()) {
      failure = problem;
      return false;
    }
    iv = SegmentCipher::SegmentIv(segment.keyIv, segment.sequence);
    if (iv.isEmpty()) {
      failure = QStringLiteral("the key's IV is not a 128-bit hexadecimal number: %1").arg(segment.keyIv);
      return false;
    }
  }
  if (bytes.OpenSegment(segment.path, segment.rangeOffset, segment.rangeLength, key, iv))
    return true;
  ownFault = true;
  failure = QStringLiteral("segment %1: %2").arg(bytes.Problem(), SegmentName(segment));
  if (!key.isEmpty() && bytes.Problem().startsWith(QLatin1String("does not decrypt")))
    failure += QStringLiteral(" (key %1)").arg(ShortName(segment.keyPath));
  return false;
}

// One media playlist's segments, in order; `first` is where the checked
// segments start, for the indexes of `damages`.
QString CheckTrack(const std::vector<const PlaylistSegment*>& track, const PlaylistSegment* first,
                   const std::atomic<int>* stopFlag, SegmentDamages* damages)
{
  std::vector<Read> reads;
  reads.reserve(track.size());
  std::vector<bool> left(track.size(), false);  // noted as damaged and left out of the rest of the check
  // A segment's own damage: the failure, or empty when the check goes on without it.
  const auto damaged = [&](size_t n, const QString& problem, const QString& failure) {
    if (!damages)
      return failure;
    damages->found.push_back({static_cast<size_t>(track[n] - first), problem});
    left[n] = true;
    return damages->collect ? QString() : failure;
  };
  int mpegTs = 0;
  int mp4 = 0;
  KeyFiles keys;
  bool unreadableCipher = false;  // an encryption read here only as cipher text
  for (size_t n = 0; n < track.size(); ++n) {
    const PlaylistSegment* segment = track[n];
    if (stopFlag && stopFlag->load() != 0)
      return {};
    Read read;
    if (!segment->keyMethod.isEmpty() && segment->keyMethod != QLatin1String("AES-128")) {
      unreadableCipher = true;
      read.header = ReadSegmentHeader(segment->path);
    } else {
      CSegmentBytes bytes;
      QString failure;
      bool ownFault = false;
      if (!OpenSegment(*segment, keys, bytes, failure, ownFault)) {
        if (!ownFault)
          return failure;
        if (QString reason = damaged(n, bytes.Problem(), failure); !reason.isEmpty())
          return reason;
        reads.push_back(read);
        continue;
      }
      read.header = ReadSegmentHeader(bytes);
      // Each file's ends are read once, while it is open.
      if (FamilyOf(read.header.kind) == SegmentFamily::MpegTs)
        read.times = ReadSegmentTimes(bytes, read.header);
    }
    mpegTs += FamilyOf(read.header.kind) == SegmentFamily::MpegTs;
    mp4 += FamilyOf(read.header.kind) == SegmentFamily::Mp4;
    reads.push_back(read);
  }
  if (unreadableCipher)
    return {};  // the media is cipher text: only the encoder can read it
  const bool fragmented = !track.empty() && track.front()->fragmented;
  const SegmentFamily kind =
      fragmented || mp4 > mpegTs ? SegmentFamily::Mp4 : (mpegTs > 0 ? SegmentFamily::MpegTs : SegmentFamily::None);
  const QString kindName = kind == SegmentFamily::Mp4 ? QStringLiteral("MP4") : QStringLiteral("MPEG-TS");
  // The kind first: a damaged file says more than a gap it leaves.
  for (size_t n = 0; n < track.size(); ++n) {
    if (left[n])
      continue;
    const SegmentHeader& header = reads[n].header;
    QString reason;
    if (header.kind == SegmentKind::Unreadable)
      reason = damaged(n, header.problem, QStringLiteral("segment %1: %2").arg(header.problem, SegmentName(*track[n])));
    else if (const SegmentFamily here = FamilyOf(header.kind); kind != SegmentFamily::None && here != kind)
      reason = damaged(n, QStringLiteral("not %1 data").arg(kindName),
                       QStringLiteral("segment is damaged: %1 (not %2 data)").arg(SegmentName(*track[n]), kindName));
    else if (kind == SegmentFamily::None && header.kind == SegmentKind::Text)
      reason = damaged(n, QStringLiteral("not media data"),
                       QStringLiteral("segment is damaged: %1 (not media data)").arg(SegmentName(*track[n])));
    if (!reason.isEmpty())
      return reason;
  }
  if (kind != SegmentFamily::MpegTs)
    return {};

  // Codecs: the encoder keeps the streams it found first and drops what changes.
  int firstWithCodecs = -1;
  for (size_t n = 0; n < track.size(); ++n) {
    const QStringList& codecs = reads[n].header.codecs;
    if (left[n] || codecs.isEmpty() || reads[n].header.encrypted)
      continue;
    if (firstWithCodecs < 0) {
      firstWithCodecs = static_cast<int>(n);
    } else if (codecs != reads[firstWithCodecs].header.codecs) {
      return QStringLiteral(
                 "segments hold different codecs: %1 has %2, %3 has %4; the output would lose part of "
                 "the stream")
          .arg(SegmentName(*track[firstWithCodecs]), reads[firstWithCodecs].header.codecs.join(QStringLiteral(", ")),
               SegmentName(*track[n]), codecs.join(QStringLiteral(", ")));
    }
  }

  // Gaps: each segment's media must reach the next one's first frame, and the
  // last of a run the length the playlist gives it. A segment left out ends
  // the run before it.
  double position = 0;  // seconds of output before the segment
  for (size_t n = 0; n < track.size(); ++n) {
    const PlaylistSegment& segment = *track[n];
    const SegmentTimes& times = reads[n].times;
    const double listed = segment.duration;
    if (left[n]) {
      position += std::max(0.0, listed);
      continue;
    }
    // Packets in the right places with nothing of the streams in them.
    if (times.first < 0) {
      if (QString reason = damaged(n, QStringLiteral("no timestamps of the playlist's streams"),
                                   QStringLiteral("segment is damaged: %1 (no timestamps of the playlist's streams)")
                                       .arg(SegmentName(segment)));
          !reason.isEmpty())
        return reason;
      position += std::max(0.0, listed);
      continue;
    }
    if (!times.known) {
      position += std::max(0.0, listed);
      continue;
    }
    const double span = PtsDelta(times.last, times.first) / kTicksPerSecond;
    const bool nextJoins =
        n + 1 < track.size() && !track[n + 1]->discontinuity && !left[n + 1] && reads[n + 1].times.known;
    const double missing =
        nextJoins ? PtsDelta(reads[n + 1].times.first, times.last) / kTicksPerSecond : (listed > 0 ? listed - span : 0);
    const double allowed = nextJoins || segment.exactDuration ? kMaxJoinGapSeconds : kMaxShortfallSeconds;
    if (missing > allowed) {
      if (QString reason = damaged(n, QStringLiteral("ends %1 s early").arg(Seconds(missing)),
                                   QStringLiteral("%1 ends %2 s early: the output would have a gap at %3")
                                       .arg(SegmentName(segment), Seconds(missing), Clock(position + span)));
          !reason.isEmpty())
        return reason;
    }
    position += listed > 0 ? listed : span;
  }
  return {};
}

}  // namespace

QString CheckPlaylistSegments(const std::vector<PlaylistSegment>& segments, const std::atomic<int>* stopFlag)
{
  SegmentDamages damages;
  return CheckPlaylistSegments(segments, stopFlag, damages);
}

QString CheckPlaylistSegments(const std::vector<PlaylistSegment>& segments, const std::atomic<int>* stopFlag,
                              SegmentDamages& damages)
{
  std::vector<std::vector<const PlaylistSegment*>> tracks;
  for (const PlaylistSegment& segment : segments) {
    if (segment.track >= static_cast<int>(tracks.size()))
      tracks.resize(segment.track + 1);
    tracks[segment.track].push_back(&segment);
  }
  for (const auto& track : tracks) {
    if (QString failure = CheckTrack(track, segments.data(), stopFlag, &damages); !failure.isEmpty())
      return failure;
  }
  return {};
}

QString DescribeSegmentGap(const QString& segment, const QString& problem, double missingSeconds, double atSeconds)
{
  const QString missing = QStringLiteral("%1 s missing at %2").arg(Seconds(missingSeconds), Clock(atSeconds));
  return problem.isEmpty() ? QStringLiteral("%1, %2").arg(segment, missing)
                           : QStringLiteral("%1: %2, %3").arg(segment, problem, missing);
}

QString CSegmentRunCheck::Check(const QByteArray& bytes, bool fragment, double listedSeconds, bool exactDuration,
                                bool discontinuity, bool last, const QString& name, const QString& previousName)
{
  m_shortfall = 0;
  if (bytes.isEmpty())
    return QStringLiteral("%1 is empty").arg(name);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const SegmentHeader header = ReadSegmentHeader(buffer);
  const SegmentFamily family = FamilyOf(header.kind);
  if (fragment) {
    if (family != SegmentFamily::Mp4)
      return QStringLiteral("%1 is damaged (not MP4 data)").arg(name);
    return {};
  }
  // The first segment sets the kind: MPEG-TS, or the raw audio (ADTS, MP3)
  // that audio renditions may be.
  const bool rawAudio = family != SegmentFamily::MpegTs && LooksLikeRawAudio(bytes);
  if (family != SegmentFamily::MpegTs && !rawAudio)
    return QStringLiteral("%1 is damaged (not %2)")
        .arg(name, m_rawAudio ? QStringLiteral("audio data") : QStringLiteral("MPEG-TS data"));
  if (!m_kindKnown) {
    m_kindKnown = true;
    m_rawAudio = rawAudio;
  }
  if (rawAudio != m_rawAudio)
    return QStringLiteral("%1 is damaged (not %2)")
        .arg(name, m_rawAudio ? QStringLiteral("audio data") : QStringLiteral("MPEG-TS data"));
  if (rawAudio)
    return {};
  const SegmentTimes times = ReadSegmentTimes(buffer, header);
  if (times.first < 0)
    return QStringLiteral("%1 is damaged (no timestamps of the stream)").arg(name);
  if (discontinuity)
    m_havePrevious = false;
  if (m_havePrevious) {
    // The one before ended early: its end never reaches this one's start.
    if (const double missing = PtsDelta(times.first, m_previousLast) / kTicksPerSecond; missing > kMaxJoinGapSeconds) {
      m_shortfall = missing;
      // This one is sound: it starts the next run.
      m_previousLast = times.last;
      m_havePrevious = times.known;
      return QStringLiteral("%1 ends %2 s early").arg(previousName, Seconds(missing));
    }
  }
  if (times.known) {
    m_havePrevious = true;
    m_previousLast = times.last;
    const double span = PtsDelta(times.last, times.first) / kTicksPerSecond;
    const double allowed = exactDuration ? kMaxJoinGapSeconds : kMaxShortfallSeconds;
    if (last && listedSeconds > 0 && listedSeconds - span > allowed) {
      m_shortfall = listedSeconds - span;
      return QStringLiteral("%1 ends %2 s early").arg(name, Seconds(listedSeconds - span));
    }
  } else {
    m_havePrevious = false;
  }
  return {};
}

QString CheckInitSegment(const QByteArray& bytes)
{
  if (bytes.isEmpty())
    return QStringLiteral("is empty");
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const SegmentKind kind = ReadSegmentHeader(buffer).kind;
  return kind == SegmentKind::Mp4Init || kind == SegmentKind::Mp4File ? QString()
                                                                      : QStringLiteral("is damaged (not MP4 data)");
}
