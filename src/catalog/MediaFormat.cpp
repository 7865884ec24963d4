/*
 * Holds a container format's codecs and presets and writes a preset into an encoder job. Codecs
 * are created once in the constructor, and InitPreset links each preset to them by key, so a
 * preset's codec pointers are good only while its format lives. For a conversion, PrepareTask
 * picks the source streams, ApplyToTask has ResolvePreset fit the preset to them, copies the
 * result into the job, lets the codecs adjust it and finishes with the stream copy decision.
 * PrepareTask repeats this for further audio tracks. The remaining methods load, find, compare and
 * describe presets.
 */
#include "catalog/MediaFormat.h"

#include "catalog/AudioCodec.h"
#include "catalog/CodecFactory.h"
#include "catalog/VideoCodec.h"
#include "catalog/tables/CatalogTables.h"
#include "catalog/tables/MediaFormatRows.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "media/StreamCopy.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

namespace {

// Fields the row does not carry, such as the aspect and the audio profile, keep the defaults of
// MediaPresetRecord.
MediaPresetRecord RecordFromRow(const BuiltInPresetRow& row)
{
  MediaPresetRecord r;
  r.name = QString::fromUtf8(row.name);
  r.videoFlags = row.videoFlags;
  r.videoCodec = QString::fromUtf8(row.videoCodec);
  r.width = row.width;
  r.height = row.height;
  r.frameRateNum = row.frameRateNum;
  r.frameRateDen = row.frameRateDen;
  r.videoBitRate = row.videoBitRate;
  r.videoProfile = QString::fromUtf8(row.videoProfile);
  r.videoEncoderPreset = QString::fromUtf8(row.videoEncoderPreset);
  r.audioFlags = row.audioFlags;
  r.audioCodec = QString::fromUtf8(row.audioCodec);
  r.channels = row.channels;
  r.sampleRate = row.sampleRate;
  r.audioBitRate = row.audioBitRate;
  return r;
}

std::vector<MediaPresetRecord> BuiltInRecords(const QString& formatKey)
{
  // A named local, because the string_view below points into its bytes during the lookup.
  const QByteArray key = formatKey.toUtf8();
  std::vector<MediaPresetRecord> records;
  for (const BuiltInPresetRow& row : BuiltInPresets(std::string_view(key.constData(), key.size())))
    records.push_back(RecordFromRow(row));
  return records;
}

// Calls `add` with every blank-separated key of `keys`.
template <typename Add>
void ForEachKey(const char* keys, Add add)
{
  std::string_view rest(keys);
  while (!rest.empty()) {
    const size_t end = rest.find(' ');
    // For the last key end is npos and substr takes all that is left. Two blanks in a row give an
    // empty key, which is skipped.
    const std::string_view key = rest.substr(0, end);
    if (!key.empty())
      add(key);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

QString ProfileOrDefault(const QString& own, const QString& codecDefault)
{
  return own.isEmpty() ? codecDefault : own;
}

}  // namespace

CMediaFormat::CMediaFormat(const MediaFormatRow& row)
    : CMediaItem(row.flags, QString::fromUtf8(row.key), QString::fromUtf8(row.name), row.key[0] == 'A' ? 2 : 1),
      muxerName(QString::fromUtf8(row.muxer)),
      extension(QString::fromUtf8(row.extension))
{
  // The codec lists have to be filled before the custom preset is set up below, because InitPreset
  // searches them. A key the factory does not know is left out, and the order of the row is kept.
  if (flags & MEDIA_VIDEO) {
    ForEachKey(row.videoCodecs, [this](std::string_view codecKey) {
      if (auto codec = CreateVideoCodec(codecKey))
        videoCodecs.push_back(std::move(codec));
    });
  }
  if (flags & MEDIA_AUDIO) {
    ForEachKey(row.audioCodecs, [this](std::string_view codecKey) {
      if (auto codec = CreateAudioCodec(codecKey))
        audioCodecs.push_back(std::move(codec));
    });
  }
  // The custom preset starts as a copy of the default built-in one. The list of presets itself
  // stays empty until SetPresets or LoadBuiltInPresets runs.
  customPreset = std::make_unique<CMediaPreset>();
  const std::vector<MediaPresetRecord> builtIn = BuiltInRecords(key);
  if (defaultPresetIndex >= 0 && defaultPresetIndex < static_cast<int>(builtIn.size()))
    InitPreset(*customPreset, builtIn[defaultPresetIndex]);
  // Flag and name come after InitPreset, which replaces the whole record.
  customPreset->record.flags |= PRESET_CUSTOM;
  customPreset->record.name = QStringLiteral("Custom");
}

CMediaFormat::~CMediaFormat() = default;

// Scales a picture up or down to the largest even size inside the box that keeps its shape. A
// source without a size takes the box as it is, and no side drops below 2.
QSize FitInsideBox(const QSize& source, const QSize& box)
{
  if (source.width() <= 0 || source.height() <= 0)
    return box;
  const auto even = [](double value) { return std::max(2, static_cast<int>(std::floor(value / 2.0)) * 2); };
  // The smaller ratio wins: 720x576 in 640x480 compares 0.889 with 0.833 and gives 600x480. The
  // 1e-9 below keeps a product such as 479.9999999999 from being floored to 478.
  const double scale =
      std::min(static_cast<double>(box.width()) / source.width(), static_cast<double>(box.height()) / source.height());
  // Rounded down to even so that the result never leaves the box.
  return QSize(even(source.width() * scale + 1e-9), even(source.height() * scale + 1e-9));
}

void CMediaFormat::LoadBuiltInPresets()
{
  defaultPresetIndex = 0;
  SetPresets(BuiltInRecords(key));
}

// Builds a record of the values to use for these sources; the preset itself is not changed. A side
// whose codec is missing keeps the record's defaults, and a side without a source takes the
// preset's values unvalidated.
int CMediaFormat::ResolvePreset(MediaPresetRecord& out, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                                const CMediaStreamInfo* audioSource) const
{
  const MediaPresetRecord& p = preset.record;
  out = MediaPresetRecord();
  out.flags = p.flags | flags;
  // In the resolved record the name field carries the muxer, which ApplyToTask writes to the job
  // as its output format.
  out.name = muxerName;
  if (const CVideoCodec* codec = preset.videoCodec) {
    out.videoFlags = p.videoFlags;
    // From here on the field holds the encoder's name, not the codec key that the preset stores.
    out.videoCodec = codec->encoderName;
    out.aspectNum = p.aspectNum;
    out.aspectDen = p.aspectDen;
    if (videoSource) {
      const MediaSize size = codec->ValidateResolution({p.width, p.height}, {videoSource->width, videoSource->height});
      out.width = size.width;
      out.height = size.height;
      const MediaRatio rate = codec->ValidateFrameRate({p.frameRateNum, p.frameRateDen},
                                                       {videoSource->frameRateNum, videoSource->frameRateDen});
      out.frameRateNum = rate.num;
      out.frameRateDen = rate.den;
      out.videoBitRate = codec->ValidateBitRate(p.videoBitRate, videoSource->bitRate);
    } else {
      out.width = p.width;
      out.height = p.height;
      out.frameRateNum = p.frameRateNum;
      out.frameRateDen = p.frameRateDen;
      out.videoBitRate = p.videoBitRate;
    }
    out.videoProfile = ProfileOrDefault(p.videoProfile, codec->defaultProfile);
    out.videoEncoderPreset = ProfileOrDefault(p.videoEncoderPreset, codec->defaultEncoderPreset);
  }
  if (const CAudioCodec* codec = preset.audioCodec) {
    out.audioFlags = p.audioFlags;
    out.audioCodec = codec->encoderName;
    if (audioSource) {
      out.channels = codec->ValidateChannels(p.channels, audioSource->channels);
      out.sampleRate = codec->ValidateSampleRate(p.sampleRate, audioSource->sampleRate);
      out.audioBitRate = codec->ValidateBitRate(p.audioBitRate, audioSource->bitRate);
    } else {
      out.channels = p.channels;
      out.sampleRate = p.sampleRate;
      out.audioBitRate = p.audioBitRate;
    }
    out.audioProfile = ProfileOrDefault(p.audioProfile, codec->defaultProfile);
    out.audioEncoderPreset = ProfileOrDefault(p.audioEncoderPreset, codec->defaultEncoderPreset);
  }
  return 1;
}

int CMediaFormat::PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaInfo& input,
                              const CMediaInfo* secondInput)
{
  // The streams judged are the streams the job maps.
  auto named = [](const std::vector<CMediaStreamInfo*>& streams, int position, const CMediaStreamInfo* otherwise) {
    for (const CMediaStreamInfo* stream : streams) {
      if (stream->position == position)
        return stream;
    }
    return otherwise;
  };
  const CMediaStreamInfo* videoSource = named(input.videoStreams, job.videoStream, input.SelectedVideo());
  const CMediaStreamInfo* audioSource = named(input.audioStreams, job.audioStream, input.SelectedAudio());
  // With a second input the audio comes from there, so the same position is looked up again in its
  // streams.
  if (secondInput)
    audioSource = named(secondInput->audioStreams, job.audioStream, secondInput->SelectedAudio());
  // Copied before the preset is applied: each further track has to start from the caller's
  // settings, not from values already adjusted for the first one.
  const CEncodeJob unapplied = job;
  // On failure the job may already be partly changed, so it should not be used after a -1.
  if (ApplyToTask(job, preset, videoSource, audioSource) != 0)
    return -1;
  const CMediaInfo& audioInput = secondInput ? *secondInput : input;
  job.audioTracksInInput = static_cast<int>(audioInput.audioStreams.size());
  // Every audio track of the input where the container holds several and no
  // single one was asked for; each is judged for copying on its own.
  if (job.AudioTracksKept() == 0 || !HoldsSeveralAudioTracks() || !unapplied.input2Path.isEmpty() ||
      input.selectedAudio != -1)
    return 0;
  for (const CMediaStreamInfo* stream : input.audioStreams) {
    if (stream == audioSource)
      continue;
    // The whole preset is applied again to a copy with another audio stream. Only the resulting
    // audio track, and strict if still unset, are taken from it.
    CEncodeJob track = unapplied;
    track.audioStream = stream->position;
    if (ApplyToTask(track, preset, videoSource, stream) != 0)
      return -1;
    // A track that this pass switched off is left out without failing the conversion.
    if (track.AudioTracksKept() == 0)
      continue;
    job.moreAudioTracks.push_back(track.MainAudioTrack());
    // An encoder that needs the experimental switch needs it for the whole run.
    if (job.strict == 0)
      job.strict = track.strict;
  }
  return 0;
}

// Matches the muxer name exactly, so a container that is not listed, for example "ipod", gets one
// audio track.
bool CMediaFormat::HoldsSeveralAudioTracks() const
{
  static const char* const kMuxers[] = {"mp4", "mov", "matroska", "webm", "mpegts", "avi", "nut", "mpeg", "vob", "dvd"};
  return std::any_of(std::begin(kMuxers), std::end(kMuxers),
                     [this](const char* muxer) { return muxerName == QLatin1String(muxer); });
}

// The default is a single pass with the job unchanged; formats that need a scratch file override
// it.
std::vector<CEncodeJob> CMediaFormat::Passes(const CEncodeJob& job, const QString& scratchPath) const
{
  (void)scratchPath;
  return {job};
}

// Copies the resolved preset into the job, the video side first and then the audio side. A zero or
// empty value leaves what the job already holds, so the caller's settings survive wherever the
// preset says nothing. Returns -1 as soon as a codec refuses, with the earlier changes still in
// the job.
int CMediaFormat::ApplyToTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                              const CMediaStreamInfo* audioSource)
{
  MediaPresetRecord r;
  ResolvePreset(r, preset, videoSource, audioSource);
  if (!r.name.isEmpty())
    job.outputFormat = r.name;

  // A side is switched off when the source lacks it, the format does not carry it or the preset
  // disables it.
  if (!videoSource || !(r.flags & MEDIA_VIDEO) || (r.videoFlags & kJobStreamDisabled)) {
    job.videoFlags |= kJobStreamDisabled;
  } else {
    if (!r.videoCodec.isEmpty())
      job.videoCodec = r.videoCodec;
    if (r.width > 0 && r.height > 0) {
      QSize size(r.width, r.height);
      // A preset's own size is a box the picture fits in keeping its shape, with square pixels;
      // codecs bound to fixed frame sizes and presets with their own aspect keep the frame as set.
      const CVideoCodec* codec = preset.videoCodec;
      // The test looks at the preset's own size, not the resolved one: when the preset says "same
      // as source", a size chosen by the codec is used as it is.
      if (codec && (codec->flags & CODEC_ANY_SIZE) && preset.record.width > 0 && preset.record.height > 0 &&
          !(r.aspectNum > 0 && r.aspectDen > 0) && videoSource->width > 0 && videoSource->height > 0) {
        QSize source(videoSource->DisplayWidth(), videoSource->height);
        // A quarter turn swaps the sides, so the picture is fitted in the shape it will have after
        // rotation.
        if (job.rotate == 90 || job.rotate == 270 || job.rotate == 1 || job.rotate == 3)
          source.transpose();
        const QSize fitted = FitInsideBox(source, size);
        // A 1440x1080 source in a 1280x720 box becomes 960x720; the divisor is 240 and the aspect
        // 4:3. When the picture fills the box exactly, the job's aspect is left alone.
        if (fitted != size) {
          size = fitted;
          // The stated aspect is the frame's own: the encoder writes square pixels.
          const int divisor = std::gcd(size.width(), size.height());
          job.aspectNum = size.width() / divisor;
          job.aspectDen = size.height() / divisor;
        }
      }
      job.width = size.width();
      job.height = size.height();
    }
    // Does not clash with the aspect set above, because fitting is skipped when the preset states
    // its own.
    if (r.aspectNum > 0 && r.aspectDen > 0) {
      job.aspectNum = r.aspectNum;
      job.aspectDen = r.aspectDen;
    }
    if (r.frameRateNum > 0 && r.frameRateDen > 0) {
      job.rateNum = r.frameRateNum;
      job.rateDen = r.frameRateDen;
    }
    if (r.videoBitRate > 0)
      job.videoBitRate = r.videoBitRate;
    if (r.videoFlags & STREAM_SAME_QUALITY)
      job.videoFlags |= kJobSameQuality;
    if (CVideoCodec* codec = preset.videoCodec) {
      // Runs once size, rate and bit rate are in the job, so the codec can adjust them. The tag,
      // profile and options written afterwards replace whatever it put in those fields.
      if (codec->AdjustTask(job, videoSource) != 0)
        return -1;
      if (!codec->tag.isEmpty())
        job.videoTag = codec->tag;
      if (!codec->pixelFormat.isEmpty())
        job.pixelFormat = codec->pixelFormat;
      if (!r.videoProfile.isEmpty())
        job.videoProfile = r.videoProfile;
      if (!r.videoEncoderPreset.isEmpty())
        job.videoPresetFile = r.videoEncoderPreset;
      if (!codec->extraOptions.isEmpty())
        job.videoExtraArgs = codec->extraOptions;
    }
  }

  if (!audioSource || !(r.flags & MEDIA_AUDIO) || (r.audioFlags & kJobStreamDisabled)) {
    job.audioFlags |= kJobStreamDisabled;
  } else {
    if (!r.audioCodec.isEmpty())
      job.audioCodec = r.audioCodec;
    if (r.channels > 0)
      job.channels = r.channels;
    if (r.sampleRate > 0)
      job.sampleRate = r.sampleRate;
    if (r.audioBitRate > 0)
      job.audioBitRate = r.audioBitRate;
    if (r.audioFlags & STREAM_SAME_QUALITY)
      job.audioFlags |= kJobSameQuality;
    if (CAudioCodec* codec = preset.audioCodec) {
      if (codec->AdjustTask(job, audioSource) != 0)
        return -1;
      if (!codec->tag.isEmpty())
        job.audioTag = codec->tag;
      if (!r.audioProfile.isEmpty())
        job.audioProfile = r.audioProfile;
      if (!r.audioEncoderPreset.isEmpty())
        job.audioPresetFile = r.audioEncoderPreset;
      if (!codec->extraOptions.isEmpty())
        job.audioExtraArgs = codec->extraOptions;
    }
  }

  // These are appended where the codec options are assigned, so applying a preset twice to one job
  // would repeat them. PrepareTask avoids that by starting each track from the untouched copy.
  if (!extraOptions.isEmpty()) {
    if (!job.extraArgs.isEmpty())
      job.extraArgs += QLatin1Char(' ');
    job.extraArgs += extraOptions;
  }
  // Comes last because it has to judge the finished settings of both streams.
  ApplyStreamCopy(job, videoSource, audioSource);
  return 0;
}

// Exact, case-sensitive match on the key. The format keeps ownership of the codec it returns, and
// a format without video gives null whatever the key.
CVideoCodec* CMediaFormat::FindVideoCodec(const QString& codecKey) const
{
  if (!(flags & MEDIA_VIDEO))
    return nullptr;
  for (const auto& codec : videoCodecs) {
    if (codec->key == codecKey)
      return codec.get();
  }
  return nullptr;
}

CAudioCodec* CMediaFormat::FindAudioCodec(const QString& codecKey) const
{
  if (!(flags & MEDIA_AUDIO))
    return nullptr;
  for (const auto& codec : audioCodecs) {
    if (codec->key == codecKey)
      return codec.get();
  }
  return nullptr;
}

// Returns 0 when a codec the format needs is not found, but the record is stored and the other
// codec linked all the same.
int CMediaFormat::InitPreset(CMediaPreset& preset, const MediaPresetRecord& record) const
{
  preset.record = record;
  // Both pointers always follow the record, so that a preset whose video key
  // is unknown does not keep an audio codec that the record no longer names.
  preset.videoCodec = FindVideoCodec(record.videoCodec);
  preset.audioCodec = FindAudioCodec(record.audioCodec);
  if ((flags & MEDIA_VIDEO) && !preset.videoCodec)
    return 0;
  if ((flags & MEDIA_AUDIO) && !preset.audioCodec)
    return 0;
  return 1;
}

int CMediaFormat::SetPresets(std::span<const MediaPresetRecord> records)
{
  // Destroys the present presets first, so the records passed in must not be those of this
  // format's own list.
  ClearPresets();
  presets.reserve(records.size());
  for (const MediaPresetRecord& record : records) {
    auto preset = std::make_unique<CMediaPreset>();
    // The result is not looked at: a record with an unknown codec still takes its place, which
    // keeps indexes in step with the records.
    InitPreset(*preset, record);
    presets.push_back(std::move(preset));
  }
  return 1;
}

// clear keeps the vector's capacity for refilling, and alsoList asks for that memory back too. The
// custom preset is not touched.
void CMediaFormat::ClearPresets(bool alsoList)
{
  presets.clear();
  if (alsoList)
    presets.shrink_to_fit();
}

// Ignores case. "Custom" is tested before the list, so a listed preset of that name is not reached
// by it.
CMediaPreset* CMediaFormat::FindPreset(const QString& presetName) const
{
  if (!presetName.isEmpty()) {
    if (presetName.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0)
      return customPreset.get();
    for (const auto& preset : presets) {
      if (preset->record.name.str().compare(presetName, Qt::CaseInsensitive) == 0)
        return preset.get();
    }
  }
  // An empty or unknown name gets the first preset, not the default one; null comes back only for
  // an empty list.
  return presets.empty() ? nullptr : presets.front().get();
}

// Compares by settings, not by address, so a copy is found too; among equal presets the lowest
// index wins.
int CMediaFormat::IndexOfPreset(const CMediaPreset& preset) const
{
  for (size_t i = 0; i < presets.size(); ++i) {
    if (PresetsEqual(*presets[i], preset))
      return static_cast<int>(i);
  }
  return -1;
}

// Decides whether two presets encode alike as far as the fields below tell; their names do not
// count. Codecs are compared by address, so presets linked to different codec objects differ even
// under the same key.
bool CMediaFormat::PresetsEqual(const CMediaPreset& a, const CMediaPreset& b)
{
  const MediaPresetRecord& x = a.record;
  const MediaPresetRecord& y = b.record;
  // The xor leaves the bits that differ, and the mask drops the top four, which may differ freely.
  if (((x.flags ^ y.flags) & 0x0FFFFFFF) != 0)
    return false;
  if (a.audioCodec != b.audioCodec || a.videoCodec != b.videoCodec)
    return false;
  // Rates are compared as quotients: 30000/1001 and 2997/100 differ by about 0.00003 and count as
  // equal, while 24000/1001 and 24/1 differ by 0.024. If either rate has a zero part, the numbers
  // must match exactly, which also avoids dividing by zero.
  if (x.frameRateNum != 0 && x.frameRateDen != 0 && y.frameRateNum != 0 && y.frameRateDen != 0) {
    const double rx = static_cast<double>(x.frameRateNum) / x.frameRateDen;
    const double ry = static_cast<double>(y.frameRateNum) / y.frameRateDen;
    if (std::fabs(rx - ry) >= 0.001)
      return false;
  } else if (x.frameRateNum != y.frameRateNum || x.frameRateDen != y.frameRateDen) {
    return false;
  }
  return x.videoBitRate == y.videoBitRate && x.width == y.width && x.height == y.height &&
         x.videoFlags == y.videoFlags && x.sampleRate == y.sampleRate && x.audioBitRate == y.audioBitRate &&
         x.channels == y.channels && x.audioFlags == y.audioFlags;
}

// Gives text in the form "name; Video: ...; Audio: ...", leaving out a side that has no
// description.
QString CMediaFormat::GetPresetSummary(const CMediaPreset& preset) const
{
  QString videoText;
  QString audioText;
  preset.DescribePreset(videoText, audioText);
  QString summary = name;
  if (!videoText.isEmpty())
    summary += QStringLiteral("; Video: ") + videoText;
  if (!audioText.isEmpty())
    summary += QStringLiteral("; Audio: ") + audioText;
  return summary;
}

// Looks up the text subtitle codec by exact muxer name. An empty result means the table has none
// for this container.
QString CMediaFormat::TextSubtitleCodec() const
{
  static const char* const kCodecs[][2] = {{"mp4", "mov_text"}, {"mov", "mov_text"}, {"ipod", "mov_text"},
                                           {"3gp", "mov_text"}, {"3g2", "mov_text"}, {"matroska", "srt"},
                                           {"webm", "webvtt"}};
  for (const auto& codec : kCodecs) {
    if (muxerName == QLatin1String(codec[0]))
      return QString::fromLatin1(codec[1]);
  }
  return {};
}
