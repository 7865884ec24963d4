#pragma once

#include "engine/hls/HlsPlaylist.h"
#include "media/MediaInfo.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

class CEncodeJob;
class CTempFileGuard;

// One segment file of a prepared playlist, with what the playlist says of it.
struct PlaylistSegment {
  QString path;
  int track = 0;               // which media playlist names it (the variant, an audio rendition)
  double duration = -1;        // seconds, from #EXTINF; -1 when not given
  bool exactDuration = false;  // given with decimals
  bool discontinuity = false;
  bool byteRange = false;
  bool fragmented = false;  // an init segment (#EXT-X-MAP) comes with it
  // Where in `path` a byte range lies (length -1: the whole file).
  int64_t rangeOffset = 0;
  int64_t rangeLength = -1;
  // The encryption that applies: its method ("AES-128", "SAMPLE-AES"; empty
  // for none), the key file, the IV attribute and the media sequence number.
  QString keyMethod{};
  QString keyPath{};
  QString keyIv{};
  int64_t sequence = 0;
};

// A text rendition of a master playlist, joined into one WebVTT file.
struct PlaylistSubtitle {
  QString path;  // the joined file in the temporary folder
  QString name;
  QString language;
  QByteArray text;  // its contents
};

// An HLS playlist made ready for the media tools: a normalised copy in the
// temporary folder (no byte-order mark, every file reference an absolute plain
// path, #EXT-X-ENDLIST added when missing, only the chosen variant of a master
// playlist), checked for missing files, and judged self-contained or not. The
// copies are deleted when the object goes.
class CPreparedPlaylist final {
 public:
  CPreparedPlaylist();
  ~CPreparedPlaylist();
  CPreparedPlaylist(const CPreparedPlaylist&) = delete;
  CPreparedPlaylist& operator=(const CPreparedPlaylist&) = delete;

  // Whether a path is an HLS playlist (by extension ".m3u8"/".hls", or by content).
  static bool IsPlaylistPath(const QString& path);

  // 0 when the copy is ready; -1 with Error() set otherwise. The segments
  // numbered in `leaveOut` (indexes into Segments() of the playlist prepared
  // whole) are left out of the copy and of Segments(), each with the segment
  // after it marked as starting a new run.
  int Prepare(const QString& path, const std::set<size_t>& leaveOut = {});
  // Every file Prepare found unusable is a segment: leaving those out would
  // make the playlist usable.
  bool OnlySegmentsUnusable() const { return m_missingCount > 0 && m_missingCount == m_unusableSegmentCount; }

  const QString& SourcePath() const { return m_sourcePath; }
  // The normalised copy to give the tools.
  const QString& ToolInputPath() const { return m_toolPath; }
  // Every file named lies in the playlist's own folder or below it.
  bool IsSelfContained() const { return m_selfContained; }
  bool HasDiscontinuity() const { return m_hasDiscontinuity; }
  bool IsEncrypted() const { return m_encrypted; }
  bool IsMaster() const { return !m_variants.empty(); }
  const std::vector<PlaylistVariantInfo>& Variants() const { return m_variants; }
  int ReferencedFileCount() const { return m_fileCount; }
  int MissingFileCount() const { return m_missingCount; }
  // The local segment files of the chosen media playlist, in order.
  const QStringList& SegmentFiles() const { return m_segmentFiles; }
  // The same with what the playlist says of each.
  const std::vector<PlaylistSegment>& Segments() const { return m_segments; }
  // The initialisation segment (EXT-X-MAP) the first segment needs; empty
  // when it needs none (MPEG-TS segments).
  const QString& FirstInitSegment() const { return m_firstInitSegment; }
  // The text renditions that go with the chosen variant, in the playlist's order.
  const std::vector<PlaylistSubtitle>& Subtitles() const { return m_subtitles; }
  // The same for an output that starts `cutMs` into the media: copies whose
  // times count from there (empty paths when the temporary folder is full).
  std::vector<PlaylistSubtitle> SubtitlesFrom(int64_t cutMs);
  // Bytes of the media files named (segments and initialisation segments,
  // each counted once): the size of the media the playlist holds.
  int64_t MediaBytes() const { return m_mediaBytes; }
  // "segment missing: part7.ts (3 of 120 missing)" and other reasons.
  const QString& Error() const { return m_error; }

  // Options given before the tool's "-i": only a self-contained playlist lifts
  // the tools' extension checks, so a stranger's playlist cannot pull other
  // local files into an output.
  QStringList InputOptions(bool toolHasExtensionPicky) const;

 private:
  struct Resolved {
    bool local = false;
    QString path;  // absolute local path, or the remote URI unchanged
  };
  Resolved Resolve(const QString& uri, const QString& baseFolder) const;
  bool IsInsideRoot(const QString& path) const;
  // Writes a normalised copy of the media or master playlist at `path`;
  // returns the copy's path, or empty on failure (m_error set).
  QString WriteCopy(const QString& path, int depth);
  QString WriteMasterCopy(const QString& path, const HlsPlaylist& playlist, int depth);
  QString WriteMediaCopy(const QString& path, const HlsPlaylist& playlist);
  QString WriteTemp(const QStringList& lines);
  QString WriteTempBytes(const QByteArray& bytes, const QString& suffix);
  // Notes the text renditions of the chosen variant; their files are read once
  // the media playlists are known.
  void CollectSubtitles(const QString& path, const HlsPlaylist& playlist, const HlsVariant& variant);
  bool JoinSubtitles();
  // A file the tools cannot use: missing, empty, not a regular file, remote,
  // or the playlist itself. `problem` is "missing" or a phrase such as "is empty".
  void NoteMissing(const QString& kind, const QString& uri, const QString& problem = QStringLiteral("missing"));
  // Why a local reference cannot be used; empty when it can.
  QString ProblemOf(const QString& path, const QString& playlistPath) const;

  QString m_sourcePath;
  QString m_toolPath;
  QString m_root;  // canonical folder of the source playlist
  bool m_selfContained = true;
  bool m_hasDiscontinuity = false;
  bool m_encrypted = false;
  int m_fileCount = 0;
  int m_missingCount = 0;
  int m_unusableSegmentCount = 0;
  std::set<size_t> m_leaveOut;
  size_t m_segmentOrdinal = 0;
  QString m_firstMissingKind;
  QString m_firstMissing;
  QString m_firstProblem;
  QStringList m_segmentFiles;
  std::vector<PlaylistSegment> m_segments;
  int m_mediaPlaylists = 0;
  QString m_firstInitSegment;
  int64_t m_mediaBytes = 0;
  QSet<QString> m_countedFiles;
  std::vector<PlaylistVariantInfo> m_variants;
  struct PendingSubtitle {
    PlaylistSubtitle subtitle;
    QStringList files;
    QStringList uris;
  };
  std::vector<PendingSubtitle> m_pendingSubtitles;
  std::vector<PlaylistSubtitle> m_subtitles;
  int64_t m_subtitleCutMs = 0;
  std::vector<PlaylistSubtitle> m_cutSubtitles;
  QString m_error;
  std::vector<std::unique_ptr<CTempFileGuard>> m_copies;
};

// Points the job's first input at the normalised copy of its playlist, with the
// reader options the copy allows. Inputs that are not playlists are left as
// they are. 0, or -1 with the reason in `failure` (a missing segment, ...).
int UsePreparedPlaylist(CEncodeJob& job, CPreparedPlaylist& prepared, QString* failure = nullptr);
// The same with a playlist prepared before: a job whose first input is the
// prepared playlist's source reads its copy. True when the job was changed.
bool ApplyPreparedPlaylist(CEncodeJob& job, const CPreparedPlaylist& prepared);
