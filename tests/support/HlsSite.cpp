#include "HlsSite.h"

#include "engine/MediaTools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace tessaly::test {

QString WebSegmentFolder(int height)
{
  static std::mutex mutex;
  static std::unique_ptr<QTemporaryDir> root;
  static std::map<int, QString> made;
  std::lock_guard lock(mutex);
  if (auto found = made.find(height); found != made.end())
    return found->second;
  if (!root)
    root = std::make_unique<QTemporaryDir>();
  const QString folder = root->filePath(QStringLiteral("h%1").arg(height));
  QDir().mkpath(folder);
  const QString encoder =
      GetMediaTools().encoderPath.isEmpty() ? QStringLiteral("ffmpeg") : GetMediaTools().encoderPath;
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(encoder, {QStringLiteral("-hide_banner"),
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
                          QStringLiteral("0"),
                          QStringLiteral("-hls_segment_filename"),
                          QStringLiteral("s%d.ts"),
                          QStringLiteral("made.m3u8")});
  const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0 && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("s19.ts")));
  made[height] = ok ? folder : QString();
  return made[height];
}

QByteArray MediaPlaylist(int first, int count, bool end, const QString& prefix)
{
  QByteArray text =
      "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
  for (int n = first; n < first + count && n < kWebSegmentCount; ++n)
    text += "#EXTINF:1.000000,\n" + (prefix + QStringLiteral("s%1.ts").arg(n)).toUtf8() + "\n";
  if (end)
    text += "#EXT-X-ENDLIST\n";
  return text;
}

void ServeSegments(CLoopbackHttpServer& server, const QString& path, int height,
                   const CLoopbackHttpServer::Reply& model)
{
  const QString folder = WebSegmentFolder(height);
  if (!folder.isEmpty())
    server.ServeFolder(path, folder, model);
}

CGrowingPlaylist::CGrowingPlaylist(CLoopbackHttpServer& server, const QString& path, int last)
{
  last = std::clamp(last, 3, kWebSegmentCount);
  server.SetReply(path, 200, MediaPlaylist(0, 3, false));
  m_stalled = last == 3;
  m_thread = std::thread([this, &server, path, last] {
    const auto start = std::chrono::steady_clock::now();
    int shown = 3;
    while (!m_end.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
      const int due = std::min<int>(last, 3 + static_cast<int>(seconds.count()));
      if (due == shown)
        continue;
      shown = due;
      // A sliding window, as live servers keep: the last six segments.
      const int first = std::max(0, shown - 6);
      server.SetReply(path, 200, MediaPlaylist(first, shown - first, false));
      m_stalled = shown == last;
    }
  });
}

CGrowingPlaylist::~CGrowingPlaylist()
{
  m_end = true;
  m_thread.join();
}

}  // namespace tessaly::test
