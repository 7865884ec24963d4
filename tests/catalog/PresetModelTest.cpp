/*
 * Checks the preset model in memory, on the built-in catalogue and without a settings file.
 * Settings start as a plain MediaPresetRecord, and InitPreset turns them into a CMediaPreset by
 * looking up both codec keys in the format. The tests then cover how presets are compared and
 * found, how formats and codecs are looked up, how the media type follows from the flags, and the
 * texts shown for a preset.
 */
#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace catalogtest;

namespace {

// The result of InitPreset is dropped, so a record with an unknown codec also gives a preset, with
// a null pointer for that codec.
CMediaPreset MakePreset(const CMediaFormat& format, const MediaPresetRecord& record)
{
  CMediaPreset preset;
  format.InitPreset(preset, record);
  return preset;
}

// A complete record whose two codecs VF_mp4 knows. The comparison cases change it one setting at a
// time, so its values must differ from the ones they set.
MediaPresetRecord Mp4Record()
{
  MediaPresetRecord r;
  r.name = QStringLiteral("A");
  r.videoCodec = QStringLiteral("VC_libx264");
  r.width = 1280;
  r.height = 720;
  r.frameRateNum = 30000;
  r.frameRateDen = 1001;
  r.videoBitRate = 2000000;
  r.audioCodec = QStringLiteral("AC_aac");
  r.channels = 2;
  r.sampleRate = 44100;
  r.audioBitRate = 128000;
  return r;
}

}  // namespace

TEST(PresetModel, PresetsEqualComparesSettingsOnly)
{
  auto catalog = BuiltInCatalog();
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  const CMediaPreset base = MakePreset(mp4, Mp4Record());

  // Name, aspect, profile, encoder preset and high flag bits do not count as settings; the custom
  // flag does. Frame rates are compared by value with some tolerance, not by numerator and
  // denominator: 30000/1001 is about 29.97003 and equals 29970/1000, which is 29.97, but 30/1 is
  // 0.03 away and differs.
  struct Case {
    const char* what;
    void (*change)(MediaPresetRecord&);
    bool equal;
  } cases[] = {
      {"name", [](MediaPresetRecord& r) { r.name = QStringLiteral("B"); }, true},
      {"aspect", [](MediaPresetRecord& r) { r.aspectNum = 16, r.aspectDen = 9; }, true},
      {"profile", [](MediaPresetRecord& r) { r.videoProfile = QStringLiteral("main"); }, true},
      {"encoder preset", [](MediaPresetRecord& r) { r.videoEncoderPreset = QStringLiteral("x"); }, true},
      {"high flag bits", [](MediaPresetRecord& r) { r.flags = 0x10000000; }, true},
      {"custom flag", [](MediaPresetRecord& r) { r.flags = PRESET_CUSTOM; }, false},
      {"29970/1000", [](MediaPresetRecord& r) { r.frameRateNum = 29970, r.frameRateDen = 1000; }, true},
      {"30/1", [](MediaPresetRecord& r) { r.frameRateNum = 30, r.frameRateDen = 1; }, false},
      {"0/0", [](MediaPresetRecord& r) { r.frameRateNum = 0, r.frameRateDen = 0; }, false},
      {"video codec", [](MediaPresetRecord& r) { r.videoCodec = QStringLiteral("VC_mpeg4"); }, false},
      {"audio codec", [](MediaPresetRecord& r) { r.audioCodec = QStringLiteral("AC_ac3"); }, false},
      {"width", [](MediaPresetRecord& r) { r.width = 1920; }, false},
      {"video bit rate", [](MediaPresetRecord& r) { r.videoBitRate = 0; }, false},
      {"video flags", [](MediaPresetRecord& r) { r.videoFlags = STREAM_SAME_QUALITY; }, false},
      {"channels", [](MediaPresetRecord& r) { r.channels = 1; }, false},
      {"sample rate", [](MediaPresetRecord& r) { r.sampleRate = 48000; }, false},
      {"audio bit rate", [](MediaPresetRecord& r) { r.audioBitRate = 192000; }, false},
      {"audio flags", [](MediaPresetRecord& r) { r.audioFlags = kJobStreamDisabled; }, false},
  };
  for (const Case& c : cases) {
    // Starts from a fresh record each time, so the cases do not add up.
    MediaPresetRecord r = Mp4Record();
    c.change(r);
    const CMediaPreset other = MakePreset(mp4, r);
    EXPECT_EQ(CMediaFormat::PresetsEqual(base, other), c.equal) << c.what;
    // The comparison must give the same answer in both directions.
    EXPECT_EQ(CMediaFormat::PresetsEqual(other, base), c.equal) << c.what;
  }

  // 0/0 equals only 0/0.
  MediaPresetRecord sourceRate = Mp4Record();
  // Zero over zero needs a case of its own: as a floating-point quotient it is not a number, which
  // does not even equal itself.
  sourceRate.frameRateNum = sourceRate.frameRateDen = 0;
  EXPECT_TRUE(CMediaFormat::PresetsEqual(MakePreset(mp4, sourceRate), MakePreset(mp4, sourceRate)));
}

// Name and profile play no part in the match, so the changed copy is still found at index 4. A bit
// rate that no preset has gives -1.
TEST(PresetModel, IndexOfPresetFindsTheFirstEqualPreset)
{
  auto catalog = BuiltInCatalog();
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CMediaPreset copy = Preset(mp4, "H.264 - HD 720p");
  copy.record.name = QStringLiteral("renamed");
  copy.record.videoProfile = QString();
  EXPECT_EQ(mp4.IndexOfPreset(copy), 4);
  copy.record.videoBitRate = 1234;
  EXPECT_EQ(mp4.IndexOfPreset(copy), -1);
}

// Names match without regard to case, and Custom leads to the custom preset, which is not in the
// list. An unknown or empty name falls back to the first preset, so a result does not prove that
// the name exists.
TEST(PresetModel, FindPreset)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("cUsToM")), mp4.customPreset.get());
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("h.264 - hd 720P")), &Preset(mp4, "H.264 - HD 720p"));
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("no such preset")), mp4.presets.front().get());
  EXPECT_EQ(mp4.FindPreset(QString()), mp4.presets.front().get());
  // Empties the list but keeps the custom preset. With no first preset to fall back on, FindPreset
  // answers null, which callers have to expect.
  mp4.ClearPresets(true);
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("H.264")), nullptr);
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("Custom")), mp4.customPreset.get());
}

// Format keys are matched without regard to case, codec keys exactly: vf_MP4 finds its format,
// vc_libx264 finds nothing.
TEST(PresetModel, LookupsOfFormatsAndCodecs)
{
  auto catalog = BuiltInCatalog();
  CMediaFormat* mp4 = catalog->FindFormat(QStringLiteral("vf_MP4"));
  ASSERT_NE(mp4, nullptr);
  EXPECT_EQ(mp4->key, QStringLiteral("VF_mp4"));
  EXPECT_EQ(catalog->FindFormat(QStringLiteral("VF_nothing")), nullptr);
  EXPECT_NE(mp4->FindVideoCodec(QStringLiteral("VC_libx264")), nullptr);
  EXPECT_EQ(mp4->FindVideoCodec(QStringLiteral("vc_libx264")), nullptr);
  EXPECT_EQ(mp4->FindAudioCodec(QStringLiteral("AC_AAC")), nullptr);
  // A format without audio finds no audio codec, even by a valid key.
  EXPECT_EQ(Format(*catalog, "VF_gif").FindAudioCodec(QStringLiteral("AC_aac")), nullptr);
  EXPECT_EQ(Format(*catalog, "AF_mp3").FindVideoCodec(QStringLiteral("VC_libx264")), nullptr);
}

TEST(PresetModel, InitPresetResolvesBothCodecs)
{
  auto catalog = BuiltInCatalog();
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CMediaPreset preset = MakePreset(mp4, Mp4Record());
  ASSERT_NE(preset.videoCodec, nullptr);
  ASSERT_NE(preset.audioCodec, nullptr);

  MediaPresetRecord unknownVideo = Mp4Record();
  unknownVideo.videoCodec = QStringLiteral("VC_nothing");
  unknownVideo.audioCodec = QStringLiteral("AC_ac3");
  // The answer is 0 as soon as one codec is unknown, but the preset is filled in all the same. It
  // is reused on purpose here: it held AC_aac before, so a stale pointer would show.
  EXPECT_EQ(mp4.InitPreset(preset, unknownVideo), 0);
  EXPECT_EQ(preset.videoCodec, nullptr);
  // The audio pointer follows the record, not the preset's previous codec.
  ASSERT_NE(preset.audioCodec, nullptr);
  EXPECT_EQ(preset.audioCodec->key, QStringLiteral("AC_ac3"));

  MediaPresetRecord unknownAudio = Mp4Record();
  unknownAudio.audioCodec = QStringLiteral("AC_nothing");
  EXPECT_EQ(mp4.InitPreset(preset, unknownAudio), 0);
  // A good record after a failed one gives 1 again; nothing of the failure sticks to the preset.
  EXPECT_EQ(mp4.InitPreset(preset, Mp4Record()), 1);
}

// 1 stands for video, 2 for audio, 0 for the third category, which is neither, and -1 for an item
// without flags. Video wins when both bits are set.
TEST(PresetModel, MediaType)
{
  auto catalog = BuiltInCatalog();
  EXPECT_EQ(catalog->categories[0]->GetMediaType(), 1);
  EXPECT_EQ(catalog->categories[1]->GetMediaType(), 2);
  EXPECT_EQ(catalog->categories[2]->GetMediaType(), 0);
  EXPECT_EQ(Format(*catalog, "VF_Apple").GetMediaType(), 1);
  EXPECT_EQ(Format(*catalog, "AF_wav").GetMediaType(), 2);

  CMediaItem item;
  EXPECT_EQ(item.GetMediaType(), -1);
  item.flags = MEDIA_AUDIO;
  EXPECT_EQ(item.GetMediaType(), 2);
  item.flags = MEDIA_AUDIO | MEDIA_VIDEO;
  EXPECT_EQ(item.GetMediaType(), 1);
}

TEST(PresetModel, LabelsAndSummaries)
{
  auto catalog = BuiltInCatalog();
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  const CMediaFormat& mp3 = Format(*catalog, "AF_mp3");
  const CMediaFormat& dvd = Format(*catalog, "VF_DVD");
  const CMediaFormat& hls = Format(*catalog, "VF_hls");

  // The addition in the label depends on the preset: the frame size for video, the bit rate for
  // audio, and nothing when these are left automatic. The second argument selects a tab in place
  // of the brackets, which splits the text into two columns.
  EXPECT_EQ(GetPresetLabel(Preset(mp4, "H.264"), false), QStringLiteral("H.264"));
  EXPECT_EQ(GetPresetLabel(Preset(mp4, "H.264 - HD 720p"), false), QStringLiteral("H.264 - HD 720p (1280 x 720)"));
  EXPECT_EQ(GetPresetLabel(Preset(mp4, "H.264 - HD 720p"), true), QStringLiteral("H.264 - HD 720p\t1280 x 720"));
  EXPECT_EQ(GetPresetLabel(Preset(mp3, "Low Quality"), false), QStringLiteral("Low Quality (128 kbps)"));
  EXPECT_EQ(GetPresetLabel(Preset(mp3, "Auto"), false), QStringLiteral("Auto"));
  EXPECT_EQ(GetPresetLabel(Preset(hls, "Audio Only"), false), QStringLiteral("Audio Only"));
  EXPECT_EQ(GetPresetLabel(CMediaPreset(), false), QString());

  // A setting of 0 is shown as Auto. Bit rates are given in kbps, and an audio format has no video
  // part in its summary.
  EXPECT_EQ(mp4.GetPresetSummary(Preset(mp4, "H.264")),
            QStringLiteral("MP4; Video: H.264, Resolution=Auto, Frame Rate=Auto, Bit Rate=Auto; "
                           "Audio: AAC, Channel=Auto, Sample Rate=Auto, Bit Rate=Auto"));
  EXPECT_EQ(dvd.GetPresetSummary(Preset(dvd, "NTSC - Medium Quality")),
            QStringLiteral("DVD; Video: MPEG2, Resolution=720x480, Frame Rate=29.97 fps, Bit Rate=5500 kbps; "
                           "Audio: AC3, Channel=Stereo, Sample Rate=48000, Bit Rate=192 kbps"));
  EXPECT_EQ(mp3.GetPresetSummary(Preset(mp3, "High Quality")),
            QStringLiteral("MP3; Audio: MP3, Channel=Auto, Sample Rate=Auto, Bit Rate=256 kbps"));
  // A preset that was never initialised has no codecs to describe, so just the format name
  // remains.
  EXPECT_EQ(mp4.GetPresetSummary(CMediaPreset()), QStringLiteral("MP4"));
}

TEST(PresetModel, RecordTextIsCutAt63Characters)
{
  MediaPresetRecord r;
  // Longer text is cut without an error, so two long names that share their first 63 characters
  // become the same name.
  r.name = QString(100, QLatin1Char('n'));
  EXPECT_EQ(r.name.str().size(), 63);
}
