#pragma once

#include "catalog/MediaItem.h"
#include "catalog/MediaPreset.h"
#include "catalog/MediaTypes.h"
#include "media/EncodeJob.h"

#include <QSize>
#include <QString>

#include <memory>
#include <span>
#include <vector>

class CAudioCodec;
class CMediaInfo;
class CMediaStreamInfo;
class CVideoCodec;
struct MediaFormatRow;

// One output format: its container, the codecs it accepts, its presets and
// its Custom preset. It turns a preset into the settings of an encoder run.
// The largest size of the source's shape inside the box, with even sides.
QSize FitInsideBox(const QSize& source, const QSize& box);

class CMediaFormat : public CMediaItem {
 public:
  // Sets the identity and codec lists from the row and creates the Custom
  // preset from the first built-in preset. The preset list starts empty.
  explicit CMediaFormat(const MediaFormatRow& row);
  ~CMediaFormat() override;

  // Replaces the presets with the built-in ones; the first becomes the default.
  virtual void LoadBuiltInPresets();
  // Fills `out` (reset first) with the effective settings of `preset` for the
  // given source streams (either may be null): codec keys become encoder
  // names, the name becomes the muxer name. Returns 1.
  virtual int ResolvePreset(MediaPresetRecord& out, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                            const CMediaStreamInfo* audioSource) const;
  // Applies the preset to a job for its probed input, and for the probed
  // second input that gives the audio when there is one (else null). 0, or -1.
  virtual int PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaInfo& input,
                          const CMediaInfo* secondInput);
  // Writes the resolved preset into the job and lets the codecs adjust it. 0, or -1.
  virtual int ApplyToTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                          const CMediaStreamInfo* audioSource);
  // The encoder runs that make a prepared job's output, in order; the last
  // one writes the output. Most formats need the job alone. `scratchPath`
  // names the file one pass hands to the next (see ScratchSuffix).
  virtual std::vector<CEncodeJob> Passes(const CEncodeJob& job, const QString& scratchPath) const;
  // Whether the container keeps several audio tracks that players offer to
  // choose from; the others take the first track of an input.
  bool HoldsSeveralAudioTracks() const;
  // The codec that stores text subtitles in this container; empty when it holds none.
  QString TextSubtitleCodec() const;
  // The suffix of the scratch file the passes share; empty when they need none.
  virtual QString ScratchSuffix() const { return {}; }

  // Exact (case-sensitive) key lookups; null when the format lacks the stream.
  CVideoCodec* FindVideoCodec(const QString& key) const;
  CAudioCodec* FindAudioCodec(const QString& key) const;
  // Copies the record into the preset and points it at the format's codecs.
  // 1, or 0 when a codec the format needs is not among its codecs.
  int InitPreset(CMediaPreset& preset, const MediaPresetRecord& record) const;
  // Replaces the presets, one per record, whether or not its codecs resolve. Returns 1.
  int SetPresets(std::span<const MediaPresetRecord> records);
  // Deletes every preset; alsoList also releases the list's storage.
  void ClearPresets(bool alsoList = false);
  // "Custom" (any case) gives the Custom preset; otherwise the first preset
  // of that name (any case); an empty or unknown name gives the first preset.
  CMediaPreset* FindPreset(const QString& name) const;
  // Index of the first preset with the same settings, or -1.
  int IndexOfPreset(const CMediaPreset& preset) const;
  // Same settings: names, aspect ratios, profiles and encoder presets do not count.
  static bool PresetsEqual(const CMediaPreset& a, const CMediaPreset& b);
  // "MP4; Video: ...; Audio: ..."
  QString GetPresetSummary(const CMediaPreset& preset) const;

  QString muxerName;  // container name for "-f"
  QString extension;  // with its dot
  std::vector<std::unique_ptr<CMediaPreset>> presets;
  std::unique_ptr<CMediaPreset> customPreset;
  int defaultPresetIndex = 0;
  int lastPresetIndex = 0;  // -1: use the default preset
  int customItemIndex = -1;
  std::vector<std::unique_ptr<CVideoCodec>> videoCodecs;
  int defaultVideoCodecIndex = 0;
  std::vector<std::unique_ptr<CAudioCodec>> audioCodecs;
  int defaultAudioCodecIndex = 0;
  QString extraOptions;  // global options appended to the command
};
