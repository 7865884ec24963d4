/*
 * Checks the logic behind the conversion settings without a window: stored options are opened into
 * editable values, edited, and applied back to stored options, while the preview is worked out
 * from the same values. Times are in milliseconds. An uncut source is stored as 0 to -1 but edited
 * as 0 to its full length, so many cases test the translation between the two forms. The source's
 * length and whether it has video and audio are given to the logic up front, and they decide how
 * edits are bounded or ignored.
 */
#include "app/ConvertSettingsLogic.h"
#include "engine/task/ConvertOptions.h"
#include "support/QtPrinters.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr int64_t kDuration = 95500;  // a source of 95.5 s

// The other options keep their defaults, so cases built with this differ only in the cut. An end
// of -1 means the end of the source.
CConvertOptions Cut(int start, int end)
{
  CConvertOptions options;
  options.cutStart = start;
  options.cutEnd = end;
  return options;
}

}  // namespace

TEST(ConvertSettingsLogic, OpeningBoundsTheCutBySource)
{
  // The stored cut comes first, then the values it opens as. With a known length, cut is checked
  // only when the bounded range is shorter than the source: 0 to 200000 becomes 0 to 95500 and is
  // unchecked, while 5000 to 200000 becomes 5000 to 95500 and is checked.
  const struct {
    const char* what;
    int64_t duration;
    int cutStart, cutEnd;
    int64_t start, end;
    bool cut;
    const char* length;
  } cases[] = {
      {"never edited", kDuration, 0, -1, 0, kDuration, false, "0:01:35.500"},
      {"a cut inside the source", kDuration, 10000, 20000, 10000, 20000, true, "0:00:10.000"},
      {"an end past the source", kDuration, 0, 200000, 0, kDuration, false, "0:01:35.500"},
      {"an end past the source, start inside", kDuration, 5000, 200000, 5000, kDuration, true, "0:01:30.500"},
      {"an end at the source's end", kDuration, 0, 95500, 0, kDuration, false, "0:01:35.500"},
      {"a start past the source", kDuration, 100000, -1, 0, kDuration, false, "0:01:35.500"},
      {"an end before the start", kDuration, 20000, 10000, 20000, kDuration, true, "0:01:15.500"},
      {"a negative start", kDuration, -5, 1000, 0, 1000, true, "0:00:01.000"},
      {"a length below 100 ms", kDuration, 10000, 10050, 10000, 10050, true, ""},
      // A source of unknown length: nothing to widen to, so the stored cut stays.
      {"unknown length, a cut", 0, 10000, 20000, 10000, 20000, true, "0:00:10.000"},
      {"unknown length, from a start on", 0, 10000, -1, 10000, 0, true, ""},
      {"unknown length, never edited", 0, 0, -1, 0, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CConvertSettingsLogic logic(c.duration, true, true);
    const ConvertSettingsValues values = logic.Open(Cut(c.cutStart, c.cutEnd));
    EXPECT_EQ(values.start, c.start);
    EXPECT_EQ(values.end, c.end);
    EXPECT_EQ(values.cut, c.cut);
    // The length is end minus start: 95500 - 5000 = 90500 gives 0:01:30.500. It is empty for the
    // 50 ms cut and where the end is 0 because the source length is unknown.
    EXPECT_EQ(CConvertSettingsLogic::LengthText(values.start, values.end), QString::fromLatin1(c.length));
  }
}

TEST(ConvertSettingsLogic, OpeningReadsPictureAndVolumeOptions)
{
  const CConvertSettingsLogic logic(kDuration, true, true);
  // Index -1 means no entry is selected. The angles 45 and 360 are not in the list, but the box is
  // still checked because they are not 0.
  const struct {
    int rotate;
    bool checked;
    int index;
  } rotations[] = {{0, false, 0}, {90, true, 0}, {180, true, 1}, {270, true, 2}, {45, true, -1}, {360, true, -1}};
  for (const auto& r : rotations) {
    SCOPED_TRACE(r.rotate);
    CConvertOptions options;
    options.rotate = r.rotate;
    const ConvertSettingsValues values = logic.Open(options);
    EXPECT_EQ(values.rotate, r.checked);
    EXPECT_EQ(values.rotationIndex, r.index);
  }

  CConvertOptions options;
  options.flipHorizontal = 1;
  options.negate = 7;  // any non-zero value checks
  options.volumePercent = 150;
  ConvertSettingsValues values = logic.Open(options);
  EXPECT_TRUE(values.flipHorizontal);
  EXPECT_FALSE(values.flipVertical);
  EXPECT_FALSE(values.grayscale);
  EXPECT_TRUE(values.negate);
  EXPECT_TRUE(values.changeVolume);
  EXPECT_EQ(values.volume, 150);
  EXPECT_EQ(CConvertSettingsLogic::VolumeText(values.volume), QStringLiteral("150 %"));
  EXPECT_EQ(CConvertSettingsLogic::VolumeText(0), QStringLiteral("0 %"));

  // The slider ends at 300.
  options.volumePercent = 800;
  // Opening limits the value, so 800 arrives as 300 with the box still checked.
  values = logic.Open(options);
  EXPECT_TRUE(values.changeVolume);
  EXPECT_EQ(values.volume, 300);

  // The order matters because rotationIndex points into this list: 0 is 90°, 1 is 180° and 2 is
  // 270°.
  EXPECT_EQ(CConvertSettingsLogic::RotationItems(),
            (QStringList{QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")}));
}

TEST(ConvertSettingsLogic, OkWritesTheEdits)
{
  using Edit = void (*)(ConvertSettingsValues&);
  // The expected numbers are in stored form, where 0 to -1 is no cut and volume 100 is no change.
  // A checked cut over the whole source is stored with its explicit end, 95500, not as -1.
  const struct {
    const char* what;
    bool hasVideo, hasAudio;
    Edit edit;  // applied to the values the default options open with
    int cutStart, cutEnd, rotate, flipV, flipH, gray, negate, volume;
  } cases[] = {
      {"no change", true, true, [](ConvertSettingsValues&) {}, 0, -1, 0, 0, 0, 0, 0, 100},
      {"cut checked over the whole source", true, true, [](ConvertSettingsValues& v) { v.cut = true; }, 0, 95500, 0, 0,
       0, 0, 0, 100},
      {"a cut", true, true,
       [](ConvertSettingsValues& v) {
         v.cut = true;
         v.start = 10000;
         v.end = 20000;
       },
       10000, 20000, 0, 0, 0, 0, 0, 100},
      {"a cut, unchecked", true, true,
       [](ConvertSettingsValues& v) {
         // The times change but cut stays false, so they are dropped and the whole source is
         // stored.
         v.start = 10000;
         v.end = 20000;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"an end before the start", true, true,
       [](ConvertSettingsValues& v) {
         // A reversed range is stored as no cut; the two ends are not swapped.
         v.cut = true;
         v.start = 20000;
         v.end = 10000;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"start equals end", true, true,
       [](ConvertSettingsValues& v) {
         // An empty range counts as no cut too, just like a reversed one.
         v.cut = true;
         v.start = 20000;
         v.end = 20000;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"an end past the source is kept as typed", true, true,
       [](ConvertSettingsValues& v) {
         // Applying does not bound the end as opening does: 200000 is stored although the source
         // ends at 95500.
         v.cut = true;
         v.start = 10000;
         v.end = 200000;
       },
       10000, 200000, 0, 0, 0, 0, 0, 100},
      {"a start past the source is no cut", true, true,
       [](ConvertSettingsValues& v) {
         // The range is in order, but it starts after 95500 and so holds nothing of the source.
         v.cut = true;
         v.start = 100000;
         v.end = 120000;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"an end of 0 runs to the end", true, true,
       [](ConvertSettingsValues& v) {
         // An end of 0 is also what opening gives for a source of unknown length, so it has to go
         // back to -1 and not be taken as an end before the start.
         v.cut = true;
         v.start = 5000;
         v.end = 0;
       },
       5000, -1, 0, 0, 0, 0, 0, 100},
      {"rotation index 2", true, true,
       [](ConvertSettingsValues& v) {
         // The index counts from 0, so 2 is the third entry, 270.
         v.rotate = true;
         v.rotationIndex = 2;
       },
       0, -1, 270, 0, 0, 0, 0, 100},
      {"rotation chosen but unchecked", true, true, [](ConvertSettingsValues& v) { v.rotationIndex = 1; }, 0, -1, 0, 0,
       0, 0, 0, 100},
      {"rotation checked without a choice", true, true,
       [](ConvertSettingsValues& v) {
         // Without a selected entry there is no angle to store, so the result is 0 even though the
         // box is checked.
         v.rotate = true;
         v.rotationIndex = -1;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"flips and filters", true, true,
       [](ConvertSettingsValues& v) { v.flipVertical = v.flipHorizontal = v.grayscale = v.negate = true; }, 0, -1, 0, 1,
       1, 1, 1, 100},
      {"volume 0", true, true,
       [](ConvertSettingsValues& v) {
         // Zero is a real volume and must be stored as 0, not mistaken for an unset value and
         // turned into 100.
         v.changeVolume = true;
         v.volume = 0;
       },
       0, -1, 0, 0, 0, 0, 0, 0},
      {"volume moved but unchecked", true, true, [](ConvertSettingsValues& v) { v.volume = 250; }, 0, -1, 0, 0, 0, 0, 0,
       100},
      {"no audio keeps the volume", true, false,
       [](ConvertSettingsValues& v) {
         // The 40 is ignored, and the 150 stored beforehand is replaced by the default 100.
         v.changeVolume = true;
         v.volume = 40;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
      {"no video keeps the picture", false, true,
       [](ConvertSettingsValues& v) {
         // Without video the picture edits are ignored, and the rotation of 90 and the grayscale
         // stored beforehand go back to 0.
         v.rotate = true;
         v.rotationIndex = 0;
         v.flipVertical = v.grayscale = true;
       },
       0, -1, 0, 0, 0, 0, 0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CConvertSettingsLogic logic(kDuration, c.hasVideo, c.hasAudio);
    // What was stored before is replaced, except the destination and format.
    CConvertOptions options;
    options.outputFolder = QStringLiteral("/out");
    options.formatKey = QStringLiteral("VF_mp4");
    options.presetKey = QStringLiteral("Custom");
    options.flags = kOptionSameFolder;
    options.streamCopy = true;
    // The plain options stay untouched for the comparison at the end, while this copy gets old
    // edits. An apply that wrote only the checked edits would leave 150, 90 and 1 behind and fail
    // the rows that expect defaults.
    CConvertOptions before = options;
    before.volumePercent = 150;
    before.rotate = 90;
    before.grayscale = 1;
    // The values come from default options, not from the old edits, so a row shows just what its
    // own edit changes.
    ConvertSettingsValues values = logic.Open(CConvertOptions());
    c.edit(values);
    logic.Apply(values, before);
    EXPECT_EQ(before.cutStart, c.cutStart);
    EXPECT_EQ(before.cutEnd, c.cutEnd);
    EXPECT_EQ(before.rotate, c.rotate);
    EXPECT_EQ(before.flipVertical, c.flipV);
    EXPECT_EQ(before.flipHorizontal, c.flipH);
    EXPECT_EQ(before.grayscale, c.gray);
    EXPECT_EQ(before.negate, c.negate);
    EXPECT_EQ(before.volumePercent, c.volume);
    EXPECT_EQ(before.outputFolder, options.outputFolder);
    EXPECT_EQ(before.formatKey, options.formatKey);
    EXPECT_EQ(before.presetKey, options.presetKey);
    EXPECT_EQ(before.flags, options.flags);
    EXPECT_EQ(before.streamCopy, options.streamCopy);
  }
}

TEST(ConvertSettingsLogic, AStoredCutSurvivesOpenAndOk)
{
  const CConvertSettingsLogic logic(kDuration, true, true);
  CConvertOptions options = Cut(10000, 20000);
  options.rotate = 180;
  options.volumePercent = 0;
  // Starts from defaults, so the cut, the angle and the volume found here afterwards can only have
  // come through opening and applying. Volume 0 survives only if opening marks it as a change.
  CConvertOptions stored;
  logic.Apply(logic.Open(options), stored);
  EXPECT_EQ(stored.cutStart, 10000);
  EXPECT_EQ(stored.cutEnd, 20000);
  EXPECT_EQ(stored.rotate, 180);
  EXPECT_EQ(stored.volumePercent, 0);

  // Reset, then OK: every edit back to its default.
  logic.Apply(logic.ResetValues(), stored);
  EXPECT_EQ(stored.cutStart, 0);
  EXPECT_EQ(stored.cutEnd, -1);
  EXPECT_EQ(stored.rotate, 0);
  EXPECT_EQ(stored.volumePercent, 100);
  // The reset end is the full length, not -1; it is the unchecked cut that makes applying store
  // -1.
  EXPECT_EQ(logic.ResetValues().end, kDuration);
  EXPECT_FALSE(logic.ResetValues().cut);
}

TEST(ConvertSettingsLogic, PreviewFollowsTheEncodersPictureEdits)
{
  // 4 x 2 with a red top-left corner, white elsewhere.
  QImage frame(4, 2, QImage::Format_RGB32);
  // Unequal sides reveal a quarter turn by the size, and a single marked corner tells the turns
  // and flips apart by where it lands.
  frame.fill(Qt::white);
  frame.setPixelColor(0, 0, Qt::red);
  const CConvertSettingsLogic logic(kDuration, true, true);
  const struct {
    const char* what;
    void (*edit)(ConvertSettingsValues&);
    QSize size;
    QPoint red;  // where the corner ends up
  } cases[] = {
      {"none", [](ConvertSettingsValues&) {}, {4, 2}, {0, 0}},
      // transpose=1 turns the picture clockwise: the top-left corner goes to the top right.
      {"90", [](ConvertSettingsValues& v) { v.rotate = true, v.rotationIndex = 0; }, {2, 4}, {1, 0}},
      {"180", [](ConvertSettingsValues& v) { v.rotate = true, v.rotationIndex = 1; }, {4, 2}, {3, 1}},
      {"270", [](ConvertSettingsValues& v) { v.rotate = true, v.rotationIndex = 2; }, {2, 4}, {0, 3}},
      {"unchecked rotation", [](ConvertSettingsValues& v) { v.rotationIndex = 2; }, {4, 2}, {0, 0}},
      {"flip vertically", [](ConvertSettingsValues& v) { v.flipVertical = true; }, {4, 2}, {0, 1}},
      {"flip horizontally", [](ConvertSettingsValues& v) { v.flipHorizontal = true; }, {4, 2}, {3, 0}},
      // The encoder flips after it rotates.
      {"90 then flip vertically",
       [](ConvertSettingsValues& v) {
         // The turn moves red to (1, 0) in a picture of 2 x 4, and the flip then moves it from row
         // 0 to row 3, giving (1, 3). Flipping first would leave it at (0, 0), so this case pins
         // the order.
         v.rotate = true;
         v.rotationIndex = 0;
         v.flipVertical = true;
       },
       {2, 4},
       {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertSettingsValues values;
    c.edit(values);
    const QImage picture = logic.EditedPicture(frame, values);
    // A wrong size stops the test here, before a pixel outside the picture is read.
    ASSERT_EQ(picture.size(), c.size);
    EXPECT_EQ(picture.pixelColor(c.red), QColor(Qt::red));
  }

  ConvertSettingsValues values;
  values.grayscale = true;
  const QColor gray = logic.EditedPicture(frame, values).pixelColor(0, 0);
  // Equal channels are enough for gray; the exact brightness is left open.
  EXPECT_EQ(gray.red(), gray.green());
  EXPECT_EQ(gray.green(), gray.blue());
  // Clears grayscale, so that negation is tested alone.
  values = {};
  values.negate = true;
  // Each channel becomes 255 minus itself: red (255, 0, 0) turns into (0, 255, 255), and white
  // into black.
  EXPECT_EQ(logic.EditedPicture(frame, values).pixelColor(0, 0), QColor(0, 255, 255));
  EXPECT_EQ(logic.EditedPicture(frame, values).pixelColor(1, 0), QColor(Qt::black));
  // Without video there is nothing to edit.
  const CConvertSettingsLogic audioOnly(kDuration, false, true);
  // The values still ask for negation, so an unchanged frame shows that the edit was skipped.
  EXPECT_EQ(audioOnly.EditedPicture(frame, values), frame);

  EXPECT_EQ(CConvertSettingsLogic::PreviewTime(values), 0);
  values.start = 5000;
  // The start counts only once the cut is checked; until then the preview stays at the beginning.
  EXPECT_EQ(CConvertSettingsLogic::PreviewTime(values), 0);
  values.cut = true;
  EXPECT_EQ(CConvertSettingsLogic::PreviewTime(values), 5000);
}
