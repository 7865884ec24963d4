#include "engine/run/SegmentSetCheck.h"

#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "engine/hls/HlsPlaylist.h"
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "media/MediaInfo.h"
#include "services/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Playlists beside a segment that are read to find the one that encrypts it.
constexpr qint64 kMaxPlaylistBytes = 4 * 1024 * 1024;
constexpr int kMaxPlaylistsLooked = 50;

QString ShortName(const QString& path)
{
  return ShortenedForMessage(QFileInfo(path).fileName());
}

// ---- The set ------------------------------------------------------------

QString FamilyName(SegmentFamily family)
{
  switch (family) {
    case SegmentFamily::MpegTs:
      return QStringLiteral("MPEG-TS");
    case SegmentFamily::Mp4:
      return QStringLiteral("MP4");
    default:
      return QStringLiteral("another format");
  }
}

// Extensions whose files the header reader knows: a file of these it cannot
// read is not what its name says.
bool HasKnownSegmentExtension(const QString& path)
{
  static const QStringList kKnown{QStringLiteral("ts"),  QStringLiteral("mts"),  QStringLiteral("m2ts"),
                                  QStringLiteral("m4s"), QStringLiteral("mp4"),  QStringLiteral("m4v"),
                                  QStringLiteral("m4a"), QStringLiteral("cmfv"), QStringLiteral("cmfa"),
                                  QStringLiteral("m4f")};
  return kKnown.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// A playlist beside the segment that lists it under a key: the segment is
// one piece of an encrypted stream.
QString EncryptingPlaylist(const QString& segment)
{
  const QFileInfo info(segment);
  const QDir folder = info.dir();
  const QStringList playlists =
      folder.entryList({QStringLiteral("*.m3u8"), QStringLiteral("*.m3u")}, QDir::Files, QDir::Name);
  for (qsizetype n = 0; n < playlists.size() && n < kMaxPlaylistsLooked; ++n) {
    QFile file(folder.filePath(playlists[n]));
    if (file.size() > kMaxPlaylistBytes || !file.open(QIODevice::ReadOnly))
      continue;
    const HlsPlaylist playlist = HlsPlaylist::Parse(file.readAll());
    if (!playlist.isEncrypted)
      continue;
    for (const HlsReference& reference : playlist.references) {
      if (reference.kind == HlsReference::Kind::Segment && QFileInfo(reference.uri).fileName() == info.fileName())
        return playlists[n];
    }
  }
  return {};
}

QString NotMediaReason(const QString& path, const SegmentHeader& header)
{
  const QString name = ShortName(path);
  if (header.kind == SegmentKind::Text) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(16).trimmed().startsWith("#EXTM3U"))
      return QStringLiteral("segment is a playlist: %1; convert it instead").arg(name);
  }
  if (const QString playlist = EncryptingPlaylist(path); !playlist.isEmpty())
    return QStringLiteral("segment is encrypted: %1; convert its playlist %2 instead").arg(name, ShortName(playlist));
  // Whole-segment encryption leaves blocks of 16 bytes that look like noise.
  if (header.kind != SegmentKind::Text && QFileInfo(path).size() % 16 == 0)
    return QStringLiteral(
               "segment is not media, or is encrypted: %1; an encrypted stream is converted from its "
               "playlist")
        .arg(name);
  return QStringLiteral("segment is not media: %1").arg(name);
}

QString CodecList(const QStringList& codecs)
{
  return codecs.isEmpty() ? QStringLiteral("no known streams") : codecs.join(QStringLiteral(", "));
}

// Codecs the probe reports for the streams a merge keeps.
QStringList ProbedCodecs(const CMediaInfo& info)
{
  QStringList codecs;
  for (const auto* list : {&info.videoStreams, &info.audioStreams}) {
    for (const CMediaStreamInfo* stream : *list)
      codecs << stream->codecName;
  }
  codecs.sort();
  return codecs;
}

// An MPEG-TS segment whose last packet is cut off was cut short on its way:
// the encoder would join the rest over the hole. Named with the time it
// lacks where the next segment tells; empty when none is cut. With `all`
// every such segment is named there and the result is empty.
QString CutShortSegment(const QStringList& segments, const std::atomic<int>* stopFlag, QStringList* all = nullptr)
{
  for (qsizetype n = 0; n < segments.size(); ++n) {
    if (stopFlag && stopFlag->load() != 0)
      return {};
    const SegmentHeader header = ReadSegmentHeader(segments[n]);
    const qint64 size = QFileInfo(segments[n]).size();
    if (header.kind != SegmentKind::MpegTs || header.packetSize <= 0 ||
        (size - header.syncOffset) % header.packetSize == 0)
      continue;
    if (n + 1 < segments.size()) {
      const SegmentTimes times = ReadSegmentTimes(segments[n], header);
      const SegmentHeader nextHeader = ReadSegmentHeader(segments[n + 1]);
      const SegmentTimes next = ReadSegmentTimes(segments[n + 1], nextHeader);
      if (times.known && next.first >= 0) {
        const double missing = PtsDelta(next.first, times.last) / 90000.0;
        if (missing > 0.1 && missing < 3600) {
          const QString cut =
              QStringLiteral("%1 is cut short: %2 s missing").arg(ShortName(segments[n])).arg(missing, 0, 'f', 1);
          if (!all)
            return cut;
          *all << cut;
          continue;
        }
      }
    }
    const QString cut = QStringLiteral("%1 is cut short: its last packet is incomplete").arg(ShortName(segments[n]));
    if (!all)
      return cut;
    *all << cut;
  }
  return {};
}

}  // namespace

SegmentSetCheck CheckSegmentSet(const QStringList& segments, const std::atomic<int>* stopFlag, bool allowCutShort)
{
  SegmentSetCheck check;
  const auto stopped = [stopFlag] { return stopFlag && stopFlag->load() != 0; };
  SegmentFamily family = SegmentFamily::None;
  QString first;  // the segment the others are compared with
  QStringList firstCodecs;
  QString firstFormat;  // probed segments: the container the probe found
  bool fragments = false;
  bool files = false;
  bool initSeen = false;
  for (const QString& segment : segments) {
    if (stopped())
      return {};
    SegmentHeader header = ReadSegmentHeader(segment);
    if (header.kind == SegmentKind::Unreadable) {
      check.failure = QStringLiteral("segment %1: %2").arg(header.problem, ShortName(segment));
      return check;
    }
    const SegmentFamily here = FamilyOf(header.kind);
    QString format;  // the container the probe found, when the header says nothing
    if (here == SegmentFamily::None) {
      if (header.kind == SegmentKind::Text || HasKnownSegmentExtension(segment)) {
        check.failure = NotMediaReason(segment, header);
        return check;
      }
      // A kind of file the header reader does not know: the probe decides.
      CMediaInfo probed;
      if (ProbeMedia(probed, segment, stopFlag) != 0) {
        if (stopped())
          return {};
        check.failure = NotMediaReason(segment, header);
        return check;
      }
      header.codecs = ProbedCodecs(probed);
      format = probed.formatName.isEmpty() ? QStringLiteral("another format") : probed.formatName;
    }
    if (header.encrypted) {
      const QString playlist = EncryptingPlaylist(segment);
      check.failure =
          playlist.isEmpty()
              ? QStringLiteral("segment is encrypted: %1; convert its playlist instead").arg(ShortName(segment))
              : QStringLiteral("segment is encrypted: %1; convert its playlist %2 instead")
                    .arg(ShortName(segment), ShortName(playlist));
      return check;
    }
    if (first.isEmpty()) {
      family = here;
      first = segment;
      firstFormat = format;
    } else if (here != family || format != firstFormat) {
      const QString kindHere = format.isEmpty() ? FamilyName(here) : format;
      const QString kindFirst = firstFormat.isEmpty() ? FamilyName(family) : firstFormat;
      check.failure = QStringLiteral("segments are of different kinds: %1 is %2, %3 is %4")
                          .arg(ShortName(first), kindFirst, ShortName(segment), kindHere);
      return check;
    }
    if (header.kind == SegmentKind::Mp4Fragment) {
      if (!initSeen) {
        check.failure = QStringLiteral("fragmented MP4 segments need their init segment first: none comes before %1")
                            .arg(ShortName(segment));
        return check;
      }
      fragments = true;
      continue;  // a fragment names no codecs: its init segment does
    }
    if (header.kind == SegmentKind::Mp4Init)
      initSeen = true;
    if (header.kind == SegmentKind::Mp4File)
      files = true;
    if (fragments && files) {
      check.failure =
          QStringLiteral("segments are of different kinds: fragments and whole MP4 files (%1)").arg(ShortName(segment));
      return check;
    }
    if (segment == first) {
      firstCodecs = header.codecs;
    } else if (header.codecs != firstCodecs && !header.codecs.isEmpty() && !firstCodecs.isEmpty()) {
      check.failure = QStringLiteral("segments hold different codecs: %1 has %2, %3 has %4")
                          .arg(ShortName(first), CodecList(firstCodecs), ShortName(segment), CodecList(header.codecs));
      return check;
    }
  }
  check.mpegTs = family == SegmentFamily::MpegTs;
  if (check.mpegTs) {
    check.failure = CutShortSegment(segments, stopFlag, allowCutShort ? &check.gaps : nullptr);
    check.cutShort = !check.failure.isEmpty();
    if (!check.failure.isEmpty() || stopped())
      return check.failure.isEmpty() ? SegmentSetCheck() : check;
  }
  // Fragments are one file cut in pieces: their bytes join. Whole files and
  // streams the encoder reads are remuxed.
  if (fragments || (family == SegmentFamily::Mp4 && initSeen && !files))
    check.method = kMergeBinary;
  else if (!first.isEmpty())
    check.method = kMergeEncoder;
  return check;
}

QString SegmentFileProblem(const QString& path, const std::atomic<int>* stopFlag)
{
  const SegmentHeader header = ReadSegmentHeader(path);
  if (header.kind == SegmentKind::Unreadable)
    return header.problem;
  if (header.kind == SegmentKind::Text) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(16).trimmed().startsWith("#EXTM3U"))
      return QStringLiteral("a playlist");
    return QStringLiteral("not media");
  }
  if (header.kind != SegmentKind::Other)
    return {};
  CMediaInfo probed;
  if (ProbeMedia(probed, path, stopFlag) != 0 || (probed.videoStreams.empty() && probed.audioStreams.empty()))
    return QStringLiteral("not media");
  return {};
}
