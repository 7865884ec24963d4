/*
 * Checks the logic behind the format dialogs without opening a window. It works from the inside
 * out: first the value lists, then the editor that groups them, then the settings logic that
 * matches edits to presets, and last the manager that edits preset lists and saves them. Most
 * tests load their own built-in catalogue and change it through references, so no test sees the
 * edits of another. The file tests at the end load from a temporary directory instead and compare
 * what a second catalogue reads back.
 */
#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/FormatSettingsLogic.h"
#include "catalog/FormatsManagerLogic.h"
#include "catalog/MediaFormatsFile.h"
#include "catalog/PresetEditor.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace catalogtest;

namespace {

// The first codec with that key in any format of the catalogue.
const CMediaCodec& Codec(const CMediaFormatCatalog& catalog, const QString& key)
{
  // Formats are searched in catalogue order, and within a format the video codecs come before the
  // audio codecs.
  for (const auto& category : catalog.categories) {
    for (const auto& format : category->formats) {
      for (const auto& codec : format->videoCodecs) {
        if (codec->key == key)
          return *codec;
      }
      for (const auto& codec : format->audioCodecs) {
        if (codec->key == key)
          return *codec;
      }
    }
  }
  throw std::runtime_error("no codec " + key.toStdString());
}

// The whole catalogue as bytes. Comparing two of these shows a change in anything that gets
// written, without naming the fields.
QByteArray Document(const CMediaFormatCatalog& catalog)
{
  QByteArray bytes;
  EXPECT_TRUE(WriteMediaFormatsDocument(catalog, bytes));
  return bytes;
}

}  // namespace

TEST(PresetValueList, FillsFromTheCodec)
{
  const auto catalog = BuiltInCatalog();
  const struct {
    const char* codec;
    PresetValueKind kind;
    // Two numbers for every kind: width and height, or numerator and denominator. The bit rate,
    // channel and sample rate rows leave the second at 0.
    PresetValue current;
    const char* selected;  // text of the selected item
    // Whether the list offers a Custom item at all, not whether that item is selected.
    bool hasCustom;
    const char* customText;  // the edit, when Custom is selected
  } cases[] = {
      {"VC_libx264", PresetValueKind::Resolution, {1280, 720}, "1280 x 720", true, ""},
      {"VC_libx264", PresetValueKind::Resolution, {0, 0}, "Auto", true, ""},
      {"VC_libx264", PresetValueKind::Resolution, {1000, 500}, "Custom", true, "1000"},
      // No free sizes: an unlisted size shows the codec's default.
      {"VC_mpeg2video.DVD", PresetValueKind::Resolution, {1280, 720}, "720 x 480", false, ""},
      {"VC_libx264", PresetValueKind::VideoBitRate, {3333000, 0}, "Custom", true, "3333000"},
      {"VC_libx264", PresetValueKind::VideoBitRate, {128000, 0}, "128", true, ""},
      {"VC_libx264", PresetValueKind::FrameRate, {30000, 1001}, "29.97", true, ""},
      // A typed 29.97 is the listed 30000/1001 for the list as for the matching.
      {"VC_libx264", PresetValueKind::FrameRate, {29970, 1000}, "29.97", true, ""},
      {"VC_libx264", PresetValueKind::FrameRate, {0, 0}, "Auto", true, ""},
      {"VC_libx264", PresetValueKind::FrameRate, {7, 1}, "Custom", true, "7"},
      {"AC_aac", PresetValueKind::Channels, {2, 0}, "Stereo", false, ""},
      // Channels never take free values; 4 is not listed and the default is Auto.
      {"AC_aac", PresetValueKind::Channels, {4, 0}, "Auto", false, ""},
      {"AC_libgsm_ms", PresetValueKind::AudioBitRate, {8000, 0}, "13", false, ""},
      {"AC_libvo_amrwbenc", PresetValueKind::SampleRate, {44100, 0}, "16000", false, ""},
      {"AC_aac", PresetValueKind::SampleRate, {44100, 0}, "44100", true, ""},
      {"AC_aac", PresetValueKind::SampleRate, {12345, 0}, "Custom", true, "12345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + c.selected);
    CPresetValueList list;
    list.Fill(c.kind, &Codec(*catalog, QString::fromUtf8(c.codec)), c.current);
    // The selection is compared by its text, so the cases don't depend on the order of the items.
    EXPECT_EQ(list.Text(list.Selected()), QString::fromUtf8(c.selected));
    EXPECT_EQ(list.CustomIndex() >= 0, c.hasCustom);
    if (c.hasCustom) {
      EXPECT_EQ(list.Text(list.CustomIndex()), QStringLiteral("Custom"));
    }
    // Only a Custom selection has an edit to compare. Reading it back has to give the starting
    // value, so opening and reading a list changes nothing: 3333000 becomes the text "3333000" and
    // then 3333000 again.
    if (list.IsCustom()) {
      EXPECT_EQ(list.CustomText(), QString::fromUtf8(c.customText));
      PresetValue read;
      ASSERT_TRUE(list.Read(read));
      EXPECT_EQ(read, c.current);
    }
  }
}

TEST(PresetValueList, DvdResolutionsOfferNoCustom)
{
  const auto catalog = BuiltInCatalog();
  CPresetValueList list;
  list.Fill(PresetValueKind::Resolution, &Codec(*catalog, QStringLiteral("VC_mpeg2video.DVD")), {720, 576});
  // Three items and no more, so this codec gets neither Auto nor Custom in its list.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Text(0), QStringLiteral("480 x 320"));
  EXPECT_EQ(list.Text(1), QStringLiteral("720 x 480"));
  EXPECT_EQ(list.Text(2), QStringLiteral("720 x 576"));
  EXPECT_EQ(list.Selected(), 2);
}

TEST(PresetValueList, ChoosingCustomAndListItems)
{
  const auto catalog = BuiltInCatalog();
  const CMediaCodec& mjpeg = Codec(*catalog, QStringLiteral("VC_mjpeg"));  // default 320x240, 25 fps

  CPresetValueList size;
  size.Fill(PresetValueKind::Resolution, &mjpeg, {0, 0});
  // Select is called with an index, as a click in the list would do, and it is this call that
  // fills the edits.
  size.Select(size.CustomIndex());  // from Auto: the height reads 0, so the codec's default comes in
  EXPECT_EQ(size.CustomText(0), QStringLiteral("320"));
  EXPECT_EQ(size.CustomText(1), QStringLiteral("240"));
  // Item 8 only has to be an ordinary listed size. Its numbers are read from the list below, so
  // the test doesn't repeat them.
  size.Select(8);
  const PresetValue listed = size.Value(size.Selected());
  EXPECT_EQ(size.CustomText(0), QString::number(listed.first));  // a list item writes itself into the edits
  size.Select(size.CustomIndex());                               // keeps what the edits hold
  EXPECT_EQ(size.CustomText(0), QString::number(listed.first));
  EXPECT_EQ(size.CustomText(1), QString::number(listed.second));

  CPresetValueList rate;
  // With Auto selected the rate edit is empty. It gets the codec's 25 only once Custom is chosen.
  rate.Fill(PresetValueKind::FrameRate, &mjpeg, {0, 0});
  EXPECT_EQ(rate.CustomText(), QString());
  rate.Select(rate.CustomIndex());
  EXPECT_EQ(rate.CustomText(), QStringLiteral("25"));

  CPresetValueList bitRate;
  bitRate.Fill(PresetValueKind::VideoBitRate, &mjpeg, {0, 0});
  bitRate.Select(bitRate.CustomIndex());
  // Custom text must be a whole number that is not negative and fits an int. 2147483647 is the
  // largest accepted; 4294967296 is 2 to the power of 32 and would turn into 0 if it were cut to
  // 32 bits. Spaces around the number are ignored, and 0 is a valid entry.
  const struct {
    const char* text;
    bool ok;
    int value;
  } edits[] = {{"", false, 0},
               {"12a", false, 0},
               {"4294967296", false, 0},
               {"-5", false, 0},
               {"2147483647", true, 2147483647},
               {" 128000 ", true, 128000},
               {"0", true, 0}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.text);
    bitRate.SetCustomText(QString::fromUtf8(e.text));
    PresetValue value;
    // Starts at -1, which is no edit's index, so the 0 expected after a failure must have been
    // written by Read.
    int bad = -1;
    EXPECT_EQ(bitRate.Read(value, &bad), e.ok);
    if (e.ok) {
      EXPECT_EQ(value.first, e.value);
    } else {
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST(PresetValueList, FrameRateText)
{
  // A text with a point becomes thousandths over 1000, and digits after the third are dropped:
  // "1.23456" gives 1234/1000. A text without a point keeps the denominator 1. Whatever can't be
  // used gives 0/0. The upper limit is the numerator's int: 2147483.647 gives exactly 2147483647,
  // while 2147484.0 would need 2147484000. At the lower end 0.01 is taken and 0.005 is not.
  const struct {
    const char* text;
    MediaRatio rate;
  } cases[] = {
      {"23.976", {23976, 1000}},
      {"29.97", {29970, 1000}},
      {"0.005", {0, 0}},
      {"0.01", {10, 1000}},
      {"30", {30, 1}},
      {" 25 ", {25, 1}},
      {"", {0, 0}},
      {"abc", {0, 0}},
      {"0", {0, 0}},
      {"-5", {0, 0}},
      {".5", {500, 1000}},
      {"25.", {25000, 1000}},
      {".", {0, 0}},
      {"1.23456", {1234, 1000}},
      {"29.97fps", {0, 0}},
      {"99999999999", {0, 0}},
      {"2147483.647", {2147483647, 1000}},
      {"2147484.0", {0, 0}},
      {"1.2.3", {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFrameRateText(QString::fromUtf8(c.text)), c.rate);
  }
  // 30000/1001 is 29.97003, which the edit shows as 29.97. Typing that back gives 29970/1000, a
  // different fraction for the same listed rate.
  EXPECT_EQ(FrameRateEditText({30000, 1001}), QStringLiteral("29.97"));
  EXPECT_EQ(FrameRateEditText({0, 0}), QString());
}

TEST(FormatSettingsLogic, EditsMatchAPresetOrCustom)
{
  const auto catalog = BuiltInCatalog();
  CFormatSettingsLogic logic(*catalog);
  // The format key is given in the wrong case on purpose. The lookup has to find VF_mp4 all the
  // same.
  logic.Init(QStringLiteral("vf_MP4"), QStringLiteral("H.264 - HD 720p"));
  ASSERT_EQ(logic.Format()->key, QStringLiteral("VF_mp4"));
  ASSERT_EQ(logic.PresetName(), QStringLiteral("H.264 - HD 720p"));
  CPresetEditor& editor = logic.Editor();

  // A reference to the editor's own list, so selecting an item here is an edit that Rematch sees.
  CPresetValueList& size = editor.List(PresetValueKind::Resolution);
  // The item is looked up by its text because its position depends on the codec's list.
  for (int i = 0; i < size.Count(); ++i) {
    if (size.Text(i) == QStringLiteral("640 x 480"))
      size.Select(i);
  }
  // Compares the editor's present values with the format's presets and moves the preset selection
  // to match. The test calls it after each edit, before it reads the preset name.
  logic.Rematch();
  // Only the size was changed, from 1280 x 720 to 640 x 480, and that alone leads from one preset
  // to the other.
  EXPECT_EQ(logic.PresetName(), QStringLiteral("H.264 - 480p"));

  // Every built-in preset keeps the source's quality, so without it nothing matches.
  editor.SetSameQuality(CPresetEditor::kVideo, false);
  logic.Rematch();
  EXPECT_EQ(logic.PresetName(), QStringLiteral("Custom"));
  // Custom is an item of the preset list with a position of its own, not a missing selection.
  EXPECT_EQ(logic.PresetPosition(), logic.CustomItemIndex());
  editor.SetSameQuality(CPresetEditor::kVideo, true);
  logic.Rematch();
  // Passing through Custom has not lost the edited size, so putting the flag back finds the 480p
  // preset again.
  EXPECT_EQ(logic.PresetName(), QStringLiteral("H.264 - 480p"));

  // Switching audio off is a setting no preset has.
  editor.SetOn(CPresetEditor::kAudio, false);
  logic.Rematch();
  EXPECT_EQ(logic.PresetName(), QStringLiteral("Custom"));
  EXPECT_FALSE(editor.CheckEnabled(CPresetEditor::kVideo));  // the last stream stays on
  EXPECT_TRUE(editor.CheckEnabled(CPresetEditor::kAudio));
}

TEST(FormatSettingsLogic, SingleStreamFormatKeepsItsStream)
{
  const auto catalog = BuiltInCatalog();
  CFormatSettingsLogic logic(*catalog);
  // An empty preset name is allowed and means that there is no name to look for.
  logic.Init(QStringLiteral("AF_mp3"), QString());
  const CPresetEditor& editor = logic.Editor();
  // Without video codecs the video half is off and can't be switched on, and its lists stay empty
  // rather than being left unfilled from an earlier format.
  EXPECT_FALSE(editor.IsOn(CPresetEditor::kVideo));
  EXPECT_FALSE(editor.CheckEnabled(CPresetEditor::kVideo));
  EXPECT_FALSE(editor.GroupEnabled(CPresetEditor::kVideo));
  EXPECT_TRUE(editor.CodecNames(CPresetEditor::kVideo).isEmpty());
  EXPECT_EQ(editor.List(PresetValueKind::Resolution).Count(), 0);
  EXPECT_TRUE(editor.IsOn(CPresetEditor::kAudio));
  // The box is locked because audio is the only stream, yet the controls below it still work.
  EXPECT_FALSE(editor.CheckEnabled(CPresetEditor::kAudio));
  EXPECT_TRUE(editor.ControlsEnabled(CPresetEditor::kAudio));
}

TEST(FormatSettingsLogic, InitialAndChangedSelection)
{
  const auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  CMediaFormat& avi = Format(*catalog, "VF_avi");
  // Set before the logic and the list below are built, so that both leave the format out.
  avi.flags |= MEDIA_HIDDEN;
  CFormatSettingsLogic logic(*catalog);

  // Row 0 is the heading of the first category, so the first format is at row 1.
  const QString first = BuildFormatList(*catalog).at(1).item->key;
  const struct {
    const char* format;
    const char* preset;
    const char* expectFormat;  // null: the first format of the list
    const char* expectPreset;  // the name of the selected item
  } cases[] = {
      {"VF_mp4", "custom", "VF_mp4", "Custom"},
      {"VF_mp4", "no such preset", "VF_mp4", nullptr},
      {"VF_mp4", "", "VF_mp4", nullptr},
      {"VF_mp4", "h.264 - 480P", "VF_mp4", "H.264 - 480p"},
      // A hidden or unknown format gives the first format of the list.
      {"VF_avi", "", nullptr, nullptr},
      {"VF_nothing", "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + "/" + c.preset);
    // One logic object serves all the cases, so each Init must also replace the selection the case
    // before it left.
    logic.Init(QString::fromUtf8(c.format), QString::fromUtf8(c.preset));
    ASSERT_NE(logic.Format(), nullptr);
    EXPECT_EQ(logic.Format()->key, c.expectFormat ? QString::fromUtf8(c.expectFormat) : first);
    // The position counts headings too, so it must point at a format's row and not at the heading
    // above it.
    EXPECT_FALSE(logic.FormatItems()[logic.FormatPosition()].isCategory);
    // Without a name to find, the first preset.
    EXPECT_EQ(logic.PresetName(),
              c.expectPreset ? QString::fromUtf8(c.expectPreset) : logic.Format()->presets[0]->record.name.str());
  }

  // The list has headings (several categories) and no hidden format.
  const auto& items = logic.FormatItems();
  // Checked before the loops because a list with a single category might be expected to have no
  // heading.
  ASSERT_TRUE(items.front().isCategory);
  for (const auto& item : items)
    EXPECT_NE(item.item, &avi);

  // Choosing a heading gives the format after it, with its last or default preset.
  int audioHeading = -1;
  // The heading is found by key, since its row depends on how many formats come before it.
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (items[i].isCategory && items[i].item->key == QStringLiteral("MFC_Audio"))
      audioHeading = i;
  }
  // Still -1 if the heading was not found. Row 0 is ruled out as well, because another category
  // comes first.
  ASSERT_GT(audioHeading, 0);
  // A row's item may be a category or a format. The cast is right only because the row after this
  // heading holds a format.
  CMediaFormat* firstAudio = static_cast<CMediaFormat*>(items[audioHeading + 1].item);
  // -1 stands for no last preset, so the default index 2 decides.
  firstAudio->lastPresetIndex = -1;
  firstAudio->defaultPresetIndex = 2;
  logic.SelectFormat(audioHeading);
  EXPECT_EQ(logic.Format(), firstAudio);
  EXPECT_EQ(logic.PresetPosition(), 2);
  // With a last preset set, that one is selected: index 3. Selecting the row that is already
  // current is enough to apply it.
  mp4.lastPresetIndex = 3;
  logic.Init(QStringLiteral("VF_mp4"), QString());
  logic.SelectFormat(logic.FormatPosition());
  EXPECT_EQ(logic.PresetPosition(), 3);
}

TEST(FormatSettingsLogic, CommitStoresTheCustomPresetAndCancelChangesNothing)
{
  const auto catalog = BuiltInCatalog();
  // Cleared so that the checks below see only changes made by this test.
  catalog->modified = 0;
  const QByteArray before = Document(*catalog);
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  {
    // Edited and abandoned: the catalogue is as it was.
    CFormatSettingsLogic logic(*catalog);
    logic.Init(QStringLiteral("VF_mp4"), QStringLiteral("H.264 - HD 720p"));
    logic.Editor().SetSameQuality(CPresetEditor::kVideo, false);
    // Moving to another row with an edit pending must not store the edit either.
    logic.SelectFormat(logic.FormatPosition() + 1);
    logic.Rematch();
  }
  EXPECT_EQ(Document(*catalog), before);
  EXPECT_EQ(catalog->modified, 0);

  CFormatSettingsLogic logic(*catalog);
  logic.Init(QStringLiteral("VF_mp4"), QStringLiteral("H.264 - HD 720p"));
  CPresetValueList& rate = logic.Editor().List(PresetValueKind::FrameRate);
  // Custom has to be selected before its text is set, because selecting it may fill the edit with
  // the codec's default.
  rate.Select(rate.CustomIndex());
  rate.SetCustomText(QStringLiteral("23.976"));
  CPresetValueList& bitRate = logic.Editor().List(PresetValueKind::VideoBitRate);
  bitRate.Select(bitRate.CustomIndex());
  // An empty bit rate makes the commit fail, although the frame rate typed above is valid.
  bitRate.SetCustomText(QString());
  PresetEditError error;
  EXPECT_FALSE(logic.Commit(&error));
  EXPECT_EQ(error.message, QStringLiteral("Please enter an integer."));
  // The error names the list at fault as well as the message, so a caller can lead the user to the
  // right edit.
  EXPECT_EQ(error.list, PresetValueKind::VideoBitRate);
  // Nothing is stored in part: the valid frame rate must not have reached the catalogue when the
  // bit rate was refused.
  EXPECT_EQ(Document(*catalog), before);

  bitRate.SetCustomText(QStringLiteral("3333000"));
  // Moves the selection to Custom, since no preset has a bit rate of 3333000. The commit then
  // stores the values in the format's custom preset.
  logic.Rematch();
  ASSERT_TRUE(logic.Commit(&error));
  EXPECT_EQ(catalog->modified, 1);
  EXPECT_EQ(logic.PresetName(), QStringLiteral("Custom"));
  const MediaPresetRecord& custom = mp4.customPreset->record;
  EXPECT_EQ(custom.name.str(), QStringLiteral("Custom"));
  EXPECT_TRUE(custom.flags & PRESET_CUSTOM);
  // Stored as typed, in thousandths: 23.976 is 23976/1000 and not the broadcast fraction
  // 24000/1001.
  EXPECT_EQ(custom.frameRateNum, 23976);
  EXPECT_EQ(custom.frameRateDen, 1000);
  EXPECT_EQ(custom.videoBitRate, 3333000);
  // Never edited, so this is the width of the 720p preset the dialog was opened with.
  EXPECT_EQ(custom.width, 1280);
  // The preset points at the format's own codec object, so the pointers can be compared directly.
  EXPECT_EQ(mp4.customPreset->videoCodec, mp4.FindVideoCodec(QStringLiteral("VC_libx264")));
  EXPECT_EQ(mp4.FindPreset(QStringLiteral("CUSTOM")), mp4.customPreset.get());
  // The custom preset is remembered by its position in the dialog's list, like an ordinary preset.
  EXPECT_EQ(mp4.lastPresetIndex, logic.CustomItemIndex());

  // Opening it again shows the stored values in Custom edits.
  CFormatSettingsLogic again(*catalog);
  again.Init(QStringLiteral("VF_mp4"), QStringLiteral("Custom"));
  EXPECT_TRUE(again.Editor().List(PresetValueKind::VideoBitRate).IsCustom());
  EXPECT_EQ(again.Editor().List(PresetValueKind::VideoBitRate).CustomText(), QStringLiteral("3333000"));
  EXPECT_EQ(again.Editor().List(PresetValueKind::FrameRate).CustomText(), QStringLiteral("23.976"));
}

TEST(PresetEditor, BuildsFromTheGroups)
{
  const auto catalog = BuiltInCatalog();
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  // A copy, so the changes to its record below leave the catalogue's preset as it is.
  CMediaPreset preset = Preset(mp4, "H.264 - HD 720p");
  preset.record.audioFlags = STREAM_SAME_QUALITY;
  // The editor has no control for the aspect ratio. It is set here to show that Build carries it
  // through.
  preset.record.aspectNum = 16;
  preset.record.aspectDen = 9;
  CPresetEditor editor;
  editor.Load(mp4, preset);
  EXPECT_TRUE(editor.SameQuality(CPresetEditor::kAudio));

  // A codec change refills its lists from the preset's values.
  const QStringList codecs = editor.CodecNames(CPresetEditor::kVideo);
  // indexOf gives -1 for a name that isn't there, which the next check stops before it is used as
  // a codec index.
  const int hevc = static_cast<int>(codecs.indexOf(QStringLiteral("HEVC")));
  ASSERT_GE(hevc, 0);
  editor.SetCodec(CPresetEditor::kVideo, hevc);
  EXPECT_EQ(editor.List(PresetValueKind::Resolution).Text(editor.List(PresetValueKind::Resolution).Selected()),
            QStringLiteral("1280 x 720"));
  editor.SetOn(CPresetEditor::kAudio, false);

  CMediaPreset built;
  ASSERT_TRUE(editor.Build(built));
  // The codec is held twice, as a pointer and as a key in the record. Build has to keep the two in
  // step.
  EXPECT_EQ(built.videoCodec, mp4.FindVideoCodec(QStringLiteral("VC_libx265")));
  EXPECT_EQ(built.record.videoCodec.str(), QStringLiteral("VC_libx265"));
  EXPECT_EQ(built.record.videoFlags, STREAM_SAME_QUALITY);
  EXPECT_EQ(built.record.audioFlags, kJobStreamDisabled);  // same quality goes with the stream
  EXPECT_EQ(built.record.aspectNum, 16);                   // what the groups do not show stays
  EXPECT_EQ(built.record.videoProfile.str(), QStringLiteral("main"));
  // Build leaves the name alone, even though the codec no longer fits it.
  EXPECT_EQ(built.record.name.str(), QStringLiteral("H.264 - HD 720p"));

  // A locked stream keeps its lock and its box.
  preset.record.videoFlags |= STREAM_LOCKED;
  // Loading again replaces everything the editor held, including the HEVC choice and the audio
  // that was switched off.
  editor.Load(mp4, preset);
  EXPECT_FALSE(editor.CheckEnabled(CPresetEditor::kVideo));
  ASSERT_TRUE(editor.Build(built));
  EXPECT_TRUE(built.record.videoFlags & STREAM_LOCKED);
}

TEST(PresetEditor, PresetNames)
{
  const auto catalog = BuiltInCatalog();
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  const CMediaPreset* self = &Preset(mp4, "H.264 - 480p");
  // 70 characters, to show that a name of this length is not refused.
  const QString longName(70, QLatin1Char('n'));
  const struct {
    QString name;
    // The preset being renamed, or null for a new one. It is left out of the search for
    // duplicates, so a preset may keep its own name but not take that of another.
    const CMediaPreset* self;
    bool accepted;
  } cases[] = {
      {QStringLiteral("My preset"), nullptr, true},
      {QString(), nullptr, false},
      {QStringLiteral("   "), nullptr, false},
      {QStringLiteral("custom"), nullptr, false},
      {QStringLiteral(" Custom "), self, false},
      {QStringLiteral("h.264 - 480P"), nullptr, false},  // presets are found by name ignoring case
      {QStringLiteral("H.264 - 480p"), self, true},      // its own name
      {QStringLiteral("H.264 - HD 720p"), self, false},
      {longName, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // The check returns the message to show, and an empty one means the name is accepted.
    EXPECT_EQ(CPresetEditor::CheckPresetName(mp4, c.self, c.name).isEmpty(), c.accepted);
  }
  // The message quotes the existing preset's spelling, "480p", and not the "480P" that was typed.
  EXPECT_EQ(CPresetEditor::CheckPresetName(mp4, nullptr, QStringLiteral("H.264 - 480P")),
            QStringLiteral("MP4 already has a preset named \"H.264 - 480p\". Please choose another name."));
}

TEST(FormatsManagerLogic, CommandsFollowTheSelection)
{
  const auto catalog = BuiltInCatalog();
  CFormatsManagerLogic logic(*catalog);
  CMediaCategory& video = *catalog->categories.front();
  // A category has no presets of its own, so there are no rows and even row 0 can't be edited.
  logic.Select(&video);
  EXPECT_EQ(logic.RowCount(), 0);
  EXPECT_FALSE(logic.CanAddPreset());
  EXPECT_FALSE(logic.CanReset());
  EXPECT_FALSE(logic.CanEdit({0}));
  logic.Select(nullptr);
  EXPECT_FALSE(logic.CanAddPreset());

  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  logic.Select(&mp4);
  const int last = logic.RowCount() - 1;
  // The first row can't move up and the last can't move down. Rows may come in any order, as in
  // {3, 1}, and a row past the end disables every command.
  const struct {
    QList<int> rows;
    bool del, edit, up, down;
  } cases[] = {
      {{}, false, false, false, false}, {{0}, true, true, false, true},           {{last}, true, true, true, false},
      {{3, 1}, true, true, true, true}, {{last + 1}, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logic.CanDelete(c.rows), c.del);
    EXPECT_EQ(logic.CanEdit(c.rows), c.edit);
    EXPECT_EQ(logic.CanSetDefault(c.rows), c.edit);
    EXPECT_EQ(logic.CanMoveUp(c.rows), c.up);
    EXPECT_EQ(logic.CanMoveDown(c.rows), c.down);
  }
  // A preset a page shows cannot be deleted.
  mp4.presets[1]->useCount = 1;
  // One row in use blocks the whole selection. Without that row the same command is allowed.
  EXPECT_FALSE(logic.CanDelete({0, 1}));
  EXPECT_TRUE(logic.CanDelete({0, 2}));
}

TEST(FormatsManagerLogic, PresetListEdits)
{
  const auto catalog = BuiltInCatalog();
  CFormatsManagerLogic logic(*catalog);
  CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  logic.Select(&mp4);
  // The number of built-in presets. The rows expected below are counted from it, and Reset has to
  // come back to it.
  const int count = logic.RowCount();

  // A new preset takes the first selected row's settings and goes below it.
  int hevc = -1;
  for (int row = 0; row < count; ++row) {
    if (logic.Row(row)->record.name.str() == QStringLiteral("HEVC - 480p"))
      hevc = row;
  }
  ASSERT_GE(hevc, 0);
  // Two rows are selected to show that the first one supplies the settings.
  auto fresh = logic.NewPreset({hevc, hevc + 2});
  EXPECT_EQ(fresh->record.name.str(), QStringLiteral("New Preset"));
  EXPECT_EQ(fresh->videoCodec, mp4.FindVideoCodec(QStringLiteral("VC_libx265")));
  EXPECT_EQ(fresh->record.width, 640);
  EXPECT_EQ(fresh->record.height, 480);
  // The list takes over the new preset, so fresh is empty afterwards. The result is the row where
  // it was put.
  EXPECT_EQ(logic.InsertPreset(std::move(fresh), {hevc}), hevc + 1);
  EXPECT_EQ(logic.RowCount(), count + 1);
  EXPECT_EQ(logic.Row(hevc + 1)->record.name.str(), QStringLiteral("New Preset"));

  // Without a selection: the default preset's settings, at the end.
  mp4.defaultPresetIndex = 2;
  auto second = logic.NewPreset({});
  EXPECT_TRUE(CMediaFormat::PresetsEqual(*second, *mp4.presets[2]));
  // There are count + 1 rows by now, so the row added at the end has the index count + 1.
  EXPECT_EQ(logic.InsertPreset(std::move(second), {}), count + 1);
  // Inserting above the default moves its index with it.
  const CMediaPreset* defaultPreset = mp4.presets[2].get();
  logic.InsertPreset(logic.NewPreset({}), {0});
  EXPECT_EQ(mp4.presets[mp4.defaultPresetIndex].get(), defaultPreset);

  // The default mark stays with its preset when it moves.
  logic.SetDefaultRow(0);
  const CMediaPreset* first = logic.Row(0);
  // The result is the preset's new row, which a caller can select again.
  EXPECT_EQ(logic.MoveDown({0}), 1);
  EXPECT_EQ(logic.DefaultRow(), 1);
  EXPECT_EQ(logic.Row(1), first);
  // Selected row 1 holds the default and goes back to row 0, taking the mark with it.
  EXPECT_EQ(logic.MoveUp({1, 4}), 0);
  EXPECT_EQ(logic.DefaultRow(), 0);
  // The top row can't go higher, and -1 says that nothing moved.
  EXPECT_EQ(logic.MoveUp({0}), -1);

  // Deleting rows before the default shifts it; deleting the default passes the mark to row 0.
  logic.SetDefaultRow(3);
  const CMediaPreset* third = logic.Row(3);
  // Two rows above the default go, so its index falls from 3 to 1 while the preset stays the same.
  logic.DeleteRows({1, 0});
  EXPECT_EQ(logic.Row(logic.DefaultRow()), third);
  EXPECT_EQ(logic.DefaultRow(), 1);
  const CMediaPreset* removed = logic.Row(1);
  logic.DeleteRows({1});
  EXPECT_EQ(logic.DefaultRow(), 0);
  // Taken out of the list but still alive while the manager is.
  EXPECT_EQ(removed->record.name.str(), third->record.name.str());

  // Goes back to the built-in presets: the inserted rows are gone, the deleted ones return and the
  // default is row 0 again.
  logic.Reset();
  EXPECT_EQ(logic.RowCount(), count);
  EXPECT_EQ(mp4.defaultPresetIndex, 0);
}

TEST(FormatsManagerLogic, ResetAllKeepsVisibilityNamesAndCustomPresets)
{
  const auto catalog = BuiltInCatalog();
  CMediaFormat& webm = Format(*catalog, "VF_webm");
  CMediaFormat& mp3 = Format(*catalog, "AF_mp3");
  webm.flags |= MEDIA_HIDDEN;
  webm.name = QStringLiteral("My WebM");
  webm.customPreset->record.videoBitRate = 1234000;
  // Taken before a preset is removed, so it is the full number that the reset must restore.
  const size_t webmCount = webm.presets.size();
  webm.presets.pop_back();
  // One format loses a single preset and the other loses all of them, so the reset is tried on a
  // shortened list and on an empty one.
  mp3.presets.clear();
  CFormatsManagerLogic logic(*catalog);
  // Nothing was selected first: this works on the whole catalogue and not on the current format.
  logic.ResetAll();
  EXPECT_EQ(webm.presets.size(), webmCount);
  EXPECT_FALSE(mp3.presets.empty());
  EXPECT_TRUE(webm.flags & MEDIA_HIDDEN);
  EXPECT_EQ(webm.name, QStringLiteral("My WebM"));
  EXPECT_EQ(webm.customPreset->record.videoBitRate, 1234000);
}

// googletest makes a new fixture object for each test, so each one starts with an empty directory,
// which QTemporaryDir deletes at the end.
class FormatsManagerFile : public ::testing::Test {
 protected:
  // The file that a catalogue loaded from the directory reads and writes.
  QString FilePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("MediaFormats.xml")); }
  QByteArray Bytes(const QString& path) const { return tessaly::test::ReadBytes(path); }
  QTemporaryDir m_dir;
};

TEST_F(FormatsManagerFile, RoundTripOfTheListEdits)
{
  QStringList expectedFormats;
  QStringList expectedPresets;
  {
    // The catalogue and the manager live only inside this block. What is checked after it must
    // have come through the file.
    CMediaFormatCatalog catalog;
    // No file exists yet, and that is not an error: the result is 0 and the built-in formats are
    // there.
    ASSERT_EQ(catalog.Load(m_dir.path()), 0);
    CFormatsManagerLogic logic(catalog);
    CMediaFormat& avi = Format(catalog, "VF_avi");
    CMediaFormat& webm = Format(catalog, "VF_webm");
    EXPECT_TRUE(logic.IsChecked(&avi));
    logic.SetChecked(&avi, false);
    // Hides the category and not its formats one by one. AF_mp3 must still be missing from the
    // list further down.
    logic.SetChecked(catalog.categories[1].get(), false);  // "Audio", whatever its formats say

    // The default of VF_webm moves from row 0 to row 1 and stays the default.
    logic.Select(&webm);
    EXPECT_EQ(logic.MoveDown({0}), 1);
    // Takes its settings from row 2 and is inserted below it, at row 3. The default at row 1 lies
    // above and doesn't move.
    auto preset = logic.NewPreset({2});
    preset->record.name = QStringLiteral("Mine");
    preset->record.videoBitRate = 2500000;
    EXPECT_EQ(logic.InsertPreset(std::move(preset), {2}), 3);
    // Recorded after all the edits, so the order is compared as well as the names.
    for (int row = 0; row < logic.RowCount(); ++row)
      expectedPresets << logic.Row(row)->record.name.str();
    // Closing the manager writes the catalogue to the file, and 0 means that this worked.
    EXPECT_EQ(logic.Close(), 0);
    for (const FormatListItem& item : BuildFormatList(catalog))
      expectedFormats << item.item->key;
  }
  CMediaFormatCatalog fresh;
  ASSERT_EQ(fresh.Load(m_dir.path()), 0);
  // Reading a file of the current version leaves nothing to save.
  EXPECT_EQ(fresh.modified, 0);
  QStringList formats;
  for (const FormatListItem& item : BuildFormatList(fresh))
    formats << item.item->key;
  EXPECT_EQ(formats, expectedFormats);
  EXPECT_FALSE(formats.contains(QStringLiteral("VF_avi")));
  EXPECT_FALSE(formats.contains(QStringLiteral("AF_mp3")));
  EXPECT_TRUE(formats.contains(QStringLiteral("VF_mp4")));
  const CMediaFormat& webm = Format(fresh, "VF_webm");
  QStringList presets;
  for (const auto& p : webm.presets)
    presets << p->record.name.str();
  EXPECT_EQ(presets, expectedPresets);
  // The default was moved from row 0 to row 1 before saving, so its position has to be in the
  // file.
  EXPECT_EQ(webm.defaultPresetIndex, 1);
  EXPECT_EQ(Preset(webm, "Mine").record.videoBitRate, 2500000);
  EXPECT_TRUE(Format(fresh, "VF_avi").flags & MEDIA_HIDDEN);
  // Unchecking writes the flags of the format in decimal.
  EXPECT_TRUE(Bytes(FilePath()).contains("<VF_avi Name=\"AVI\" Flags=\"536870915\""));
}

TEST_F(FormatsManagerFile, AFileOfAnotherVersionIsKeptBesideTheNewOne)
{
  const QString bak = FilePath() + QStringLiteral(".bak");
  {
    CMediaFormatCatalog catalog;
    ASSERT_EQ(catalog.Load(m_dir.path()), 0);
    ASSERT_EQ(catalog.Save(), 0);
  }
  // A file of the same version is simply replaced.
  {
    CMediaFormatCatalog catalog;
    ASSERT_EQ(catalog.Load(m_dir.path()), 0);
    // Marks the catalogue as changed, as an edit would.
    catalog.modified = 1;
    ASSERT_EQ(catalog.Save(), 0);
    EXPECT_FALSE(QFile::exists(bak));
  }
  QByteArray old = Bytes(FilePath());
  // Only the version text is exchanged. The rest of the file stays as written, so the version
  // alone causes what follows.
  old.replace("Version=\"4.2.0\"", "Version=\"4.1.7\"");
  {
    // The block closes the file, which flushes it to disk before the catalogue reads it.
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(old);
  }
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(m_dir.path()), 0);
  // Another version counts as a change by itself, so the file gets rewritten even if nobody edits
  // anything.
  EXPECT_EQ(catalog.modified, 1);
  ASSERT_EQ(catalog.Save(), 0);
  // The copy has to equal the old file byte for byte, not just hold the same presets.
  EXPECT_EQ(Bytes(bak), old);
  EXPECT_TRUE(Bytes(FilePath()).contains("Version=\"4.2.0\""));
  // Only the first save: later ones leave the copy alone.
  ASSERT_TRUE(QFile::remove(bak));
  // The copy was removed first, so if this save made another one, it would show.
  ASSERT_EQ(catalog.Save(), 0);
  EXPECT_FALSE(QFile::exists(bak));
}
