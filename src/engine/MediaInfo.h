#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "PreparedPlaylist.h"
#include "WebPlaylist.h"

namespace Json {
class Value;
}

inline constexpr uint32_t kStreamIsAvc = 0x1;           // bit 0
inline constexpr uint32_t kStreamDefault = 0x1000000;   // bit 24

enum MediaKind { kMediaUnknown = 0, kMediaVideo = 1, kMediaAudio = 2, kMediaSubtitle = 3, kMediaCaptions = 4 };
enum MediaSubtype { kSubtypeNone = 0, kSubtypeStillImage = 5, kSubtypeAnimated = 6, kSubtypeText = 7 };
enum StreamType { kStreamOther = 0, kStreamVideo = 1, kStreamAudio = 2, kStreamSubtitle = 3, kStreamCaptions = 4 };

// One stream of a probed file. Times are microseconds.
class CMediaStreamInfo {
public:
  uint32_t flags = 0;
  int index = -1;
  int type = kStreamOther;
  QString codecName;
  QString profile;
  QString codecTag;
  int timeBaseNum = 0;
  int timeBaseDen = 0;
  int64_t startTime = 0;
  int64_t duration = 0;
  int64_t frameCount = 0;
  int bitRate = 0;
  QString language;
  // Video
  QString pixelFormat;
  int width = 0;
  int height = 0;
  int frameRateNum = 0;
  int frameRateDen = 0;
  // Audio
  QString sampleFormat;
  int channels = 0;
  int sampleRate = 0;

  int position = 0;      // in CMediaInfo::streams
  int typePosition = 0;  // in its type's list
};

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

// What the probe found in a file. Times are microseconds.
class CMediaInfo {
public:
  CMediaInfo() = default;
  virtual ~CMediaInfo() = default;
  CMediaInfo(const CMediaInfo& other) { *this = other; }
  CMediaInfo& operator=(const CMediaInfo& other);  // deep copy, type lists rebuilt

  virtual void Reset();
  // Resets, runs the probe tool and fills the record. 0, or -1 on failure
  // (a stop request is a failure too). A file probed moments ago and not
  // changed since is not probed again.
  virtual int Probe(const QString& path, const std::atomic<int>* stopFlag);
  // The same for a playlist the caller has prepared: the probe reads its copy.
  int Probe(const QString& path, const CPreparedPlaylist& prepared, const std::atomic<int>* stopFlag);
  // The same for the media a web address's playlist has chosen, read with the
  // headers and only over the network; never cached.
  int ProbeWeb(const CWebPlaylist& web, const RequestHeaders& headers, const std::atomic<int>* stopFlag);
  virtual void Finalize();
  virtual void BuildTypeLists();
  virtual void ClassifyKind();
  virtual void ClassifySubtype();

  // What tells one state of a file from another (size, times, file number):
  // a probe of the same identity still holds. Empty for what is not a file.
  static QString IdentityOf(const QString& path);

  int ProbeUncached(const QString& path, const std::atomic<int>* stopFlag,
                    const CPreparedPlaylist* prepared = nullptr);

  // Fills the record from a probe report. 0, or -1 when the report lacks
  // "format" or a non-empty "streams" array.
  int FillFromJson(const Json::Value& root);
  // The same from the report's bytes (cut at the first NUL). Not finalized.
  int FillFromReport(QByteArray report);

  // The selected stream of a type: null when the list is empty, the first for
  // selection -1, the chosen one when inside the list, null otherwise.
  const CMediaStreamInfo* SelectedVideo() const;
  const CMediaStreamInfo* SelectedAudio() const;
  const CMediaStreamInfo* SelectedSubtitle() const;
  const CMediaStreamInfo* SelectedCaption() const;

  int mediaKind = kMediaUnknown;
  int mediaSubtype = kSubtypeNone;
  QString formatName;
  int64_t startTime = 0;
  int64_t duration = 0;
  int64_t size = 0;
  int bitRate = 0;
  int streamCount = 0;
  std::vector<std::unique_ptr<CMediaStreamInfo>> streams;
  std::vector<CMediaStreamInfo*> videoStreams;
  std::vector<CMediaStreamInfo*> audioStreams;
  std::vector<CMediaStreamInfo*> subtitleStreams;
  std::vector<CMediaStreamInfo*> captionStreams;
  int selectedVideo = -1;  // -1 default, -2 none, n >= 0 index into the type's list
  int selectedAudio = -1;
  int selectedSubtitle = -1;
  int selectedCaption = -1;

  // Set when the file is an HLS playlist (filled by Probe).
  struct PlaylistFacts {
    bool isPlaylist = false;
    bool selfContained = false;
    bool hasDiscontinuity = false;
    bool isEncrypted = false;
    int fileCount = 0;
    std::vector<PlaylistVariantInfo> variants;  // of a master playlist
    bool isWeb = false;                         // read from a web address
    bool isLive = false;                        // a web playlist without an end: recorded, not converted
    std::vector<WebAudioRendition> audioRenditions;  // of the chosen variant
    QString title;                                   // the title a web playlist names, as written
  } playlist;
  // Why the last Probe failed, when there is more to say than "not supported"
  // ("segment missing: part7.ts (3 of 120 missing)").
  QString failureDetail;
};

// Runs the probe tool for `path` and parses its report into `info`. The tool
// runs with the file's folder as its working directory so that a playlist's
// relative references resolve; `inputOptions` go before the input. 0, 1 when
// stopped, or -1.
int RunProbe(CMediaInfo& info, const QString& path, const CProbeRequest& request, const std::atomic<int>* stopFlag,
             const QStringList& inputOptions = {});

// The largest probe report accepted.
inline constexpr int64_t kMaxProbeReportBytes = 4 * 1024 * 1024;
