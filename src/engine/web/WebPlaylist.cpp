/*
 * Reads an HLS playlist from a web address and reduces it to what the tools and a live reader
 * need. Load fetches the address, stops early for a plain media file, and otherwise picks a
 * variant and an audio rendition of a master before ReadMedia checks the addresses and fills the
 * segment state. Reload repeats only that last part for the address Load settled on, so Load has
 * to succeed first. Failures leave a sentence in m_error, while a stop returns 1 without one.
 * ShowStatedVariant works apart from the class, on the result of a probe.
 */
#include "engine/web/WebPlaylist.h"

#include "engine/hls/HlsPlaylist.h"
#include "engine/web/WebFetch.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A relative reference replaces the last part of the base path: "a/list.m3u8" with "seg1.ts" gives
// "a/seg1.ts". The fully encoded form matters, as DescribeSegment finds a segment by comparing
// such strings.
QString Resolved(const QString& base, const QString& uri)
{
  return QUrl(base).resolved(QUrl(uri.trimmed())).toString(QUrl::FullyEncoded);
}

// "a key", "an initialisation segment"
QString WithArticle(const QString& noun)
{
  // The noun must not be empty, because front() reads its first character. Only lower-case vowels
  // count.
  return (QStringLiteral("aeiou").contains(noun.front()) ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
}

// The probe's codec name for an HLS CODECS entry ("avc1.64001f" -> h264); empty when unknown.
QString CodecOfEntry(const QString& entry, int& type)
{
  // The first match wins, so a longer prefix has to stand before a shorter one it begins with:
  // "mp4a.40.34" would come out as aac if it stood below "mp4a.40".
  static const struct {
    const char* prefix;
    const char* codec;
    int type;
  } kCodecs[] = {
      {"avc1", "h264", kStreamVideo},      {"avc3", "h264", kStreamVideo},   {"hvc1", "hevc", kStreamVideo},
      {"hev1", "hevc", kStreamVideo},      {"av01", "av1", kStreamVideo},    {"vp09", "vp9", kStreamVideo},
      {"mp4a.40.34", "mp3", kStreamAudio}, {"mp4a.40", "aac", kStreamAudio}, {"mp4a.6b", "mp3", kStreamAudio},
      {"mp4a.69", "mp3", kStreamAudio},    {"ac-3", "ac3", kStreamAudio},    {"ec-3", "eac3", kStreamAudio},
      {"opus", "opus", kStreamAudio},      {"flac", "flac", kStreamAudio}};
  const QString name = entry.trimmed().toLower();
  for (const auto& codec : kCodecs) {
    const QLatin1String prefix(codec.prefix);
    // The prefix must end at a dot or at the end of the entry: "mp4a.40.2" matches "mp4a.40" and
    // gives aac, while "mp4a.401" does not match it.
    if (name == prefix || name.startsWith(prefix + QLatin1Char('.'))) {
      type = codec.type;
      return QLatin1String(codec.codec);
    }
  }
  return {};
}

}  // namespace

// The tests all come before the first write, which is how a refusal leaves info as it was. A new
// test belongs above the writes too.
bool ShowStatedVariant(CMediaInfo& info, int variant)
{
  std::vector<PlaylistVariantInfo>& variants = info.playlist.variants;
  if (variant < 0 || variant >= static_cast<int>(variants.size()))
    return false;
  const PlaylistVariantInfo& wanted = variants[variant];
  if (wanted.bandwidth <= 0 || wanted.codecs.trimmed().isEmpty() || wanted.hasSeparateAudio)
    return false;
  // The variant still marked chosen is the one that was probed. If its audio came from a separate
  // rendition, the probed audio stream cannot stand for the audio inside the wanted variant.
  for (const PlaylistVariantInfo& v : variants) {
    if (v.chosen && v.hasSeparateAudio)
      return false;
  }
  QString video;
  QString audio;
  // "avc1.64001f,mp4a.40.2" gives h264 and aac. An unknown entry, or a second one of the same
  // type, refuses the variant, as there would be no single codec to show for each stream.
  for (const QString& entry : wanted.codecs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    int type = kStreamOther;
    const QString codec = CodecOfEntry(entry, type);
    if (codec.isEmpty() || (type == kStreamVideo && !video.isEmpty()) || (type == kStreamAudio && !audio.isEmpty()))
      return false;
    (type == kStreamVideo ? video : audio) = codec;
  }
  // The streams the probe found must be the ones the playlist states, one of each at most.
  if (info.videoStreams.size() != (video.isEmpty() ? 0u : 1u) ||
      info.audioStreams.size() != (audio.isEmpty() ? 0u : 1u))
    return false;
  // A variant without video needs no resolution; one with video must state both sides.
  if (!video.isEmpty() && (wanted.width <= 0 || wanted.height <= 0))
    return false;
  if (CMediaStreamInfo* stream = info.videoStreams.empty() ? nullptr : info.videoStreams.front()) {
    // A profile only has meaning within its codec, so it goes when the codec changes, say from
    // h264 to hevc.
    if (stream->codecName != video)
      stream->profile.clear();
    stream->codecName = video;
    stream->width = wanted.width;
    stream->height = wanted.height;
    // The probed rate belonged to the previous variant, and the playlist states only a bandwidth
    // for the whole variant, so the stream's own rate becomes unknown.
    stream->bitRate = 0;
  }
  if (CMediaStreamInfo* stream = info.audioStreams.empty() ? nullptr : info.audioStreams.front()) {
    if (stream->codecName != audio)
      stream->profile.clear();
    stream->codecName = audio;
    stream->bitRate = 0;
  }
  // A bandwidth above 2147483647 is capped here, because the narrowing cast could not hold it.
  info.bitRate = static_cast<int>(std::min<int64_t>(wanted.bandwidth, std::numeric_limits<int>::max()));
  // Moves the mark to the new variant; the next call relies on it when it looks for the one shown
  // before.
  for (int i = 0; i < static_cast<int>(variants.size()); ++i)
    variants[i].chosen = i == variant;
  return true;
}

int CWebPlaylist::Fetch(const QString& address, QByteArray& bytes, QString& finalAddress)
{
  CWebFetch fetch(m_stopFlag);
  fetch.SetTimeoutSeconds(kFetchTimeoutSeconds);
  fetch.SetHeaders(m_headers);
  fetch.SetCookies(m_cookies);
  const int result = fetch.Get(address, kMaxPlaylistBytes, bytes);
  const QString shown = ShownAddress(address);
  if (result == CWebFetch::kCancelled)
    return 1;
  if (result != CWebFetch::kOk) {
    // Only the first cause that applies is reported, so the order decides the text: a status of
    // 404 gives "404 Not Found" even if a later cause holds as well. The shift by 20 turns the
    // byte limit into megabytes, 4194304 into 4.
    if (!fetch.ModuleFailure().isEmpty())
      m_error = fetch.ModuleFailure();
    else if (fetch.StatusCode() >= 400)
      m_error = QStringLiteral("%1: %2").arg(HttpStatusText(fetch.StatusCode()), shown);
    else if (!fetch.Refusal().isEmpty())
      m_error = QStringLiteral("%1: %2").arg(fetch.Refusal(), shown);
    else if (fetch.TimedOut())
      m_error = QStringLiteral("no answer within %1 s: %2").arg(kFetchTimeoutSeconds).arg(shown);
    else if (fetch.CertificateRejected())
      m_error = QStringLiteral("the server's certificate is not trusted: %1").arg(shown);
    else if (fetch.TooLarge())
      m_error = QStringLiteral("the playlist is larger than %1 MB: %2").arg(kMaxPlaylistBytes >> 20).arg(shown);
    else
      m_error = QStringLiteral("the address cannot be read: %1").arg(shown);
    return -1;
  }
  // On success the caller gets an address it can resolve relative references against. After a
  // redirection that is the target, not the address asked for.
  finalAddress = fetch.EffectiveUrl().isEmpty() ? address : fetch.EffectiveUrl();
  // A redirection may only lead to another web address.
  if (!IsWebAddress(finalAddress)) {
    m_error = QStringLiteral("redirected to an address that is not http or https: %1").arg(ShownAddress(finalAddress));
    return -1;
  }
  return 0;
}

int CWebPlaylist::Load(const QString& address, const RequestHeaders& headers, int variant, int audio,
                       const std::atomic<int>* stopFlag)
{
  // The assignment below wipes the results of an earlier Load. The cookies are set before Load is
  // called, so they are carried across it; headers and stop flag are set again before the first
  // Fetch, which uses them.
  WebCookies cookies = std::move(m_cookies);
  *this = CWebPlaylist();
  m_cookies = std::move(cookies);
  m_headers = headers;
  m_stopFlag = stopFlag;
  if (const QString problem = WebAddressProblem(address); !problem.isEmpty()) {
    m_error = problem;
    return -1;
  }
  QByteArray bytes;
  QString base;
  if (const int fetched = Fetch(address, bytes, base); fetched != 0)
    return fetched;
  if (!HlsPlaylist::LooksLikePlaylist(bytes.left(64))) {
    // A media file served as it is: the tools read it straight.
    m_plainMedia = true;
    m_mediaAddress = base;
    // Nothing was parsed, so segments, variants and duration keep their reset values.
    return 0;
  }
  HlsPlaylist playlist = HlsPlaylist::Parse(bytes);
  for (const QString& line : playlist.lines) {
    // The first title that is not empty wins. The 20 below is the length of the tag with its
    // colon, so that only the attributes are left.
    if (!m_title.isEmpty() || !line.startsWith(QLatin1String("#EXT-X-SESSION-DATA:")))
      continue;
    // "com.apple.hls.title", or another maker's own "....title".
    const QString id = HlsAttribute(line.mid(20), QStringLiteral("DATA-ID")).trimmed();
    if (id.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0 ||
        id.endsWith(QLatin1String(".title"), Qt::CaseInsensitive))
      m_title = HlsAttribute(line.mid(20), QStringLiteral("VALUE")).trimmed();
  }
  if (!playlist.IsMaster()) {
    // The address led straight to a media playlist: m_variants stays empty, which is what IsMaster
    // looks at, and the variant and audio arguments have no effect.
    m_mediaAddress = base;
    return ReadMedia(bytes, base, true) ? 0 : -1;
  }

  // Every playlist a master names is checked, chosen or not: a stranger's
  // master could otherwise point the tools elsewhere later.
  for (const HlsReference& reference : playlist.references) {
    const QString target = Resolved(base, reference.uri);
    if (!IsWebAddress(target)) {
      m_error = QStringLiteral("the playlist names %1 that is not a web address: %2")
                    .arg(WithArticle(HlsReferenceWord(reference.kind)), reference.uri.trimmed());
      return -1;
    }
  }
  int chosen = 0;
  // The comparison is strict, so the first listed of several variants with the same bandwidth is
  // kept.
  for (int i = 1; i < static_cast<int>(playlist.variants.size()); ++i) {
    if (playlist.variants[i].bandwidth > playlist.variants[chosen].bandwidth)
      chosen = i;
  }
  if (variant >= 0) {
    // The index counts from 0 but the message from 1: index 3 of three variants reads "has 3
    // variants, not 4".
    if (variant >= static_cast<int>(playlist.variants.size())) {
      m_error = QStringLiteral("the playlist has %1 variants, not %2").arg(playlist.variants.size()).arg(variant + 1);
      return -1;
    }
    chosen = variant;
  }
  // Entries are added in the playlist's order without skipping one, so the same index fits both
  // lists; the fetch below uses m_variants[chosen].
  for (int i = 0; i < static_cast<int>(playlist.variants.size()); ++i) {
    const HlsVariant& v = playlist.variants[i];
    PlaylistVariantInfo info;
    info.uri = Resolved(base, playlist.references[v.reference].uri);
    info.width = v.width;
    info.height = v.height;
    info.bandwidth = v.bandwidth;
    // Without a tag line the codecs stay empty, and ShowStatedVariant will then refuse the
    // variant.
    if (v.tagLine >= 0) {
      const QString line = playlist.lines[v.tagLine].trimmed();
      info.codecs = HlsAttribute(line.mid(line.indexOf(QLatin1Char(':')) + 1), QStringLiteral("CODECS"));
    }
    info.chosen = i == chosen;
    // A rendition with no address of its own has a negative reference. Its audio is carried in the
    // variant's segments, so it does not count as separate.
    for (const HlsRendition& r : playlist.renditions)
      info.hasSeparateAudio |= r.type == QLatin1String("AUDIO") && r.groupId == v.audioGroup && r.reference >= 0;
    m_variants.push_back(info);
  }
  const HlsVariant& picked = playlist.variants[chosen];
  // The audio renditions of the chosen variant's group: the asked one, else the default, else the first.
  int audioChoice = -1;
  for (const HlsRendition& r : playlist.renditions) {
    if (r.type != QLatin1String("AUDIO") || picked.audioGroup.isEmpty() || r.groupId != picked.audioGroup)
      continue;
    WebAudioRendition rendition;
    rendition.name = r.name;
    rendition.groupId = r.groupId;
    rendition.isDefault = r.isDefault;
    if (r.tagLine >= 0) {
      const QString line = playlist.lines[r.tagLine].trimmed();
      rendition.language = HlsAttribute(line.mid(line.indexOf(QLatin1Char(':')) + 1), QStringLiteral("LANGUAGE"));
    }
    if (r.reference >= 0)
      rendition.address = Resolved(base, playlist.references[r.reference].uri);
    // Indexes count only the renditions of the chosen variant's group, and the audio argument is
    // checked against that same count.
    const int index = static_cast<int>(m_renditions.size());
    // The first rendition is taken at once, and a default one displaces only a choice that is not
    // default. Of A, B (default) and C (default) the result is B.
    if (audioChoice < 0 || (r.isDefault && !m_renditions[audioChoice].isDefault))
      audioChoice = index;
    m_renditions.push_back(rendition);
  }
  if (audio >= 0) {
    if (audio >= static_cast<int>(m_renditions.size())) {
      m_error = QStringLiteral("the variant has %1 audio renditions, not %2").arg(m_renditions.size()).arg(audio + 1);
      return -1;
    }
    audioChoice = audio;
  }
  if (audioChoice >= 0) {
    m_renditions[audioChoice].chosen = true;
    // This stays empty when the rendition states no address, and the audio playlist is then not
    // fetched below.
    m_audioAddress = m_renditions[audioChoice].address;
  }

  QString mediaBase;
  if (const int fetched = Fetch(m_variants[chosen].uri, bytes, mediaBase); fetched != 0)
    return fetched;
  // A variant has to lead to a media playlist; a master inside a master is refused rather than
  // followed.
  if (HlsPlaylist::Parse(bytes).IsMaster()) {
    m_error = QStringLiteral("playlists nested too deeply");
    return -1;
  }
  // The address after redirections, which Reload will fetch again.
  m_mediaAddress = mediaBase;
  if (!ReadMedia(bytes, mediaBase, true))
    return -1;
  if (!m_audioAddress.isEmpty()) {
    QString audioBase;
    if (const int fetched = Fetch(m_audioAddress, bytes, audioBase); fetched != 0)
      return fetched;
    // With false as the last argument the audio playlist's addresses are checked but not stored:
    // segments, durations and live state remain those of the variant's playlist.
    m_audioAddress = audioBase;
    if (!ReadMedia(bytes, audioBase, false))
      return -1;
  }
  return 0;
}

// Results gather in locals and reach the members only after each address has passed. A Reload that
// meets a refused address thus leaves the segments of the previous reading in place.
bool CWebPlaylist::ReadMedia(const QByteArray& bytes, const QString& base, bool chosen)
{
  const HlsPlaylist playlist = HlsPlaylist::Parse(bytes);
  if (!playlist.hasHeader) {
    m_error = QStringLiteral("not an HLS playlist: %1").arg(ShownAddress(base));
    return false;
  }
  const int segmentCount = playlist.SegmentCount();
  int segment = 0;
  QStringList segments;
  std::vector<int64_t> durations;
  std::vector<WebSegmentSource> sources;
  WebSegmentSource source;
  // This cursor over the raw lines only moves forward, and source carries over between segments. A
  // key named above segment 1 and METHOD=NONE above segment 5 gives segments 1 to 4 the key and
  // segment 5 none.
  int scanned = 0;
  bool fragmented = false;
  double seconds = 0;
  for (const HlsReference& reference : playlist.references) {
    if (reference.kind == HlsReference::Kind::Segment) {
      // Keys and initialisation segments are not counted, so the error below can name "segment 3
      // of 10" as a reader would count it.
      ++segment;
      // The key and the initialisation segment in force are the last ones named above the segment.
      for (; scanned < reference.line && scanned < playlist.lines.size(); ++scanned) {
        const QString line = playlist.lines[scanned].trimmed();
        if (line.startsWith(QLatin1String("#EXT-X-KEY:"))) {
          const QString attributes = line.mid(11);
          const QString method = HlsAttribute(attributes, QStringLiteral("METHOD")).trimmed().toUpper();
          // Starting from an empty key keeps an IV or format of the previous one from lingering.
          // With METHOD=NONE it stays empty, which means not encrypted.
          source.key = WebSegmentKey();
          if (!method.isEmpty() && method != QLatin1String("NONE")) {
            source.key.method = method;
            const QString uri = HlsAttribute(attributes, QStringLiteral("URI"));
            // An empty URI would resolve to the playlist's own address, so it is kept empty
            // instead.
            source.key.address = uri.isEmpty() ? QString() : Resolved(base, uri);
            source.key.iv = HlsAttribute(attributes, QStringLiteral("IV")).trimmed();
            source.key.format = HlsAttribute(attributes, QStringLiteral("KEYFORMAT")).trimmed();
          }
        } else if (line.startsWith(QLatin1String("#EXT-X-MAP:"))) {
          source.mapAddress = Resolved(base, HlsAttribute(line.mid(11), QStringLiteral("URI")));
          // The initialisation segment keeps the key in force where its tag stands. A later
          // #EXT-X-KEY changes the key of the segments but not this one.
          source.mapKey = source.key;
        }
      }
      // These two belong to one segment and are set anew each time, unlike the key and the map.
      source.discontinuity = reference.discontinuity;
      source.exactDuration = reference.exactDuration;
      sources.push_back(source);
    }
    fragmented |= reference.kind == HlsReference::Kind::InitSegment;
    const QString target = Resolved(base, reference.uri);
    if (!IsWebAddress(target)) {
      // The tools would not read it either; refusing says why instead of leaving a hole.
      m_error = reference.kind == HlsReference::Kind::Segment
                    ? QStringLiteral("segment %1 of %2 is not a web address: %3")
                          .arg(segment)
                          .arg(segmentCount)
                          .arg(reference.uri.trimmed())
                    : QStringLiteral("the playlist names %1 that is not a web address: %2")
                          .arg(WithArticle(HlsReferenceWord(reference.kind)), reference.uri.trimmed());
      return false;
    }
    if (reference.kind == HlsReference::Kind::Segment) {
      segments << target;
      // A length that is zero, negative or not finite is stored as 0 rather than skipped, so that
      // durations stay in step with segments. A length of 9.5 s is stored as 9500000.
      const bool known = reference.duration > 0 && std::isfinite(reference.duration);
      durations.push_back(known ? static_cast<int64_t>(reference.duration * 1e6) : 0);
      if (known)
        seconds += reference.duration;
    }
  }
  if (!chosen)
    return true;
  m_segments = segments;
  m_segmentDurationsUs = durations;
  m_fragmented = fragmented;
  m_sources = std::move(sources);
  m_byteRange = playlist.hasByteRange;
  // Reset first, because a Reload may bring a playlist without these tags. Negative and unreadable
  // numbers become 0 as well. Both tags are 22 characters long with their colon.
  m_mediaSequence = 0;
  m_targetDurationUs = 0;
  for (const QString& line : playlist.lines) {
    if (line.startsWith(QLatin1String("#EXT-X-MEDIA-SEQUENCE:")))
      m_mediaSequence = std::max<qlonglong>(0, line.mid(22).trimmed().toLongLong());
    else if (line.startsWith(QLatin1String("#EXT-X-TARGETDURATION:")))
      m_targetDurationUs = std::max<qlonglong>(0, line.mid(22).trimmed().toLongLong()) * 1'000'000;
  }
  // Converted once from the sum in seconds, so the rounding down of single segments does not add
  // up. It can differ slightly from the sum of m_segmentDurationsUs.
  m_durationUs = static_cast<int64_t>(seconds * 1e6);
  m_live = !playlist.hasEndList;
  m_discontinuity = playlist.hasDiscontinuity;
  m_encrypted = playlist.isEncrypted;
  // A live playlist may be empty for now and gain segments at a later Reload; a finished one never
  // will.
  if (segments.isEmpty() && !m_live) {
    m_error = QStringLiteral("the playlist names no segment: %1").arg(ShownAddress(base));
    return false;
  }
  return true;
}

// Uses the headers and cookies Load kept and leaves the choice of variant and audio alone. A
// redirection's target serves as the base for this reading only, so the next Reload starts from
// m_mediaAddress again.
int CWebPlaylist::Reload(const std::atomic<int>* stopFlag)
{
  m_stopFlag = stopFlag;
  // Without this an old failure would still be reported after a reading that succeeds.
  m_error.clear();
  QByteArray bytes;
  QString base;
  if (const int fetched = Fetch(m_mediaAddress, bytes, base); fetched != 0)
    return fetched;
  if (HlsPlaylist::Parse(bytes).IsMaster()) {
    m_error = QStringLiteral("the live playlist became a master playlist: %1").arg(ShownAddress(base));
    return -1;
  }
  return ReadMedia(bytes, base, true) ? 0 : -1;
}

QStringList CWebPlaylist::ReaderAddresses() const
{
  QStringList addresses{m_mediaAddress};
  addresses += m_segments;
  for (const WebSegmentSource& source : m_sources)
    addresses << source.mapAddress << source.key.address << source.mapKey.address;
  // Segments without a map or key add empty strings, and segments under one key repeat its
  // address; both would distort a match against the whole list.
  addresses.removeAll(QString());
  addresses.removeDuplicates();
  return addresses;
}

RequestHeaders CWebPlaylist::ToolHeaders(const RequestHeaders& headers) const
{
  if (m_cookies.isEmpty())
    return headers;
  // The match runs over the segments and keys of the last reading, so the result holds for that
  // reading only.
  return WithCookieHeader(headers, CookieHeaderValue(CookiesForAll(m_cookies, ReaderAddresses())));
}

// Makes the same match as ToolHeaders but keeps only the flag it reports. Without cookies the
// answer is false.
bool CWebPlaylist::CookiesDifferByRequest() const
{
  bool differ = false;
  if (!m_cookies.isEmpty())
    CookiesForAll(m_cookies, ReaderAddresses(), &differ);
  return differ;
}

QString CWebPlaylist::DescribeSegment(const QString& address) const
{
  // Encoded in the same form as Resolved stores the segments, or the search would miss equal
  // addresses written differently.
  const QString wanted = QUrl(address.trimmed()).toString(QUrl::FullyEncoded);
  const qsizetype at = m_segments.indexOf(wanted);
  // In a live playlist positions shift with each reading, so a number would mislead. Segments that
  // share one address are reported as the first of them.
  if (at < 0 || m_live)
    return {};
  return QStringLiteral("segment %1 of %2").arg(at + 1).arg(m_segments.size());
}
