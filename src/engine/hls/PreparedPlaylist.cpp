/*
 * Turns a saved HLS playlist into temporary copies that the media tools can read, with absolute
 * local paths in place of each reference. Prepare walks from the source through WriteCopy, which
 * branches to a master or a media copy and recurses for nested lists. The walk gathers segments,
 * counts and problems in shared members and goes on past unusable files, so the final error can
 * give totals. Subtitle lists are collected on the way and joined afterwards, once the media
 * segments are known. UsePreparedPlaylist then points an encode job at the copy, which must
 * outlive the job's reading of it.
 */
#include "engine/hls/PreparedPlaylist.h"

#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "engine/hls/WebVttJoin.h"
#include "engine/tools/MediaTools.h"
#include "media/EncodeJob.h"
#include "services/FileUtils.h"
#include "services/TempFile.h"
#include "services/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The source list is depth 0, so depths 0 to 4 are read and depth 5 fails. This ends a loop of
// lists that refer to each other, which ProblemOf notices only when it leads to the list itself or
// to the source.
constexpr int kMaxDepth = 4;
// Limits both playlists and single subtitle segments, which are read whole into memory.
constexpr qint64 kMaxPlaylistBytes = 64 * 1024 * 1024;

bool ReadPlaylistBytes(const QString& path, QByteArray& bytes)
{
  QFile file(path);
  // The size is tested before readAll, so an oversized file never reaches memory. Callers get the
  // same false for it as for a file that does not open.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPlaylistBytes)
    return false;
  bytes = file.readAll();
  return true;
}

bool HasScheme(const QString& uri)
{
  // Two letters at least, so that a drive letter "C:" is a path.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(uri).hasMatch();
}

// Schemes the media tools read themselves: a reference that starts with one
// is never a local file name.
bool IsToolScheme(const QString& uri)
{
  static const QStringList kSchemes{
      QStringLiteral("http"),   QStringLiteral("https"),  QStringLiteral("ftp"),     QStringLiteral("sftp"),
      QStringLiteral("rtmp"),   QStringLiteral("rtmps"),  QStringLiteral("rtmpt"),   QStringLiteral("rtmpe"),
      QStringLiteral("rtsp"),   QStringLiteral("rtp"),    QStringLiteral("srtp"),    QStringLiteral("udp"),
      QStringLiteral("tcp"),    QStringLiteral("tls"),    QStringLiteral("srt"),     QStringLiteral("mms"),
      QStringLiteral("mmsh"),   QStringLiteral("mmst"),   QStringLiteral("gopher"),  QStringLiteral("data"),
      QStringLiteral("crypto"), QStringLiteral("concat"), QStringLiteral("concatf"), QStringLiteral("subfile"),
      QStringLiteral("pipe"),   QStringLiteral("cache"),  QStringLiteral("async"),   QStringLiteral("hls"),
      QStringLiteral("ipfs"),   QStringLiteral("ipns"),   QStringLiteral("smb"),     QStringLiteral("unix"),
      QStringLiteral("zmq"),    QStringLiteral("fd"),     QStringLiteral("gophers"), QStringLiteral("httpproxy")};
  return kSchemes.contains(uri.section(QLatin1Char(':'), 0, 0), Qt::CaseInsensitive);
}

}  // namespace

CPreparedPlaylist::CPreparedPlaylist() = default;
CPreparedPlaylist::~CPreparedPlaylist() = default;

// A known suffix decides without opening the file, so a wrongly named .m3u8 is accepted here and
// turned down later by the header test in WriteCopy. Other names are judged by their first 64
// bytes.
bool CPreparedPlaylist::IsPlaylistPath(const QString& path)
{
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("m3u8") || suffix == QLatin1String("hls"))
    return true;
  if (suffix == QLatin1String("m3u"))
    return false;  // a plain list of media files, expanded by the pages
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  return HlsPlaylist::LooksLikePlaylist(file.read(64));
}

// The options lift the tools' limits on file extensions, so they are given only when a copy exists
// and the references stay in the playlist's folder. The second option is added only for tools that
// have it, since others would stop at an unknown option.
QStringList CPreparedPlaylist::InputOptions(bool toolHasExtensionPicky) const
{
  if (m_toolPath.isEmpty() || !m_selfContained)
    return {};
  QStringList options{QStringLiteral("-allowed_extensions"), QStringLiteral("ALL")};
  if (toolHasExtensionPicky)
    options << QStringLiteral("-extension_picky") << QStringLiteral("0");
  return options;
}

// Returns 0, or -1 with the reason in m_error. Counters and lists are added to and not reset, so
// an object serves one call. The numbers in `leaveOut` are positions in the segment list that a
// run with nothing left out gives.
int CPreparedPlaylist::Prepare(const QString& path, const std::set<size_t>& leaveOut)
{
  m_leaveOut = leaveOut;
  const QFileInfo info(path);
  m_sourcePath = info.absoluteFilePath();
  // The canonical path has symbolic links resolved, as IsInsideRoot does for the files it compares
  // with this folder. It is empty when the folder does not exist.
  m_root = info.absoluteDir().canonicalPath();
  if (!info.isFile() || m_root.isEmpty()) {
    m_error = QStringLiteral("file does not exist");
    return -1;
  }
  m_toolPath = WriteCopy(m_sourcePath, 0);
  if (m_toolPath.isEmpty()) {
    if (m_error.isEmpty())
      m_error = QStringLiteral("playlist cannot be read");
    return -1;
  }
  // Joining reads the subtitle files and the media headers, so it waits until every file is known
  // to be usable. Clearing m_toolPath on failure also makes InputOptions return nothing.
  if (m_missingCount == 0 && !JoinSubtitles()) {
    m_toolPath.clear();
    return -1;
  }
  if (m_missingCount > 0) {
    // With three of ten files unusable and a network address first, the text reads "segment is a
    // remote URL: ... (3 of 10 unusable)". With a single bad file the bracket is dropped.
    if (m_firstProblem == QLatin1String("missing"))
      m_error = QStringLiteral("%1 missing: %2 (%3 of %4 missing)")
                    .arg(m_firstMissingKind, m_firstMissing)
                    .arg(m_missingCount)
                    .arg(m_fileCount);
    else
      m_error = QStringLiteral("%1 %2: %3").arg(m_firstMissingKind, m_firstProblem, m_firstMissing) +
                (m_missingCount > 1 ? QStringLiteral(" (%1 of %2 unusable)").arg(m_missingCount).arg(m_fileCount)
                                    : QString());
    m_toolPath.clear();
    return -1;
  }
  return 0;
}

// Gives either a local path or, with `local` false, the address as written. A local path need not
// exist; callers test it with ProblemOf.
CPreparedPlaylist::Resolved CPreparedPlaylist::Resolve(const QString& rawUri, const QString& baseFolder) const
{
  const QString uri = rawUri.trimmed();
  Resolved result;
  if (uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    result.local = true;
    result.path = QDir::cleanPath(QUrl(uri).toLocalFile());
    return result;
  }
  // Relative names count from the folder of the list that holds them, not from the working folder
  // or the temporary copy.
  auto absolute = [&baseFolder](const QString& p) {
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : baseFolder + QLatin1Char('/') + p);
  };
  // "colon:a-seg0.ts" is a file of that name, not an address: only a scheme
  // the tools would go out to the network or elsewhere for makes one.
  if (HasScheme(uri) && IsToolScheme(uri)) {
    result.path = uri;
    return result;
  }
  result.local = true;
  // Written as a plain name first; then as a URI (percent-encoded, or with a query).
  QStringList candidates{absolute(uri)};
  const QString decoded = QUrl::fromPercentEncoding(uri.toUtf8());
  if (decoded != uri)
    candidates << absolute(decoded);
  // For "a%20b.ts?x=1" in /v the order is "/v/a%20b.ts?x=1", "/v/a b.ts?x=1", "/v/a%20b.ts", "/v/a
  // b.ts". Names with the question mark come first because it may be part of a real file name.
  for (const QString& text : {uri, decoded}) {
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query > 0)
      candidates << absolute(text.left(query));
  }
  // If no candidate exists, the name as written stays, so the caller reports that one as the
  // problem.
  result.path = candidates.first();
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) {
      result.path = candidate;
      break;
    }
  }
  return result;
}

// Links are followed before comparing, so a link in the folder that leads elsewhere counts as
// outside.
bool CPreparedPlaylist::IsInsideRoot(const QString& path) const
{
  const QFileInfo info(path);
  QString real = info.exists() ? info.canonicalFilePath() : QString();
  if (real.isEmpty()) {
    // A missing file: judge by its folder, which may exist.
    const QString folder = info.absoluteDir().canonicalPath();
    real = folder.isEmpty() ? QDir::cleanPath(path) : folder + QLatin1Char('/') + info.fileName();
  }
  // The added slash keeps a sibling out: with root "/v/a", "/v/ab/x.ts" does not match.
  return real.startsWith(m_root + QLatin1Char('/'));
}

void CPreparedPlaylist::NoteMissing(const QString& kind, const QString& uri, const QString& problem)
{
  // Every problem is counted, but only the first keeps its kind, name and reason for the message.
  // Callers see to it that a file is not noted twice where that matters.
  if (m_missingCount++ == 0) {
    m_firstMissingKind = kind;
    m_firstMissing = ShortenedForMessage(uri);
    m_firstProblem = problem;
  }
}

// Empty means usable. `playlistPath` is the list that holds the reference.
QString CPreparedPlaylist::ProblemOf(const QString& path, const QString& playlistPath) const
{
  if (QString problem = LocalFileProblem(path); !problem.isEmpty())
    return problem;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // Canonical paths are compared so that another spelling or a link to the same list is
  // recognised. Such a reference would otherwise make the list its own segment or nest it again.
  if (canonical == QFileInfo(playlistPath).canonicalFilePath() ||
      canonical == QFileInfo(m_sourcePath).canonicalFilePath())
    return QStringLiteral("is the playlist itself");
  return {};
}

// Returns the path of the temporary copy, or an empty string with m_error set. Unusable files
// inside a list do not make it empty; they are only noted.
QString CPreparedPlaylist::WriteCopy(const QString& path, int depth)
{
  if (depth > kMaxDepth) {
    m_error = QStringLiteral("playlists nested too deeply");
    return {};
  }
  QByteArray bytes;
  if (!ReadPlaylistBytes(path, bytes)) {
    m_error = QStringLiteral("playlist cannot be read: %1").arg(QFileInfo(path).fileName());
    return {};
  }
  const HlsPlaylist playlist = HlsPlaylist::Parse(bytes);
  if (!playlist.hasHeader) {
    m_error = QStringLiteral("not an HLS playlist: %1").arg(QFileInfo(path).fileName());
    return {};
  }
  return playlist.IsMaster() ? WriteMasterCopy(path, playlist, depth) : WriteMediaCopy(path, playlist);
}

// Writes the copy and, in the same pass, appends the list's segments to m_segments. Names become
// absolute because the copy lies in another folder, where relative ones would lead nowhere.
QString CPreparedPlaylist::WriteMediaCopy(const QString& path, const HlsPlaylist& playlist)
{
  const QString folder = QFileInfo(path).absolutePath();
  // References hold indices into these lines, so a line is blanked and never removed while the
  // loop runs.
  QStringList lines = playlist.lines;
  m_hasDiscontinuity = m_hasDiscontinuity || playlist.hasDiscontinuity;
  m_encrypted = m_encrypted || playlist.isEncrypted;
  // Tracks are numbered in the order the lists are copied. With a separate audio list,
  // WriteMasterCopy copies audio first, so audio is 0 and the variant is 1.
  const int track = m_mediaPlaylists++;
  bool initSegment = false;
  QString currentInit;
  bool afterLeftOut = false;
  for (const HlsReference& reference : playlist.references) {
    initSegment = initSegment || reference.kind == HlsReference::Kind::InitSegment;
    // The ordinal in the next condition advances only for local segments, because && stops early
    // for the rest. It runs on across tracks, and a left-out segment still uses up its number, so
    // {1} drops the second segment whatever else is dropped.
    const Resolved resolved = Resolve(reference.uri, folder);
    // Numbered as Segments() lists them.
    if (resolved.local && reference.kind == HlsReference::Kind::Segment && m_leaveOut.count(m_segmentOrdinal++) > 0) {
      // Its line and the tags that describe it alone go; the tools read on with the next one.
      lines[reference.line].clear();
      // Goes back over the tags of this segment and stops at the first other line. In
      // "#EXT-X-KEY", "#EXTINF:4,", "b.ts" the last two are cleared, while the key stays because
      // later segments need it too.
      for (int line = reference.line - 1; line >= 0; --line) {
        const QString tag = lines[line].trimmed();
        if (!tag.startsWith(QLatin1String("#EXTINF")) && !tag.startsWith(QLatin1String("#EXT-X-BYTERANGE")) &&
            !tag.startsWith(QLatin1String("#EXT-X-PROGRAM-DATE-TIME")))
          break;
        lines[line].clear();
      }
      afterLeftOut = true;
      continue;
    }
    if (!resolved.local) {
      m_selfContained = false;
      // The tools refuse remote files inside a local playlist and leave a hole.
      ++m_fileCount;
      NoteMissing(HlsReferenceWord(reference.kind), reference.uri, QStringLiteral("is a remote URL"));
      if (reference.kind == HlsReference::Kind::InitSegment)
        currentInit.clear();
    } else {
      if (!IsInsideRoot(resolved.path))
        m_selfContained = false;
      const bool media =
          reference.kind == HlsReference::Kind::Segment || reference.kind == HlsReference::Kind::InitSegment;
      // Several byte ranges may share one file. Ten segments cut from one file add 1 to
      // m_fileCount, its size once to m_mediaBytes and at most one problem, though each still gets
      // its own entry in m_segments.
      if (!m_countedFiles.contains(resolved.path)) {
        m_countedFiles.insert(resolved.path);
        ++m_fileCount;
        if (const QString problem = ProblemOf(resolved.path, path); !problem.isEmpty()) {
          m_unusableSegmentCount += reference.kind == HlsReference::Kind::Segment;
          NoteMissing(HlsReferenceWord(reference.kind), reference.uri, problem);
        } else if (media)
          m_mediaBytes += QFileInfo(resolved.path).size();
      }
      // An initialisation segment applies to the segments after it until another replaces it.
      if (reference.kind == HlsReference::Kind::InitSegment)
        currentInit = resolved.path;
      if (reference.kind == HlsReference::Kind::Segment) {
        // Taken at the very first segment of all tracks, so it belongs to the first list copied
        // and is empty when that segment has none before it.
        if (m_segmentFiles.isEmpty())
          m_firstInitSegment = currentInit;
        m_segmentFiles << resolved.path;
        PlaylistSegment& segment = m_segments.emplace_back();
        segment = {
            resolved.path,       track,      reference.duration, reference.exactDuration, reference.discontinuity,
            reference.byteRange, initSegment};
        // A negative length means no byte range; the segment then keeps its default range values.
        if (reference.rangeLength >= 0) {
          segment.rangeOffset = reference.rangeOffset;
          segment.rangeLength = reference.rangeLength;
        }
        segment.keyMethod = reference.keyMethod;
        if (!reference.keyUri.isEmpty()) {
          const Resolved key = Resolve(reference.keyUri, folder);
          // A key at a network address leaves keyPath empty, while keyMethod still says that the
          // segment is encrypted.
          segment.keyPath = key.local ? key.path : QString();
        }
        segment.keyIv = reference.keyIv;
        segment.sequence = reference.sequence;
        // Leaving out a segment makes the timestamps jump, so the next one kept is marked as a
        // discontinuity. The flag is then used up, and later segments must run on as usual.
        segment.discontinuity = segment.discontinuity || afterLeftOut;
        afterLeftOut = false;
      }
    }
    // Within a tag only the URI attribute changes: #EXT-X-MAP:URI="init.mp4" keeps its other
    // attributes. A segment line is replaced whole.
    lines[reference.line] =
        reference.inTag ? HlsReplaceUriAttribute(lines[reference.line].trimmed(), resolved.path) : resolved.path;
  }
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
    lines.removeLast();
  // Saved from a live stream: without the end tag the tools keep reloading it.
  if (!playlist.hasEndList)
    lines << QStringLiteral("#EXT-X-ENDLIST");
  return WriteTemp(lines);
}

// Reduces a master list to one variant and at most one audio rendition, each pointing to its own
// copy. Returns an empty string when a nested copy cannot be made.
QString CPreparedPlaylist::WriteMasterCopy(const QString& path, const HlsPlaylist& playlist, int depth)
{
  const QString folder = QFileInfo(path).absolutePath();
  // The highest resolution, then the highest bandwidth.
  int chosen = 0;
  for (int i = 1; i < static_cast<int>(playlist.variants.size()); ++i) {
    const HlsVariant& a = playlist.variants[i];
    const HlsVariant& b = playlist.variants[chosen];
    const int64_t areaA = int64_t(a.width) * a.height, areaB = int64_t(b.width) * b.height;
    // 1920x1080 has 2073600 pixels and wins over 1280x720 with 921600, even at a lower bandwidth.
    // On a full tie the earlier variant stays, as both comparisons are strict.
    if (areaA > areaB || (areaA == areaB && a.bandwidth > b.bandwidth))
      chosen = i;
  }
  const HlsVariant& variant = playlist.variants[chosen];
  // Its audio: the default rendition of its group, else the group's first.
  int audio = -1;
  for (int i = 0; i < static_cast<int>(playlist.renditions.size()); ++i) {
    const HlsRendition& rendition = playlist.renditions[i];
    if (rendition.type != QLatin1String("AUDIO") || variant.audioGroup.isEmpty() ||
        rendition.groupId != variant.audioGroup)
      continue;
    // Once a default rendition is chosen, a later default does not replace it. The index stays -1
    // when the variant names no audio group.
    if (audio < 0 || (rendition.isDefault && !playlist.renditions[audio].isDefault))
      audio = i;
  }
  // Only the top list reports variants and subtitles; nested masters pass through here with a
  // greater depth and add none.
  if (depth == 0) {
    CollectSubtitles(path, playlist, variant);
    for (int i = 0; i < static_cast<int>(playlist.variants.size()); ++i) {
      const HlsVariant& v = playlist.variants[i];
      PlaylistVariantInfo info;
      info.uri = playlist.references[v.reference].uri;
      info.width = v.width;
      info.height = v.height;
      info.bandwidth = v.bandwidth;
      info.chosen = i == chosen;
      // A rendition without a reference has no list of its own, as its sound is inside the
      // variant's stream, so it does not count as separate.
      for (const HlsRendition& r : playlist.renditions)
        info.hasSeparateAudio |= r.type == QLatin1String("AUDIO") && r.groupId == v.audioGroup && r.reference >= 0;
      m_variants.push_back(info);
    }
  }

  // An unusable list is noted and its path returned, so the walk goes on to count further
  // problems. Empty comes only from WriteCopy failing, which ends the whole preparation.
  auto copyOf = [&](const HlsReference& reference) -> QString {
    const Resolved resolved = Resolve(reference.uri, folder);
    if (!resolved.local) {
      m_selfContained = false;
      ++m_fileCount;
      NoteMissing(QStringLiteral("playlist"), reference.uri, QStringLiteral("is a remote URL"));
      return resolved.path;
    }
    if (!IsInsideRoot(resolved.path))
      m_selfContained = false;
    if (const QString problem = ProblemOf(resolved.path, path); !problem.isEmpty()) {
      ++m_fileCount;
      NoteMissing(QStringLiteral("playlist"), reference.uri, problem);
      return resolved.path;
    }
    return WriteCopy(resolved.path, depth + 1);
  };

  // Header lines, the chosen audio rendition and the chosen variant; other
  // variants and renditions are left out so the tools cannot mix them.
  QStringList lines;
  for (int i = 0; i < playlist.lines.size(); ++i) {
    const QString line = playlist.lines[i].trimmed();
    if (line.isEmpty() || !line.startsWith(QLatin1Char('#')))
      continue;
    // These tags describe an address line that is dropped or carry an address that would stay
    // unresolved. The chosen audio and variant tags are added back below.
    if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF")) || line.startsWith(QLatin1String("#EXT-X-MEDIA:")) ||
        line.startsWith(QLatin1String("#EXT-X-I-FRAME-STREAM-INF")) ||
        line.startsWith(QLatin1String("#EXT-X-SESSION-KEY")))
      continue;
    lines << line;
  }
  if (audio >= 0) {
    const HlsRendition& rendition = playlist.renditions[audio];
    QString line = playlist.lines[rendition.tagLine].trimmed();
    // Without an address the tag is kept as it stands, since there is no list to copy.
    if (rendition.reference >= 0) {
      const QString copy = copyOf(playlist.references[rendition.reference]);
      if (copy.isEmpty())
        return {};
      line = HlsReplaceUriAttribute(line, copy);
    }
    lines << line;
  }
  const QString variantCopy = copyOf(playlist.references[variant.reference]);
  if (variantCopy.isEmpty())
    return {};
  // The address must directly follow its stream tag, so the two are added together.
  lines << playlist.lines[variant.tagLine].trimmed() << variantCopy;
  return WriteTemp(lines);
}

// Only lists the subtitle files of the chosen variant's group. Their text is read later by
// JoinSubtitles, because the start time it needs comes from media segments that are not gathered
// yet at this point.
void CPreparedPlaylist::CollectSubtitles(const QString& path, const HlsPlaylist& playlist, const HlsVariant& variant)
{
  const QString folder = QFileInfo(path).absolutePath();
  for (const HlsRendition& rendition : playlist.renditions) {
    if (rendition.type != QLatin1String("SUBTITLES") || rendition.reference < 0 || variant.subtitleGroup.isEmpty() ||
        rendition.groupId != variant.subtitleGroup)
      continue;
    const HlsReference& reference = playlist.references[rendition.reference];
    const Resolved resolved = Resolve(reference.uri, folder);
    ++m_fileCount;
    if (!resolved.local) {
      NoteMissing(QStringLiteral("playlist"), reference.uri, QStringLiteral("is a remote URL"));
      continue;
    }
    if (const QString problem = ProblemOf(resolved.path, path); !problem.isEmpty()) {
      NoteMissing(QStringLiteral("playlist"), reference.uri, problem);
      continue;
    }
    QByteArray bytes;
    if (!ReadPlaylistBytes(resolved.path, bytes)) {
      NoteMissing(QStringLiteral("playlist"), reference.uri, QStringLiteral("cannot be read"));
      continue;
    }
    const HlsPlaylist list = HlsPlaylist::Parse(bytes);
    PendingSubtitle pending;
    pending.subtitle.name = rendition.name;
    pending.subtitle.language = rendition.language;
    const QString listFolder = QFileInfo(resolved.path).absolutePath();
    for (const HlsReference& segment : list.references) {
      if (segment.kind != HlsReference::Kind::Segment)
        continue;
      const Resolved file = Resolve(segment.uri, listFolder);
      ++m_fileCount;
      if (!file.local) {
        NoteMissing(QStringLiteral("segment"), segment.uri, QStringLiteral("is a remote URL"));
        continue;
      }
      if (const QString problem = ProblemOf(file.path, resolved.path); !problem.isEmpty()) {
        NoteMissing(QStringLiteral("segment"), segment.uri, problem);
        continue;
      }
      // The two lists run in parallel, so an index into the files also finds the name to show in a
      // message.
      pending.files << file.path;
      pending.uris << segment.uri;
    }
    if (!pending.files.isEmpty())
      m_pendingSubtitles.push_back(std::move(pending));
  }
}

// Writes one .vtt file for each subtitle rendition with cues. Returns false with m_error set when
// a segment is not text or the result cannot be written.
bool CPreparedPlaylist::JoinSubtitles()
{
  if (m_pendingSubtitles.empty())
    return true;
  // Cue times count from the media's first time, as the encoder's output does.
  std::optional<int64_t> start;
  QSet<int> tracks;
  // The first segment of each track is enough, and the earliest of their times is kept. Segments
  // other than MPEG-TS give none, so `start` can remain unset.
  for (const PlaylistSegment& segment : m_segments) {
    if (tracks.contains(segment.track))
      continue;
    tracks.insert(segment.track);
    const SegmentHeader header = ReadSegmentHeader(segment.path);
    if (header.kind != SegmentKind::MpegTs)
      continue;
    if (const SegmentTimes times = ReadSegmentTimes(segment.path, header);
        times.known && (!start || PtsDelta(times.first, *start) < 0))
      start = times.first;
  }
  for (const PendingSubtitle& pending : m_pendingSubtitles) {
    std::vector<QByteArray> texts;
    for (const QString& file : pending.files) {
      QFile in(file);
      // Subtitle segments are a few kilobytes; a large one is not text.
      if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxPlaylistBytes) {
        // An empty text holds the place of the unread file; without it badSegment would point to
        // the wrong name in pending.uris.
        texts.emplace_back();
        continue;
      }
      texts.push_back(in.readAll());
    }
    const WebVttJoin join = JoinWebVttSegments(texts, start);
    if (join.badSegment >= 0) {
      m_error = QStringLiteral("segment is damaged: %1 (not WebVTT text)")
                    .arg(ShortenedForMessage(pending.uris[join.badSegment]));
      return false;
    }
    // A rendition without cues is not an error; it just gives no subtitle track.
    if (join.cues == 0)
      continue;
    PlaylistSubtitle subtitle = pending.subtitle;
    subtitle.text = join.text;
    subtitle.path = WriteTempBytes(join.text, QStringLiteral(".vtt"));
    if (subtitle.path.isEmpty())
      return false;
    m_subtitles.push_back(subtitle);
  }
  return true;
}

// Zero or less gives the full subtitles. Repeating the last cut returns the stored result without
// writing new files, while another cut replaces that result.
std::vector<PlaylistSubtitle> CPreparedPlaylist::SubtitlesFrom(int64_t cutMs)
{
  if (cutMs <= 0)
    return m_subtitles;
  if (cutMs == m_subtitleCutMs)
    return m_cutSubtitles;
  m_subtitleCutMs = cutMs;
  m_cutSubtitles.clear();
  for (const PlaylistSubtitle& subtitle : m_subtitles) {
    // Each cut starts from the full text, not from an earlier cut. No start time is passed because
    // JoinSubtitles has already shifted the cues.
    const WebVttJoin join = JoinWebVttSegments({subtitle.text}, std::nullopt, cutMs);
    if (join.cues == 0)
      continue;
    PlaylistSubtitle cut = subtitle;
    cut.text = join.text;
    cut.path = WriteTempBytes(join.text, QStringLiteral(".vtt"));
    m_cutSubtitles.push_back(cut);
  }
  return m_cutSubtitles;
}

QString CPreparedPlaylist::WriteTemp(const QStringList& lines)
{
  return WriteTempBytes((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), QStringLiteral(".m3u8"));
}

QString CPreparedPlaylist::WriteTempBytes(const QByteArray& bytes, const QString& suffix)
{
  const QString path = MakeOwnedTempPath(suffix);
  // The guard is stored before the file is opened, so it also covers a file that a failed write
  // leaves behind. m_copies holds it, which ties the returned path to this object's lifetime.
  m_copies.push_back(std::make_unique<CTempFileGuard>(path, TempFileRemoval::WaitForHolder));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    m_error = QStringLiteral("cannot write to the temporary folder");
    return {};
  }
  // A full temporary folder must not hand the tools a cut list: the data is
  // checked all the way to the disk.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    m_error = QStringLiteral("cannot write to the temporary folder: %1").arg(file.errorString());
    return {};
  }
  file.close();
  // close() returns no result, so a late write error shows only in error().
  if (file.error() != QFileDevice::NoError) {
    m_error = QStringLiteral("cannot write to the temporary folder: %1").arg(file.errorString());
    return {};
  }
  return path;
}

// Returns 0 both when the job was prepared and when its input is no playlist file, in which case
// the job is unchanged. On -1 the reason goes to `failure` if one was given.
int UsePreparedPlaylist(CEncodeJob& job, CPreparedPlaylist& prepared, QString* failure)
{
  if (job.input1Path.isEmpty() || !QFileInfo(job.input1Path).isFile() ||
      !CPreparedPlaylist::IsPlaylistPath(job.input1Path))
    return 0;
  if (prepared.Prepare(job.input1Path) != 0) {
    if (failure)
      *failure = prepared.Error();
    return -1;
  }
  ApplyPreparedPlaylist(job, prepared);
  return 0;
}

// False leaves the job as it was. After a successful call input1Path names the copy, so a second
// call no longer matches the source and changes nothing.
bool ApplyPreparedPlaylist(CEncodeJob& job, const CPreparedPlaylist& prepared)
{
  if (prepared.ToolInputPath().isEmpty() || job.input1Path != prepared.SourcePath())
    return false;
  job.input1Path = prepared.ToolInputPath();
  // The tools are asked about the option only for a self-contained list, as InputOptions would
  // ignore the answer otherwise.
  job.input1Options = prepared.InputOptions(prepared.IsSelfContained() && ToolsHaveExtensionPicky());
  return true;
}
