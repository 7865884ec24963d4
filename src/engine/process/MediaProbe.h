#pragma once

#include "media/MediaInfo.h"
#include "media/WebAddress.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class CPreparedPlaylist;
class CWebPlaylist;

// The options of one probe run.
struct CProbeRequest {
  QString inputPath;
  QString printFormat = QStringLiteral("json");
  bool showFormat = true;
  bool showStreams = true;
  bool countFrames = false;
  int timeoutMs = 0;  // 0: as long as the probe takes
};

// How long the probe of a web address may take.
inline constexpr int kWebProbeTimeoutMs = 60000;

// The largest probe report accepted.
inline constexpr int64_t kMaxProbeReportBytes = 4 * 1024 * 1024;

// Resets `info`, runs the probe tool and fills the record. 0, or -1 on failure
// (a stop request is a failure too). A file probed moments ago and not
// changed since is not probed again.
int ProbeMedia(CMediaInfo& info, const QString& path, const std::atomic<int>* stopFlag);
// The same for a playlist the caller has prepared: the probe reads its copy.
int ProbeMedia(CMediaInfo& info, const QString& path, const CPreparedPlaylist& prepared,
               const std::atomic<int>* stopFlag);
// The same without the cache of recent results.
int ProbeMediaUncached(CMediaInfo& info, const QString& path, const std::atomic<int>* stopFlag,
                       const CPreparedPlaylist* prepared = nullptr);
// The same for the media a web address's playlist has chosen, read with the
// headers and the playlist's cookies, only over the network; never cached.
int ProbeWebMedia(CMediaInfo& info, const CWebPlaylist& web, const RequestHeaders& headers,
                  const std::atomic<int>* stopFlag);

// What tells one state of a file from another (size, times, file number): a
// probe of the same identity still holds. Empty for what is not a file.
QString MediaIdentityOf(const QString& path);

// Runs the probe tool for `path` and parses its report into `info`. The tool
// runs with the file's folder as its working directory so that a playlist's
// relative references resolve; `inputOptions` go before the input. 0, 1 when
// stopped, or -1.
int RunProbe(CMediaInfo& info, const QString& path, const CProbeRequest& request, const std::atomic<int>* stopFlag,
             const QStringList& inputOptions = {});
