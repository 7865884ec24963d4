#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A file an HLS playlist names, and where in the playlist it is named.
struct HlsReference {
  enum class Kind { Segment, Key, InitSegment, Variant, Rendition };
  Kind kind = Kind::Segment;
  QString uri;         // as written in the playlist
  int line = -1;       // index into HlsPlaylist::lines
  bool inTag = false;  // the URI is a URI="..." attribute of the tag on that line
  // Segments: the duration #EXTINF gives (-1 when none), whether an
  // #EXT-X-DISCONTINUITY comes before it, and whether it is a byte range.
  double duration = -1;
  bool exactDuration = false;  // #EXTINF written with decimals, not rounded to whole seconds
  bool discontinuity = false;
  bool byteRange = false;
  // A byte range: its length and where it starts in the file (given, or
  // right after the previous range of the same file).
  int64_t rangeLength = -1;
  int64_t rangeOffset = 0;
  // The #EXT-X-KEY that applies to a segment (empty method: none) and its
  // media sequence number, which is the IV when the key gives none.
  QString keyMethod{};
  QString keyUri{};
  QString keyIv{};
  int64_t sequence = 0;
};

struct HlsVariant {
  int reference = -1;  // index into HlsPlaylist::references
  int64_t bandwidth = 0;
  int width = 0;
  int height = 0;
  QString audioGroup;
  QString subtitleGroup;
  int tagLine = -1;  // the #EXT-X-STREAM-INF line
};

struct HlsRendition {
  int reference = -1;  // index into references; -1 when the rendition is carried by the variant
  QString type;        // AUDIO, VIDEO, SUBTITLES, CLOSED-CAPTIONS
  QString groupId;
  QString name;
  QString language;
  bool isDefault = false;
  int tagLine = -1;
};

// What a playlist says, read tolerantly: a byte-order mark, CRLF or CR line
// ends, blank lines and unknown tags are accepted.
class HlsPlaylist final {
 public:
  static HlsPlaylist Parse(const QByteArray& bytes);
  // Whether the bytes look like an HLS playlist (#EXTM3U first, after a byte-order mark).
  static bool LooksLikePlaylist(const QByteArray& head);

  bool IsMaster() const { return !variants.empty(); }
  int SegmentCount() const;

  QStringList lines;  // without line ends and byte-order mark
  std::vector<HlsReference> references;
  std::vector<HlsVariant> variants;
  std::vector<HlsRendition> renditions;
  bool hasHeader = false;
  bool hasByteOrderMark = false;
  bool hasEndList = false;
  bool hasDiscontinuity = false;
  bool hasByteRange = false;
  bool isEncrypted = false;  // an #EXT-X-KEY with a method other than NONE
};

// The value of one attribute in an attribute list ("A=1,URI=\"x\"" -> x for URI).
QString HlsAttribute(const QString& attributes, const QString& name);
// The attribute list with the URI attribute's value replaced.
QString HlsReplaceUriAttribute(const QString& line, const QString& newUri);
// What a reference names, in a message: "segment", "key", "initialisation segment", "playlist".
QString HlsReferenceWord(HlsReference::Kind kind);
