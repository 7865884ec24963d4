#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace tessaly::test {

// How the stream's segments are stored, as the encoder's HLS writer makes them.
enum class SegmentKind {
  MpegTs,     // "s0.ts" ...
  Fragments,  // fMP4: "init.mp4", then "s0.m4s" ...
  Aes128,     // MPEG-TS encrypted with AES-128: "s0.ts" ... and the key "key.bin"
  VideoOnly,  // MPEG-TS without sound, for a variant whose audio is a rendition of its own
  AudioOnly,  // MPEG-TS of the sound alone, that rendition
};

// One continuous stream of 1-second segments (H.264 + AAC, 20 s), made once
// per test program at a picture height of 120 or 240, in the returned
// folder. Empty when the encoder failed.
QString WebSegmentFolder(int height, SegmentKind kind = SegmentKind::MpegTs);
inline constexpr int kWebSegmentCount = 20;

// A media playlist of `count` segments from `first` on, named with `prefix`
// ("", "../high/", "http://..."), ended with #EXT-X-ENDLIST when `end`.
// Fragments follow their #EXT-X-MAP; encrypted segments their #EXT-X-KEY.
QByteArray MediaPlaylist(int first, int count, bool end, const QString& prefix = {},
                         SegmentKind kind = SegmentKind::MpegTs);

// A reply given only to requests that carry this cookie; others get 403.
CLoopbackHttpServer::Reply CookieRequired(const QByteArray& cookie);

// Every segment of the stream at `height` under `path` ("/vod/") on the server.
void ServeSegments(CLoopbackHttpServer& server, const QString& path, int height,
                   const CLoopbackHttpServer::Reply& model = CLoopbackHttpServer::Reply());
// Every file of the stream of that kind at height 120 under `path`.
void ServeSegments(CLoopbackHttpServer& server, const QString& path, SegmentKind kind,
                   const CLoopbackHttpServer::Reply& model = CLoopbackHttpServer::Reply());

// A live playlist at `path` that starts with three segments and gains one
// each second, without an end, until it lists segment `last` - 1; then it
// stops growing, as a stalled stream does, until the object goes.
class CGrowingPlaylist final {
 public:
  CGrowingPlaylist(CLoopbackHttpServer& server, const QString& path, int last = kWebSegmentCount,
                   SegmentKind kind = SegmentKind::MpegTs);
  // The playlist lists its last segment and grows no more.
  bool Stalled() const { return m_stalled.load(); }
  ~CGrowingPlaylist();
  CGrowingPlaylist(const CGrowingPlaylist&) = delete;
  CGrowingPlaylist& operator=(const CGrowingPlaylist&) = delete;

 private:
  std::atomic<bool> m_end{false};
  std::atomic<bool> m_stalled{false};
  std::thread m_thread;
};

}  // namespace tessaly::test
