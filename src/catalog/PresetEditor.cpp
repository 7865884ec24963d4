/*
 * Holds the editable state of one preset within one format and turns it back into a preset. Load
 * comes first: it keeps a pointer to the format, which must therefore outlive the editor's use of
 * it, copies the preset and fills the value lists. Later changes touch only the codec indexes, the
 * switches and the lists, while the loaded copy stays as the base. Build and BuildLenient both go
 * through BuildInto, which lays the current choices over that base.
 */
#include "catalog/PresetEditor.h"

#include "catalog/AudioCodec.h"
#include "catalog/MediaFormat.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"

namespace {

// Matches by address, so a preset must point at the very codec objects the format owns. A codec
// that is not in the list gives the fallback, and a fallback out of range gives 0: with three
// codecs, 2 is kept but 5 becomes 0.
template <typename Codec>
int IndexOf(const std::vector<std::unique_ptr<Codec>>& codecs, const Codec* codec, int fallback)
{
  for (size_t i = 0; i < codecs.size(); ++i) {
    if (codecs[i].get() == codec)
      return static_cast<int>(i);
  }
  if (codecs.empty())
    return -1;
  return fallback >= 0 && fallback < static_cast<int>(codecs.size()) ? fallback : 0;
}

}  // namespace

CPresetEditor::Stream CPresetEditor::StreamOf(PresetValueKind kind)
{
  switch (kind) {
    case PresetValueKind::Resolution:
    case PresetValueKind::FrameRate:
    case PresetValueKind::VideoBitRate:
      return kVideo;
    // Channels, SampleRate and AudioBitRate end here; a new video kind would too unless it gets
    // its own case above.
    default:
      return kAudio;
  }
}

void CPresetEditor::Load(const CMediaFormat& format, const CMediaPreset& preset)
{
  // Set before the rest, because HasStream answers false while m_format is null.
  m_format = &format;
  m_shown = preset;
  const MediaPresetRecord& r = preset.record;
  // IndexOf only compares addresses, so the cast pointer is not dereferenced here.
  m_codec[kVideo] = HasStream(kVideo) ? IndexOf(format.videoCodecs, static_cast<const CVideoCodec*>(preset.videoCodec),
                                                format.defaultVideoCodecIndex)
                                      : -1;
  m_codec[kAudio] = HasStream(kAudio) ? IndexOf(format.audioCodecs, static_cast<const CAudioCodec*>(preset.audioCodec),
                                                format.defaultAudioCodecIndex)
                                      : -1;
  m_on[kVideo] = HasStream(kVideo) && !(r.videoFlags & kJobStreamDisabled);
  m_on[kAudio] = HasStream(kAudio) && !(r.audioFlags & kJobStreamDisabled);
  m_sameQuality[kVideo] = (r.videoFlags & STREAM_SAME_QUALITY) != 0;
  m_sameQuality[kAudio] = (r.audioFlags & STREAM_SAME_QUALITY) != 0;
  // FillLists picks the codec through m_codec, so both indexes must be settled by now.
  FillLists(kVideo);
  FillLists(kAudio);
}

bool CPresetEditor::HasStream(Stream stream) const
{
  if (!m_format)
    return false;
  return (m_format->flags & (stream == kVideo ? MEDIA_VIDEO : MEDIA_AUDIO)) != 0;
}

QStringList CPresetEditor::CodecNames(Stream stream) const
{
  QStringList names;
  if (!HasStream(stream))
    return names;
  if (stream == kVideo) {
    for (const auto& codec : m_format->videoCodecs)
      names << codec->name;
  } else {
    for (const auto& codec : m_format->audioCodecs)
      names << codec->name;
  }
  return names;
}

void CPresetEditor::SetCodec(Stream stream, int index)
{
  // Without the stream CodecNames is empty, so any index is dropped here. Choosing the current
  // codec again also returns early, which keeps the user's list choices and custom text; a refill
  // would put the loaded values back.
  if (index < 0 || index >= CodecNames(stream).size() || index == m_codec[stream])
    return;
  m_codec[stream] = index;
  FillLists(stream);
}

bool CPresetEditor::CheckEnabled(Stream stream) const
{
  // With both streams on and no lock, either box can be switched. Once audio is off, the video box
  // is disabled, while the audio box can still be turned on again.
  const Stream other = stream == kVideo ? kAudio : kVideo;
  const uint32_t flags = stream == kVideo ? m_shown.record.videoFlags : m_shown.record.audioFlags;
  return HasStream(kVideo) && HasStream(kAudio) && m_on[other] && !(flags & STREAM_LOCKED);
}

void CPresetEditor::FillLists(Stream stream)
{
  // The wanted values come from the loaded record, not from the lists' present selection, so a
  // codec change drops what the user picked for that stream.
  const MediaPresetRecord& r = m_shown.record;
  if (stream == kVideo) {
    // Index -1 gives a null codec, for which Fill leaves the list empty.
    const CMediaCodec* codec = m_codec[kVideo] >= 0 ? m_format->videoCodecs[m_codec[kVideo]].get() : nullptr;
    List(PresetValueKind::Resolution).Fill(PresetValueKind::Resolution, codec, {r.width, r.height});
    List(PresetValueKind::FrameRate).Fill(PresetValueKind::FrameRate, codec, {r.frameRateNum, r.frameRateDen});
    List(PresetValueKind::VideoBitRate).Fill(PresetValueKind::VideoBitRate, codec, {r.videoBitRate, 0});
  } else {
    const CMediaCodec* codec = m_codec[kAudio] >= 0 ? m_format->audioCodecs[m_codec[kAudio]].get() : nullptr;
    List(PresetValueKind::Channels).Fill(PresetValueKind::Channels, codec, {r.channels, 0});
    List(PresetValueKind::SampleRate).Fill(PresetValueKind::SampleRate, codec, {r.sampleRate, 0});
    List(PresetValueKind::AudioBitRate).Fill(PresetValueKind::AudioBitRate, codec, {r.audioBitRate, 0});
  }
}

// Overwrites a copy of the shown preset for the streams the format has. A strict failure leaves
// `out` half written, so callers pass a local.
bool CPresetEditor::BuildInto(CMediaPreset& out, bool strict, PresetEditError* error) const
{
  out = m_shown;
  out.useCount = 0;
  MediaPresetRecord& r = out.record;
  // A lock is a property of the preset, not a choice of the dialog: it stays.
  r.flags = 0;
  // Masking drops the old disabled and same-quality bits, so the ones set below come from the
  // current switches alone.
  r.videoFlags &= STREAM_LOCKED;
  r.audioFlags &= STREAM_LOCKED;
  // Strict reading ends at the first bad edit, and the || chains below fix the order: a bad width
  // is reported before a bad video bit rate, and video before audio.
  auto read = [&](PresetValueKind kind, PresetValue& value) {
    const CPresetValueList& list = List(kind);
    if (!strict) {
      value = list.ReadLenient();
      return true;
    }
    int part = 0;
    if (list.Read(value, &part))
      return true;
    if (error)
      *error = {kind, part, QStringLiteral("Please enter an integer.")};
    return false;
  };
  if (HasStream(kVideo)) {
    if (m_on[kVideo]) {
      // Without a codec index the copied preset's codec stays. The key is then taken from
      // whichever codec results, so pointer and key agree.
      if (m_codec[kVideo] >= 0)
        out.videoCodec = m_format->videoCodecs[m_codec[kVideo]].get();
      r.videoCodec = out.videoCodec ? out.videoCodec->key : QString();
      PresetValue size, rate, bitRate;
      if (!read(PresetValueKind::Resolution, size) || !read(PresetValueKind::FrameRate, rate) ||
          !read(PresetValueKind::VideoBitRate, bitRate))
        return false;
      r.width = size.first;
      r.height = size.second;
      r.frameRateNum = rate.first;
      r.frameRateDen = rate.second;
      r.videoBitRate = bitRate.first;
      if (m_sameQuality[kVideo])
        r.videoFlags |= STREAM_SAME_QUALITY;
    } else {
      r.videoFlags |= kJobStreamDisabled;
    }
  }
  if (HasStream(kAudio)) {
    if (m_on[kAudio]) {
      if (m_codec[kAudio] >= 0)
        out.audioCodec = m_format->audioCodecs[m_codec[kAudio]].get();
      r.audioCodec = out.audioCodec ? out.audioCodec->key : QString();
      PresetValue channels, sampleRate, bitRate;
      if (!read(PresetValueKind::Channels, channels) || !read(PresetValueKind::SampleRate, sampleRate) ||
          !read(PresetValueKind::AudioBitRate, bitRate))
        return false;
      r.channels = channels.first;
      r.sampleRate = sampleRate.first;
      r.audioBitRate = bitRate.first;
      if (m_sameQuality[kAudio])
        r.audioFlags |= STREAM_SAME_QUALITY;
    } else {
      r.audioFlags |= kJobStreamDisabled;
    }
  }
  return true;
}

bool CPresetEditor::Build(CMediaPreset& out, PresetEditError* error) const
{
  CMediaPreset built;
  // Building into a local keeps `out` untouched on failure.
  if (!m_format || !BuildInto(built, true, error))
    return false;
  out = built;
  return true;
}

CMediaPreset CPresetEditor::BuildLenient() const
{
  CMediaPreset built;
  // The result can be ignored, since lenient reading has no failing path. Without a format the
  // caller gets a default-constructed preset.
  if (m_format)
    BuildInto(built, false, nullptr);
  return built;
}

QString CPresetEditor::CheckPresetName(const CMediaFormat& format, const CMediaPreset* self, const QString& name)
{
  const QString wanted = name.trimmed();
  if (wanted.isEmpty())
    return QStringLiteral("Please enter a name for the preset.");
  if (wanted.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("The name \"Custom\" is kept for the format's own settings. Please choose another name.");
  // Compared after the RecordText conversion, so any change it makes to the text already counts
  // when looking for duplicates.
  const QString stored = RecordText(wanted).str();
  for (const auto& preset : format.presets) {
    // Skipping `self` lets a preset keep its own name; a null `self` checks against every preset
    // of the format.
    if (preset.get() != self && preset->record.name.str().compare(stored, Qt::CaseInsensitive) == 0)
      return QStringLiteral("%1 already has a preset named \"%2\". Please choose another name.")
          .arg(format.name, preset->record.name.str());
  }
  return {};
}
