#pragma once

#include "engine/hls/PreparedPlaylist.h"
#include "media/MediaInfo.h"
#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

// The key a segment of a live stream is encrypted with, as its #EXT-X-KEY states it.
struct WebSegmentKey {
  QString method;   // "AES-128", "SAMPLE-AES", ...; empty when not encrypted
  QString address;  // the key's absolute address
  QString iv;       // the IV attribute as written ("0x..."); empty: the segment's sequence number
  QString format;   // KEYFORMAT; empty means "identity"
};

// What a live stream's reader needs beside a segment's address: the
// initialisation segment it follows (#EXT-X-MAP) and the keys.
struct WebSegmentSource {
  QString mapAddress;  // empty when the segments are self-contained
  WebSegmentKey mapKey;
  WebSegmentKey key;
  // What the playlist says of the segment: an #EXT-X-DISCONTINUITY before it,
  // and its #EXTINF written with decimals.
  bool discontinuity = false;
  bool exactDuration = false;
};

// Shows another variant of a master playlist in `info` (the probe of the
// variant chosen before) as the playlist states it: its resolution, its
// bandwidth as the bit rate and its codecs, without reading the stream.
// False, with `info` unchanged, where the playlist does not state all three
// in a form known here, or where the audio comes from a rendition of its own:
// that variant has to be probed.
bool ShowStatedVariant(CMediaInfo& info, int variant);

// What a playlist at a web address holds, read before any tool sees it: the
// chosen variant of a master playlist (the highest bandwidth unless told
// otherwise) and its audio, every segment's address, the total duration and
// whether the stream is live (no #EXT-X-ENDLIST). Every address a playlist
// names must be http or https; anything else refuses the whole playlist.
class CWebPlaylist final {
 public:
  // Reads the address with the headers. `variant` is the index of a master
  // playlist's variant in the playlist's order (-1: the highest bandwidth),
  // `audio` the index of its audio rendition (-1: the default). 0, 1 when
  // stopped, -1 with Error() set.
  int Load(const QString& address, const RequestHeaders& headers, int variant, int audio,
           const std::atomic<int>* stopFlag);
  // Cookies of a browser's export, kept by Load: each request for the
  // playlist, and each of a feed that reads it, sends those its address matches.
  void SetCookies(const WebCookies& cookies) { m_cookies = cookies; }
  const WebCookies& Cookies() const { return m_cookies; }
  // The headers for a tool that reads the chosen media itself, sending the
  // same headers with all its requests: these headers, and the cookies that
  // every address the tool reads (the media playlist, its segments, keys and
  // initialisation segments) matches. Where some cookie matches only some of
  // them CookiesDifferByRequest holds: that tool would go without it.
  RequestHeaders ToolHeaders(const RequestHeaders& headers) const;
  bool CookiesDifferByRequest() const;

  // Not an HLS playlist at all: a single media file the tools read as it is.
  bool IsPlainMedia() const { return m_plainMedia; }
  bool IsMaster() const { return !m_variants.empty(); }
  bool IsLive() const { return m_live; }
  // The media playlist (or file) the tools read for the picture, and the
  // audio rendition they read beside it (empty when the variant carries it).
  const QString& MediaAddress() const { return m_mediaAddress; }
  const QString& AudioAddress() const { return m_audioAddress; }
  const std::vector<PlaylistVariantInfo>& Variants() const { return m_variants; }
  const std::vector<WebAudioRendition>& AudioRenditions() const { return m_renditions; }
  // The segments of the chosen media playlist, in order, as absolute addresses.
  const QStringList& Segments() const { return m_segments; }
  // The sum of the segments' #EXTINF durations.
  int64_t DurationUs() const { return m_durationUs; }
  bool HasDiscontinuity() const { return m_discontinuity; }
  bool IsEncrypted() const { return m_encrypted; }
  // "#EXT-X-SESSION-DATA" title or empty.
  const QString& Title() const { return m_title; }
  const QString& Error() const { return m_error; }

  // "segment 17 of 240" for a segment address of the chosen playlist; empty when it names none.
  QString DescribeSegment(const QString& address) const;

  // What a live stream's reader needs: the sequence number of the first
  // segment, each segment's length, the longest a segment may last, and
  // whether the segments are fragments after an initialisation segment.
  int64_t MediaSequence() const { return m_mediaSequence; }
  const std::vector<int64_t>& SegmentDurationsUs() const { return m_segmentDurationsUs; }
  int64_t TargetDurationUs() const { return m_targetDurationUs; }
  bool IsFragmented() const { return m_fragmented; }
  // For each of Segments(), in the same order.
  const std::vector<WebSegmentSource>& SegmentSources() const { return m_sources; }
  // Whether some segment is a byte range of a larger file.
  bool HasByteRange() const { return m_byteRange; }
  // Reads the chosen media playlist again, as a live stream's reader does.
  // 0, 1 when stopped, -1 with Error() set.
  int Reload(const std::atomic<int>* stopFlag);

  // The largest playlist read, and how long one read may take.
  static constexpr int64_t kMaxPlaylistBytes = 4 * 1024 * 1024;
  static constexpr int kFetchTimeoutSeconds = 30;

 private:
  // The playlist's bytes and the address it ended at. 0, 1 stopped, -1 with m_error.
  int Fetch(const QString& address, QByteArray& bytes, QString& finalAddress);
  // Every address a media playlist names must be a web address. False with m_error.
  bool ReadMedia(const QByteArray& bytes, const QString& base, bool chosen);

  // The media playlist and every address it names.
  QStringList ReaderAddresses() const;

  RequestHeaders m_headers;
  WebCookies m_cookies;
  const std::atomic<int>* m_stopFlag = nullptr;
  bool m_plainMedia = false;
  bool m_live = false;
  bool m_discontinuity = false;
  bool m_encrypted = false;
  QString m_mediaAddress;
  QString m_audioAddress;
  std::vector<PlaylistVariantInfo> m_variants;
  std::vector<WebAudioRendition> m_renditions;
  QStringList m_segments;
  std::vector<int64_t> m_segmentDurationsUs;
  int64_t m_mediaSequence = 0;
  int64_t m_targetDurationUs = 0;
  bool m_fragmented = false;
  std::vector<WebSegmentSource> m_sources;
  bool m_byteRange = false;
  int64_t m_durationUs = 0;
  QString m_title;
  QString m_error;
};
