/*
 * Makes short HLS streams with the encoder and puts them on the loopback server. WebSegmentFolder
 * encodes each pair of height and kind once and caches the folder; ServeSegments loads its files
 * into the server, while MediaPlaylist writes text naming the same files without looking at the
 * disk. CGrowingPlaylist calls MediaPlaylist again from its own thread and replaces the reply at
 * one path as time passes. It serves no segments: a test does that separately, under paths that
 * fit the playlist.
 */
#include "HlsSite.h"

#include "engine/tools/MediaTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace tessaly::test {

// The lock is held through the encoder run, so a second caller waits instead of encoding into the
// same folder. A failure is cached too, as an empty string, and is not tried again. The static
// temporary folder goes when the program ends.
QString WebSegmentFolder(int height, SegmentKind kind)
{
  static std::mutex mutex;
  static std::unique_ptr<QTemporaryDir> root;
  static std::map<std::pair<int, SegmentKind>, QString> made;
  std::lock_guard lock(mutex);
  if (auto found = made.find({height, kind}); found != made.end())
    return found->second;
  if (!root)
    root = std::make_unique<QTemporaryDir>();
  const QString folder = root->filePath(QStringLiteral("h%1-%2").arg(height).arg(static_cast<int>(kind)));
  QDir().mkpath(folder);
  QStringList kindOptions;
  // Segments count from 0, so 20 of them end at s19; a run without this file is taken as failed.
  QString last = QStringLiteral("s19.ts");
  if (kind == SegmentKind::Fragments) {
    kindOptions = {QStringLiteral("-hls_segment_type"),       QStringLiteral("fmp4"),
                   QStringLiteral("-hls_fmp4_init_filename"), QStringLiteral("init.mp4"),
                   QStringLiteral("-hls_segment_filename"),   QStringLiteral("s%d.m4s")};
    last = QStringLiteral("s19.m4s");
  } else {
    kindOptions = {QStringLiteral("-hls_segment_filename"), QStringLiteral("s%d.ts")};
  }
  if (kind == SegmentKind::VideoOnly)
    kindOptions << QStringLiteral("-an");
  if (kind == SegmentKind::AudioOnly)
    kindOptions << QStringLiteral("-vn");
  if (kind == SegmentKind::Aes128) {
    // A fixed key: the writer names it "key.bin" in its playlist and encrypts every segment with it.
    QFile key(QDir(folder).filePath(QStringLiteral("key.bin")));
    QFile info(QDir(folder).filePath(QStringLiteral("key.info")));
    if (!key.open(QIODevice::WriteOnly) || key.write(QByteArray::fromHex("00112233445566778899aabbccddeeff")) != 16 ||
        !info.open(QIODevice::WriteOnly))
      return made[{height, kind}] = QString();
    key.close();
    // The first line is the URI the playlist gives, the second the path the encoder reads the key
    // from.
    info.write("key.bin\n" + key.fileName().toUtf8() + "\n");
    info.close();
    kindOptions << QStringLiteral("-hls_key_info_file") << info.fileName();
  }
  const QString encoder =
      GetMediaTools().encoderPath.isEmpty() ? QStringLiteral("ffmpeg") : GetMediaTools().encoderPath;
  QProcess process;
  process.setWorkingDirectory(folder);
  // Both sources are endless, so -t ends the stream after 20 seconds. A key frame every 25 frames,
  // at 25 frames a second, lets the writer cut at each whole second. The width is 4/3 of the
  // height: 120 gives 160.
  process.start(encoder, QStringList{QStringLiteral("-hide_banner"),
                                     QStringLiteral("-loglevel"),
                                     QStringLiteral("error"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("lavfi"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(height * 4 / 3).arg(height),
                                     QStringLiteral("-f"),
                                     QStringLiteral("lavfi"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:sample_rate=44100"),
                                     QStringLiteral("-t"),
                                     QString::number(kWebSegmentCount),
                                     QStringLiteral("-c:v"),
                                     QStringLiteral("libx264"),
                                     QStringLiteral("-preset"),
                                     QStringLiteral("ultrafast"),
                                     QStringLiteral("-g"),
                                     QStringLiteral("25"),
                                     QStringLiteral("-pix_fmt"),
                                     QStringLiteral("yuv420p"),
                                     QStringLiteral("-c:a"),
                                     QStringLiteral("aac"),
                                     QStringLiteral("-b:a"),
                                     QStringLiteral("64k"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("hls"),
                                     QStringLiteral("-hls_time"),
                                     QStringLiteral("1"),
                                     QStringLiteral("-hls_list_size"),
                                     QStringLiteral("0")} +
                             kindOptions + QStringList{QStringLiteral("made.m3u8")});
  const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0 && QFileInfo::exists(QDir(folder).filePath(last));
  made[{height, kind}] = ok ? folder : QString();
  return made[{height, kind}];
}

QByteArray MediaPlaylist(int first, int count, bool end, const QString& prefix, SegmentKind kind)
{
  QByteArray text = "#EXTM3U\n#EXT-X-VERSION:" + QByteArray(kind == SegmentKind::Fragments ? "7" : "3") +
                    "\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
  if (kind == SegmentKind::Fragments)
    text += "#EXT-X-MAP:URI=\"" + (prefix + QStringLiteral("init.mp4")).toUtf8() + "\"\n";
  // The IV the writer used for every segment, as its own playlist states it.
  if (kind == SegmentKind::Aes128)
    text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + (prefix + QStringLiteral("key.bin")).toUtf8() +
            "\",IV=0x00000000000000000000000000000000\n";
  const QString name = kind == SegmentKind::Fragments ? QStringLiteral("s%1.m4s") : QStringLiteral("s%1.ts");
  // Stops at the end of the stream whatever the count: first 17 and count 6 list s17 to s19. The
  // number goes in before the prefix is joined, so a "%20" in the prefix stays as it is.
  for (int n = first; n < first + count && n < kWebSegmentCount; ++n)
    text += "#EXTINF:1.000000,\n" + (prefix + name.arg(n)).toUtf8() + "\n";
  if (end)
    text += "#EXT-X-ENDLIST\n";
  return text;
}

void ServeSegments(CLoopbackHttpServer& server, const QString& path, int height,
                   const CLoopbackHttpServer::Reply& model)
{
  // Without a folder nothing is registered, so the failed encoding shows up as missing files on
  // the server.
  const QString folder = WebSegmentFolder(height);
  if (!folder.isEmpty())
    server.ServeFolder(path, folder, model);
}

void ServeSegments(CLoopbackHttpServer& server, const QString& path, SegmentKind kind,
                   const CLoopbackHttpServer::Reply& model)
{
  const QString folder = WebSegmentFolder(120, kind);
  if (!folder.isEmpty())
    server.ServeFolder(path, folder, model);
}

// The thread keeps a reference to the server, which must outlive this object.
CGrowingPlaylist::CGrowingPlaylist(CLoopbackHttpServer& server, const QString& path, int last, SegmentKind kind)
{
  last = std::clamp(last, 3, kWebSegmentCount);
  // Set before the thread starts, so the playlist is there once the constructor returns.
  server.SetReply(path, 200, MediaPlaylist(0, 3, false, {}, kind));
  m_stalled = last == 3;
  m_thread = std::thread([this, &server, path, last, kind] {
    const auto start = std::chrono::steady_clock::now();
    int shown = 3;
    while (!m_end.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
      // Counted from the start time, not per turn, so late wake-ups do not add up. After 4 seconds
      // 7 segments are due, and the window below lists s1 to s6 with media sequence 1.
      const int due = std::min<int>(last, 3 + static_cast<int>(seconds.count()));
      if (due == shown)
        continue;
      shown = due;
      // A sliding window, as live servers keep: the last six segments.
      const int first = std::max(0, shown - 6);
      server.SetReply(path, 200, MediaPlaylist(first, shown - first, false, {}, kind));
      // Set after the reply, so Stalled() turns true only once the final playlist is being served.
      m_stalled = shown == last;
    }
  });
}

CGrowingPlaylist::~CGrowingPlaylist()
{
  // The thread looks at this flag about every 50 ms, so the join is short; it must end before the
  // flags it uses are destroyed.
  m_end = true;
  m_thread.join();
}

// The name is in lower case because the worker stores header names that way; the value must equal
// the whole Cookie header.
CLoopbackHttpServer::Reply CookieRequired(const QByteArray& cookie)
{
  CLoopbackHttpServer::Reply model;
  model.requiredHeader = "cookie";
  model.requiredValue = cookie;
  return model;
}

}  // namespace tessaly::test
