/*
 * Turns the text of an HLS playlist into lists of references, variants and renditions, and reads
 * or rewrites single tag attributes. Parse walks the lines once: tags fill pending state, and the
 * next line that is not a tag takes that state as a segment or a variant. Variants and renditions
 * point into the reference list by index, and references point back to their line by index, so
 * neither list may be reordered on its own. Every attribute lookup goes through FindAttribute,
 * which also gives the position HlsReplaceUriAttribute needs to edit a line in place.
 */
#include "engine/hls/HlsPlaylist.h"

#include <QHash>

namespace {

// A prefix test only, so a longer tag with the same beginning matches too; callers must test the
// longer one first or include the colon.
bool StartsWithTag(const QString& line, const char* tag)
{
  return line.startsWith(QLatin1String(tag), Qt::CaseSensitive);
}

QString AfterColon(const QString& line)
{
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  return colon < 0 ? QString() : line.mid(colon + 1);
}

// Finds NAME=value in an attribute list; quoted values may hold commas.
// Returns the value's start and length in `list` (quotes excluded), or false.
bool FindAttribute(const QString& list, const QString& name, qsizetype& start, qsizetype& length)
{
  // For METHOD=AES-128,URI="a,b" and the name URI, the scan passes the first pair, then returns
  // start 20 and length 3: the comma inside the quotes does not end the value.
  qsizetype i = 0;
  const qsizetype n = list.size();
  while (i < n) {
    while (i < n && (list[i] == QLatin1Char(',') || list[i] == QLatin1Char(' ')))
      ++i;
    const qsizetype keyStart = i;
    while (i < n && list[i] != QLatin1Char('=') && list[i] != QLatin1Char(','))
      ++i;
    const QString key = list.mid(keyStart, i - keyStart).trimmed();
    // A name without a value is passed over; the comma it stopped at is skipped on the next round,
    // so the loop still advances.
    if (i >= n || list[i] != QLatin1Char('='))
      continue;
    ++i;
    qsizetype valueStart = i;
    qsizetype valueEnd = i;
    if (i < n && list[i] == QLatin1Char('"')) {
      // A quoted value with no closing quote runs to the end of the list.
      valueStart = ++i;
      while (i < n && list[i] != QLatin1Char('"'))
        ++i;
      valueEnd = i;
      if (i < n)
        ++i;
    } else {
      while (i < n && list[i] != QLatin1Char(','))
        ++i;
      valueEnd = i;
    }
    // Names match in any case, and the first match wins when an attribute is repeated.
    if (key.compare(name, Qt::CaseInsensitive) == 0) {
      start = valueStart;
      length = valueEnd - valueStart;
      return true;
    }
  }
  return false;
}

// Splits "1920x1080" into 1920 and 1080. Without an x, or with nothing before it, both outputs
// keep their values; a part that is not a number becomes 0.
void ReadResolution(const QString& text, int& width, int& height)
{
  const qsizetype x = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
  if (x <= 0)
    return;
  width = text.left(x).toInt();
  height = text.mid(x + 1).toInt();
}

}  // namespace

// A missing attribute and one with an empty value both come back empty, so callers test isEmpty()
// for either.
QString HlsAttribute(const QString& attributes, const QString& name)
{
  qsizetype start = 0, length = 0;
  return FindAttribute(attributes, name, start, length) ? attributes.mid(start, length) : QString();
}

QString HlsReplaceUriAttribute(const QString& line, const QString& newUri)
{
  // The first colon ends the tag's name; later ones may belong to the URI. A line without a colon
  // or a URI attribute is returned unchanged.
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  if (colon < 0)
    return line;
  const QString list = line.mid(colon + 1);
  qsizetype start = 0, length = 0;
  if (!FindAttribute(list, QStringLiteral("URI"), start, length))
    return line;
  QString result = line;
  // FindAttribute leaves the quotes out of its range, so existing ones stay in place and an
  // unquoted value gains a pair.
  const bool quoted = start > 0 && list[start - 1] == QLatin1Char('"');
  const QString value = quoted ? newUri : QLatin1Char('"') + newUri + QLatin1Char('"');
  // The position found is relative to the list, so the tag's name and colon are added back: in
  // #EXT-X-MAP:URI="a.mp4" the colon is at 10 and the value at 5, giving 16.
  result.replace(colon + 1 + start, length, value);
  return result;
}

// Looser than a strict header test: blanks and line ends before #EXTM3U are skipped as well.
bool HlsPlaylist::LooksLikePlaylist(const QByteArray& head)
{
  QByteArray text = head;
  if (text.startsWith("\xEF\xBB\xBF"))
    text.remove(0, 3);
  while (!text.isEmpty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
    text.remove(0, 1);
  return text.startsWith("#EXTM3U");
}

int HlsPlaylist::SegmentCount() const
{
  int count = 0;
  for (const HlsReference& reference : references)
    count += reference.kind == HlsReference::Kind::Segment;
  return count;
}

// Does not fail: a missing #EXTM3U only leaves hasHeader false, so callers decide whether to
// accept the result.
HlsPlaylist HlsPlaylist::Parse(const QByteArray& input)
{
  HlsPlaylist playlist;
  QByteArray bytes = input;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    playlist.hasByteOrderMark = true;
    bytes.remove(0, 3);
  }
  const QString text = QString::fromUtf8(bytes);
  // CRLF, lone CR and LF all end a line.
  QString normalized = text;
  // CRLF must go first; replacing lone CRs before it would turn each CRLF into two line ends and
  // shift every line index.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  playlist.lines = normalized.split(QLatin1Char('\n'));

  bool expectVariantUri = false;
  HlsVariant pendingVariant;
  // What the tags before a segment's line say of it.
  double pendingDuration = -1;
  bool pendingExact = false;
  bool pendingDiscontinuity = false;
  bool pendingByteRange = false;
  int64_t pendingRangeLength = -1;
  int64_t pendingRangeOffset = -1;
  QHash<QString, int64_t> rangeEnds;  // where the last range of each file ended
  // Unlike the pending values, the key stays in force for all following segments until another
  // #EXT-X-KEY changes it.
  QString keyMethod, keyUri, keyIv;
  int64_t sequence = 0;
  for (int i = 0; i < playlist.lines.size(); ++i) {
    const QString line = playlist.lines[i].trimmed();
    if (line.isEmpty())
      continue;
    if (!line.startsWith(QLatin1Char('#'))) {
      HlsReference reference;
      reference.uri = line;
      reference.line = i;
      if (expectVariantUri) {
        reference.kind = HlsReference::Kind::Variant;
        // The index is taken before the reference is appended below, so it is the place the
        // reference will get.
        pendingVariant.reference = static_cast<int>(playlist.references.size());
        playlist.variants.push_back(pendingVariant);
        expectVariantUri = false;
      } else {
        reference.kind = HlsReference::Kind::Segment;
        reference.duration = pendingDuration;
        reference.exactDuration = pendingExact;
        reference.discontinuity = pendingDiscontinuity;
        reference.byteRange = pendingByteRange;
        if (pendingByteRange && pendingRangeLength >= 0) {
          reference.rangeLength = pendingRangeLength;
          // A range without an offset continues where the last one of the same URI ended: "1000@0"
          // then "500" gives the second an offset of 1000. With no earlier range it starts at 0.
          reference.rangeOffset = pendingRangeOffset >= 0 ? pendingRangeOffset : rangeEnds.value(line, 0);
          rangeEnds.insert(line, reference.rangeOffset + reference.rangeLength);
        }
        reference.keyMethod = keyMethod;
        reference.keyUri = keyUri;
        reference.keyIv = keyIv;
        reference.sequence = sequence++;
        // These values describe one segment only; left set, they would pass to the next one.
        pendingDuration = -1;
        pendingExact = pendingDiscontinuity = pendingByteRange = false;
        pendingRangeLength = pendingRangeOffset = -1;
      }
      playlist.references.push_back(reference);
      continue;
    }
    if (StartsWithTag(line, "#EXTM3U")) {
      playlist.hasHeader = true;
    } else if (StartsWithTag(line, "#EXT-X-ENDLIST")) {
      playlist.hasEndList = true;
    } else if (StartsWithTag(line, "#EXT-X-DISCONTINUITY-SEQUENCE")) {
      // a sequence number, not a discontinuity
    } else if (StartsWithTag(line, "#EXT-X-DISCONTINUITY")) {
      playlist.hasDiscontinuity = true;
      pendingDiscontinuity = true;
    } else if (StartsWithTag(line, "#EXT-X-MEDIA-SEQUENCE:")) {
      sequence = AfterColon(line).trimmed().toLongLong();
    } else if (StartsWithTag(line, "#EXT-X-BYTERANGE")) {
      playlist.hasByteRange = true;
      pendingByteRange = true;
      // "length[@offset]"
      const QString range = AfterColon(line).trimmed();
      // offsetOk starts true because a length with no offset is valid.
      bool lengthOk = false, offsetOk = true;
      pendingRangeLength = range.section(QLatin1Char('@'), 0, 0).toLongLong(&lengthOk);
      pendingRangeOffset =
          range.contains(QLatin1Char('@')) ? range.section(QLatin1Char('@'), 1, 1).toLongLong(&offsetOk) : -1;
      // An unreadable range drops both numbers, but the segment is still marked as a byte range,
      // with rangeLength -1.
      if (!lengthOk || !offsetOk || pendingRangeLength < 0)
        pendingRangeLength = pendingRangeOffset = -1;
    } else if (StartsWithTag(line, "#EXTINF:")) {
      bool ok = false;
      const QString seconds = AfterColon(line).section(QLatin1Char(','), 0, 0).trimmed();
      const double duration = seconds.toDouble(&ok);
      // "9.009,title" gives 9.009 and exact; "10," gives 10 and not exact, which allows for
      // rounding.
      pendingDuration = ok && duration >= 0 ? duration : -1;
      pendingExact = ok && seconds.contains(QLatin1Char('.'));
    } else if (StartsWithTag(line, "#EXT-X-KEY") || StartsWithTag(line, "#EXT-X-SESSION-KEY")) {
      const QString attributes = AfterColon(line);
      const QString method = HlsAttribute(attributes, QStringLiteral("METHOD"));
      // A session key counts as encryption and is listed as a reference, but does not become the
      // key of the segments that follow.
      if (StartsWithTag(line, "#EXT-X-KEY")) {
        // A tag without METHOD is treated like NONE and ends the current key.
        const bool none = method.isEmpty() || method.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0;
        keyMethod = none ? QString() : method.toUpper();
        keyUri = none ? QString() : HlsAttribute(attributes, QStringLiteral("URI"));
        keyIv = none ? QString() : HlsAttribute(attributes, QStringLiteral("IV"));
      }
      if (!method.isEmpty() && method.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0) {
        playlist.isEncrypted = true;
        const QString uri = HlsAttribute(attributes, QStringLiteral("URI"));
        if (!uri.isEmpty())
          playlist.references.push_back({HlsReference::Kind::Key, uri, i, true});
      }
    } else if (StartsWithTag(line, "#EXT-X-MAP")) {
      const QString attributes = AfterColon(line);
      const QString uri = HlsAttribute(attributes, QStringLiteral("URI"));
      if (!uri.isEmpty())
        playlist.references.push_back({HlsReference::Kind::InitSegment, uri, i, true});
      if (!HlsAttribute(attributes, QStringLiteral("BYTERANGE")).isEmpty())
        playlist.hasByteRange = true;
    } else if (StartsWithTag(line, "#EXT-X-STREAM-INF")) {
      const QString attributes = AfterColon(line);
      // Starts from a fresh variant so that an attribute missing here does not keep the value of
      // an earlier tag.
      pendingVariant = HlsVariant();
      pendingVariant.bandwidth = HlsAttribute(attributes, QStringLiteral("BANDWIDTH")).toLongLong();
      ReadResolution(HlsAttribute(attributes, QStringLiteral("RESOLUTION")), pendingVariant.width,
                     pendingVariant.height);
      pendingVariant.audioGroup = HlsAttribute(attributes, QStringLiteral("AUDIO"));
      pendingVariant.subtitleGroup = HlsAttribute(attributes, QStringLiteral("SUBTITLES"));
      pendingVariant.tagLine = i;
      expectVariantUri = true;
    } else if (StartsWithTag(line, "#EXT-X-MEDIA:")) {
      const QString attributes = AfterColon(line);
      HlsRendition rendition;
      rendition.type = HlsAttribute(attributes, QStringLiteral("TYPE")).toUpper();
      rendition.groupId = HlsAttribute(attributes, QStringLiteral("GROUP-ID"));
      rendition.name = HlsAttribute(attributes, QStringLiteral("NAME"));
      rendition.language = HlsAttribute(attributes, QStringLiteral("LANGUAGE"));
      rendition.isDefault =
          HlsAttribute(attributes, QStringLiteral("DEFAULT")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
      rendition.tagLine = i;
      const QString uri = HlsAttribute(attributes, QStringLiteral("URI"));
      // A rendition without a URI is still recorded, with its reference left at -1.
      if (!uri.isEmpty()) {
        rendition.reference = static_cast<int>(playlist.references.size());
        playlist.references.push_back({HlsReference::Kind::Rendition, uri, i, true});
      }
      playlist.renditions.push_back(rendition);
    }
  }
  return playlist;
}

QString HlsReferenceWord(HlsReference::Kind kind)
{
  switch (kind) {
    case HlsReference::Kind::Segment:
      return QStringLiteral("segment");
    case HlsReference::Kind::Key:
      return QStringLiteral("key");
    case HlsReference::Kind::InitSegment:
      return QStringLiteral("initialisation segment");
    case HlsReference::Kind::Variant:
    case HlsReference::Kind::Rendition:
      return QStringLiteral("playlist");
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return QStringLiteral("file");
}
