#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Json {
class Value;
}

inline constexpr uint32_t kStreamIsAvc = 0x1;          // bit 0
inline constexpr uint32_t kStreamDefault = 0x1000000;  // bit 24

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
  int sarNum = 0;  // pixel aspect; 0 when the stream does not state one
  int sarDen = 0;
  int frameRateNum = 0;
  int frameRateDen = 0;
  // Audio
  QString sampleFormat;
  int channels = 0;
  int sampleRate = 0;

  // The picture's size as shown: the width stretched by the pixel aspect.
  int DisplayWidth() const;

  int position = 0;      // in CMediaInfo::streams
  int typePosition = 0;  // in its type's list
};

// A variant of a master playlist, as the playlist states it.
struct PlaylistVariantInfo {
  QString uri;  // as written in the master playlist
  int width = 0;
  int height = 0;
  int64_t bandwidth = 0;
  QString codecs;  // as the playlist states them; may be empty
  bool hasSeparateAudio = false;
  bool chosen = false;
};

// An alternate audio rendition a master playlist offers.
struct WebAudioRendition {
  QString name;
  QString language;
  QString groupId;
  QString address;  // empty when the variant carries this audio itself
  bool isDefault = false;
  bool chosen = false;
};

// What the probe found in a file. Times are microseconds.
class CMediaInfo {
 public:
  CMediaInfo() = default;
  ~CMediaInfo() = default;
  CMediaInfo(const CMediaInfo& other) { *this = other; }
  CMediaInfo& operator=(const CMediaInfo& other);  // deep copy, type lists rebuilt

  void Reset();
  void Finalize();
  void BuildTypeLists();
  void ClassifyKind();
  void ClassifySubtype();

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

  // Set when the file is an HLS playlist (filled by the probe).
  struct PlaylistFacts {
    bool isPlaylist = false;
    bool selfContained = false;
    bool hasDiscontinuity = false;
    bool isEncrypted = false;
    int fileCount = 0;
    std::vector<PlaylistVariantInfo> variants;       // of a master playlist
    bool isWeb = false;                              // read from a web address
    bool isLive = false;                             // a web playlist without an end: recorded, not converted
    std::vector<WebAudioRendition> audioRenditions;  // of the chosen variant
    QString title;                                   // the title a web playlist names, as written
  } playlist;
  // Why the last probe failed, when there is more to say than "not supported"
  // ("segment missing: part7.ts (3 of 120 missing)").
  QString failureDetail;
};
