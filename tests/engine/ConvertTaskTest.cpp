/*
 * Checks CConvertTask from the outside: how its numeric state turns into status texts, what its
 * resets clear, how it builds output paths, and what probing real media files leaves behind. The
 * status tests set state, stage, result, sub result and error and read back one TaskStatus, so
 * they need no media files. The reset tests start from Dirty, which fills a task with values
 * unlike the defaults, and then compare what survives. The probing tests read fixtures through
 * FixturePath and follow probeFlags, the bit set that records which inputs, outputs and thumbnails
 * have been examined.
 */
#include "engine/task/ConvertTask.h"
#include "support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

// One row of the status table: five numbers put into the task, then the status expected back. The
// status carries -2 where no image or progress mode applies, as for stage 11, whose texts are
// empty too.
struct StatusCase {
  int state;
  int stage;
  int result;
  int subResult;
  int error;
  int image;
  int progressMode;
  const char* text;
  const char* detail;
};

}  // namespace

TEST(ConvertTaskStatus, EveryRowOfTheTable)
{
  // State decides which other numbers count. In state 30 the stage picks text and image: stage 20
  // gives "Converting" with 101 and 11, while a stage such as 21 gives nothing. In state 100 the
  // result decides: 20 is a cancel, and sub result 200 moves the image from 220 to 221 and adds a
  // detail. For result -1 the error picks the detail, and a code without wording, such as -5,
  // leaves it empty. A result of 100 in state 0 shows nothing, because results are not shown
  // before the task has finished.
  const StatusCase cases[] = {
      {30, 10, 0, 0, 0, 100, 10, "Preparing", ""},
      {30, 20, 0, 0, 0, 101, 11, "Converting", ""},
      {30, 30, 0, 0, 0, 100, 10, "Finishing", ""},
      {30, 11, 0, 0, 0, -2, -2, "", ""},
      {30, 21, 0, 0, 0, -2, -2, "", ""},
      {30, 31, 0, 0, 0, -2, -2, "", ""},
      {30, 0, 0, 0, 0, -2, -2, "", ""},
      {100, 31, 100, 0, 0, 300, -2, "Completed", ""},
      {100, 10, 20, 200, 0, 221, -2, "Canceled", "file already exists"},
      {100, 10, 20, 0, 0, 220, -2, "Canceled", ""},
      {100, 10, 20, -1000, 0, 220, -2, "Canceled", ""},
      {100, 20, -1, -100, 0, 240, -2, "Failed to convert", ""},
      {100, 20, -1, -100, -2000, 240, -2, "Failed to convert", "cannot find input file"},
      {100, 10, -1, 0, -2000, 240, -2, "Failed", "cannot find input file"},
      {100, 10, -1, 0, -2010, 240, -2, "Failed", "input format is not supported"},
      {100, 10, -1, 0, -1100, 240, -2, "Failed", "media encoding module is missing"},
      {100, 10, -1, 0, -1000, 240, -2, "Failed", "cannot access output folder"},
      {100, 10, -1, 0, -5, 240, -2, "Failed", ""},
      {100, 10, -1, 0, 0, 240, -2, "Failed", ""},
      {100, 10, 0, 0, 0, -2, -2, "", ""},
      {0, 0, 100, 0, 0, -2, -2, "", ""},
      {10, 10, 0, 0, 0, -2, -2, "", ""},
  };
  for (const StatusCase& c : cases) {
    // A fresh task per row keeps the numbers of one row from leaking into the next.
    CConvertTask task;
    task.SetState(c.state);
    task.SetStage(c.stage);
    task.SetResult(c.result);
    task.SetSubResult(c.subResult);
    task.SetError(c.error);
    const TaskStatus status = task.GetStatus();
    // Names the row in a failure message, since the whole table shares the checks below. The first
    // failed conversion reads "state 100 stage 20 result -1/-100/0".
    const std::string label = "state " + std::to_string(c.state) + " stage " + std::to_string(c.stage) + " result " +
                              std::to_string(c.result) + "/" + std::to_string(c.subResult) + "/" +
                              std::to_string(c.error);
    EXPECT_EQ(status.image, c.image) << label;
    EXPECT_EQ(status.progressMode, c.progressMode) << label;
    EXPECT_EQ(status.text, QString::fromLatin1(c.text)) << label;
    EXPECT_EQ(status.detail, QString::fromLatin1(c.detail)) << label;
  }
}

TEST(ConvertTaskStatus, AFailedMergeSaysMergeAndAnInputThatIsNoFileSaysWhatItIs)
{
  CConvertTask merge;
  // The kind turns the wording from convert to merge for the same sub result. No stage is set
  // here, so the text must not depend on one.
  merge.kind = kTaskMerge;
  merge.SetState(kStateFinished);
  merge.SetResult(kResultFailed);
  merge.SetSubResult(kSubResultConvertFailed);
  EXPECT_EQ(merge.GetStatus().text, QStringLiteral("Failed to merge"));

  CConvertTask fifo;
  fifo.SetState(kStateFinished);
  fifo.SetResult(kResultFailed);
  fifo.SetError(kErrorInputMissing);
  // A detail set on the task is shown as it stands, although an error code with its own wording
  // may be set as well. It lets the status name the offending file.
  fifo.SetFailureDetail(QStringLiteral("input is not a regular file: pipe.m3u8"));
  EXPECT_EQ(fifo.GetStatus().detail, QStringLiteral("input is not a regular file: pipe.m3u8"));
}

TEST(ConvertTaskStatus, ProgressTexts)
{
  CConvertTask task;
  EncoderProgress p;
  // Times are in microseconds and are cut to whole seconds, not rounded: 120'500'000 shows as
  // 120.00 and 59'999'999 as 59.00.
  p.totalDuration = 120'500'000;
  p.currentTime = 59'999'999;
  // Sizes show as bytes / 1024 + 1, so an empty output reads 1.00 KB and the 1024 bytes used
  // further down read 2.00 KB.
  p.currentSize = 0;
  task.SetEncoderProgress(p);
  EXPECT_EQ(task.GetProgressText().text, QStringLiteral("Converting"));
  EXPECT_EQ(task.GetProgressText().detail, QStringLiteral("Time = 59.00 s / 120.00 s, Size = 1.00 KB"));

  // Without a known duration the "/ total" part of the time is left out rather than shown as zero.
  p.totalDuration = 0;
  p.currentSize = 1024;
  task.SetEncoderProgress(p);
  EXPECT_EQ(task.GetProgressText().detail, QStringLiteral("Time = 59.00 s, Size = 2.00 KB"));

  // The total size of the segments is read when the text is built, so no new encoder progress has
  // to be set. 3072 bytes give 3 + 1 = 4.00 KB.
  task.segmentsTotalSize = 3072;
  EXPECT_EQ(task.GetProgressText().detail, QStringLiteral("Time = 59.00 s, Size = 2.00 KB / 4.00 KB"));

  // Source 0 switches the text from encoder progress to byte progress, which has no time part.
  // 1'048'576 bytes are 1024 KB, shown as 1025.00 by the same plus-one rule.
  task.progressSource = 0;
  task.SetByteProgress(1'048'576, 10'485'760, 1);
  EXPECT_EQ(task.GetProgressText().detail, QStringLiteral("Size = 1025.00 KB / 10241.00 KB"));
  EXPECT_EQ(task.GetProgressText().text, QStringLiteral("Converting"));
}

TEST(ConvertTaskStatus, ByteProgressNeedsModeTotalAndDone)
{
  // Byte progress counts as present when the mode is not 0, the total is above 0 and done is not
  // negative. Zero bytes done is a valid start, and done equal to total still counts.
  struct Case {
    int64_t done, total;
    int mode;
    bool has;
  } cases[] = {{0, 10, 1, true}, {10, 10, 2, true}, {0, 10, 0, false}, {0, 0, 1, false}, {-1, 10, 1, false}};
  for (const Case& c : cases) {
    CConvertTask task;
    task.SetByteProgress(c.done, c.total, c.mode);
    EXPECT_EQ(task.HasByteProgress(), c.has) << c.done << " " << c.total << " " << c.mode;
  }
}

namespace {

// A task with something in every part the resets touch.
void Dirty(CConvertTask& task)
{
  // The values set here differ from what a full reset restores, for example volume 50 against 100.
  // A field left at its default would pass the reset checks even if the reset forgot it, so a new
  // field needs a line here as well as a check.
  task.kind = kTaskMerge;
  task.inputPath = QStringLiteral("/in/a.m3u8");
  task.inputKind = 1;
  task.inputSize = 1000;
  task.secondInputPath = QStringLiteral("/in/b.m4a");
  task.thirdInputPath = QStringLiteral("/in/c.srt");
  task.segments = QStringList{QStringLiteral("/in/s1.ts")};
  task.mergeMethod = kMergeBinary;
  task.segmentsTotalSize = 500;
  task.SetInputThumbnail(QByteArray("\xFF\xD8\xFF input"));
  task.options.formatKey = QStringLiteral("VF_mkv");
  task.options.cutStart = 1000;
  task.options.volumePercent = 50;
  task.SetOutputPath(QStringLiteral("/out/a.mkv"));
  task.outputKind = 1;
  task.outputSize = 2000;
  task.SetOutputThumbnail(QByteArray("\xFF\xD8\xFF output"));
  // Input and output bits are mixed on purpose: ResetForRun has to keep the first two and drop the
  // others.
  task.probeFlags = kProbedInput | kThumbnailInput | kProbedOutput | kThumbnailOutput;
  task.SetState(kStateFinished);
  task.SetStage(kStageFinished);
  task.progressFlags = kOutputReady | kOutputWritten;
  task.SetResult(kResultFailed);
  task.SetSubResult(kSubResultConvertFailed);
  task.SetError(kErrorInputMissing);
  // The default source is 1, so 0 makes a forgotten reset visible.
  task.progressSource = 0;
  EncoderProgress p;
  p.currentTime = 5;
  task.SetEncoderProgress(p);
  task.SetByteProgress(1, 2, 1);
  task.SetEncoderErrorTail(QStringLiteral("Conversion failed!"));
}

}  // namespace

TEST(ConvertTaskReset, ResetAllAndResetInputsAndOutput)
{
  // Both resets must agree on everything but the options, so one list of checks serves both and
  // keepOptions changes the expected value for the options alone.
  for (bool keepOptions : {false, true}) {
    CConvertTask task;
    Dirty(task);
    if (keepOptions)
      task.ResetInputsAndOutput();
    else
      task.ResetAll();
    EXPECT_EQ(task.options.formatKey, keepOptions ? QStringLiteral("VF_mkv") : QString());
    EXPECT_EQ(task.options.cutStart, keepOptions ? 1000 : 0);
    // Dirty leaves cutEnd alone, so its default of -1 is expected in both passes.
    EXPECT_EQ(task.options.cutEnd, -1);
    EXPECT_EQ(task.options.volumePercent, keepOptions ? 50 : 100);
    EXPECT_EQ(task.kind, kTaskConvert);
    EXPECT_TRUE(task.inputPath.isEmpty());
    EXPECT_EQ(task.inputKind, 0);
    // A size goes back to -1, not 0, which keeps a file not yet measured apart from an empty one.
    EXPECT_EQ(task.inputSize, -1);
    EXPECT_TRUE(task.secondInputPath.isEmpty());
    EXPECT_TRUE(task.thirdInputPath.isEmpty());
    EXPECT_TRUE(task.segments.isEmpty());
    EXPECT_EQ(task.mergeMethod, kMergeUndecided);
    EXPECT_EQ(task.segmentsTotalSize, 0);
    EXPECT_TRUE(task.InputThumbnail().isEmpty());
    EXPECT_TRUE(task.OutputPath().isEmpty());
    EXPECT_EQ(task.outputKind, 0);
    EXPECT_EQ(task.outputSize, -1);
    EXPECT_TRUE(task.OutputThumbnail().isEmpty());
    EXPECT_EQ(task.probeFlags, 0u);
    EXPECT_EQ(task.state, 0);
    EXPECT_EQ(task.stage, 0);
    EXPECT_EQ(task.progressFlags, 0u);
    EXPECT_EQ(task.result, 0);
    EXPECT_EQ(task.subResult, 0);
    EXPECT_EQ(task.error, 0);
    EXPECT_EQ(task.progressSource, 1);
    EXPECT_EQ(task.GetEncoderProgress().currentTime, 0);
    EXPECT_FALSE(task.HasByteProgress());
    EXPECT_TRUE(task.EncoderErrorTail().isEmpty());
  }
}

TEST(ConvertTaskReset, ResetForRunKeepsInputsOptionsAndOutcome)
{
  // ResetForRun prepares the same task for another run: what describes the inputs and the wanted
  // conversion stays, and what the last run produced goes, apart from its outcome.
  CConvertTask task;
  Dirty(task);
  task.ResetForRun();
  EXPECT_EQ(task.inputPath, QStringLiteral("/in/a.m3u8"));
  EXPECT_EQ(task.inputSize, 1000);
  EXPECT_FALSE(task.InputThumbnail().isEmpty());
  EXPECT_EQ(task.options.formatKey, QStringLiteral("VF_mkv"));
  // Result, sub result and error outlive this reset although state and stage return to 0. A caller
  // that wants them cleared must do so itself or use one of the other resets.
  EXPECT_EQ(task.result, kResultFailed);
  EXPECT_EQ(task.subResult, kSubResultConvertFailed);
  EXPECT_EQ(task.error, kErrorInputMissing);
  // The output bits go together with the output path. The input bits stay, so the input need not
  // be probed again.
  EXPECT_EQ(task.probeFlags, kProbedInput | kThumbnailInput);
  EXPECT_TRUE(task.OutputPath().isEmpty());
  EXPECT_EQ(task.outputSize, -1);
  EXPECT_TRUE(task.OutputThumbnail().isEmpty());
  EXPECT_EQ(task.state, 0);
  EXPECT_EQ(task.stage, 0);
  EXPECT_EQ(task.progressFlags, 0u);
  EXPECT_EQ(task.GetEncoderProgress().currentTime, 0);
  EXPECT_FALSE(task.HasByteProgress());
  EXPECT_TRUE(task.EncoderErrorTail().isEmpty());
}

TEST(ConvertTaskOutput, PathRuleAndTemporaryName)
{
  // The path is folder, optional subfolder, then name plus the requested extension. An empty name
  // falls back to the input's base name, and an extension in the name is replaced, so renamed.mkv
  // becomes renamed.mp4. With kOptionSameFolder the input's own folder wins even when outputFolder
  // is filled in.
  struct Case {
    int flags;
    const char* folder;
    const char* subfolder;
    const char* name;
    const char* expected;
  } cases[] = {
      {0, "/out", "", "", "/out/playlist.mp4"},
      {0, "/out/", "", "", "/out/playlist.mp4"},
      {0, "/out", "playlist", "", "/out/playlist/playlist.mp4"},
      {0, "/out", "", "renamed.mkv", "/out/renamed.mp4"},
      {kOptionSameFolder, "/out", "", "", "/media/show/playlist.mp4"},
      {kOptionSameFolder, "", "sub", "x", "/media/show/sub/x.mp4"},
      // No destination: no path at all rather than one in the root folder.
      {0, "", "", "", ""},
  };
  for (const Case& c : cases) {
    CConvertTask task;
    // Supplies the two fallbacks seen in the table: the folder /media/show and the base name
    // playlist.
    task.inputPath = QStringLiteral("/media/show/playlist.m3u8");
    task.options.flags = c.flags;
    task.options.outputFolder = QString::fromLatin1(c.folder);
    task.options.outputSubfolder = QString::fromLatin1(c.subfolder);
    task.options.outputName = QString::fromLatin1(c.name);
    EXPECT_EQ(task.MakeOutputPath(QStringLiteral(".mp4")), QString::fromLatin1(c.expected)) << c.expected;
  }
  // The prefix goes before the file name and the folder stays the same. The extension is kept too.
  EXPECT_EQ(CConvertTask::TemporaryOutputPath(QStringLiteral("/out/my film.mp4")),
            QStringLiteral("/out/[converting] my film.mp4"));
  EXPECT_EQ(CConvertTask::TemporaryOutputPath(QStringLiteral("/out/list.m3u8")),
            QStringLiteral("/out/[converting] list.m3u8"));
}

TEST(ConvertTaskInput, ProbesTheFixturesAndTakesThumbnails)
{
  CConvertTask task;
  // SetInput probes the file and takes its thumbnail in one call. The assertion ends the test on
  // failure, because the checks after it rely on the probed data.
  ASSERT_EQ(task.SetInput(FixturePath(QStringLiteral("hls/playlist.m3u8")), nullptr), 0);
  EXPECT_EQ(task.GetInputKind(), 1);
  EXPECT_GT(task.inputSize, 0);
  EXPECT_EQ(task.probeFlags, kProbedInput | kThumbnailInput);
  // Kept as the encoder's picture; decoded only to look at it.
  const QImage thumbnail = QImage::fromData(task.InputThumbnail());
  EXPECT_EQ(thumbnail.size(), QSize(96, 72));  // 320x240 kept at 4:3

  const InputDisplayTexts texts = task.DescribeInput();
  EXPECT_EQ(texts.name, QStringLiteral("playlist.m3u8"));
  EXPECT_EQ(texts.duration, QStringLiteral("0:04"));
  EXPECT_EQ(texts.resolution, QStringLiteral("320 x 240"));
  // Just the unit is checked, so the test does not depend on the exact size of the fixture.
  EXPECT_TRUE(texts.size.endsWith(QStringLiteral(" KB")));

  CConvertTask audio;
  ASSERT_EQ(audio.SetInput(FixturePath(QStringLiteral("audio.mp3")), nullptr), 0);
  EXPECT_EQ(audio.GetInputKind(), 2);
  EXPECT_EQ(audio.probeFlags, kProbedInput);  // no video: no thumbnail
  EXPECT_TRUE(audio.DescribeInput().resolution.isEmpty());

  CConvertTask still;
  // A still picture and a text file are refused with -1, while the animated picture further down
  // is accepted as input.
  EXPECT_EQ(still.SetInput(FixturePath(QStringLiteral("still.png")), nullptr), -1);
  CConvertTask text;
  EXPECT_EQ(text.SetInput(FixturePath(QStringLiteral("not_media.txt")), nullptr), -1);
  CConvertTask gif;
  EXPECT_EQ(gif.SetInput(FixturePath(QStringLiteral("anim.gif")), nullptr), 0);
}

TEST(ConvertTaskInput, ProbeBitsFollowThePath)
{
  CConvertTask task;
  // ProbeInput alone sets the probe bit and takes no thumbnail, unlike SetInput.
  ASSERT_EQ(task.ProbeInput(FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  EXPECT_EQ(task.probeFlags, kProbedInput);
  // A set bit skips the probe for the same file...
  task.inputInfo.duration = 123;
  ASSERT_EQ(task.ProbeInput(FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  // 123 is a marker written over the probed duration. Its survival shows that the second call did
  // not read the file again.
  EXPECT_EQ(task.inputInfo.duration, 123);
  // ...but never stands for another one.
  ASSERT_EQ(task.ProbeInput(FixturePath(QStringLiteral("audio.mp3")), nullptr), 0);
  // Kind 2 belongs to a file with sound but no video, so the new path was really probed although
  // the bit was already set.
  EXPECT_EQ(task.GetInputKind(), 2);
}

TEST(ConvertTaskInput, SecondAndThirdInputsNeedTheirStreamType)
{
  CConvertTask task;
  // The second input has to offer audio and the third subtitles. Each success adds its own bit and
  // keeps the earlier ones, and kProbedInput stays clear because the first input is untouched.
  EXPECT_EQ(task.SetSecondInput(FixturePath(QStringLiteral("audio.mp3")), nullptr), 0);
  EXPECT_EQ(task.probeFlags, kProbedSecondInput);
  EXPECT_EQ(task.SetThirdInput(FixturePath(QStringLiteral("subtitled.mkv")), nullptr), 0);
  EXPECT_EQ(task.probeFlags, kProbedSecondInput | kProbedThirdInput);

  CConvertTask wrong;
  EXPECT_EQ(wrong.SetSecondInput(FixturePath(QStringLiteral("still.png")), nullptr), -1);
  EXPECT_EQ(wrong.SetThirdInput(FixturePath(QStringLiteral("clip.mp4")), nullptr), -1);
  EXPECT_EQ(wrong.SetSecondInput(FixturePath(QStringLiteral("missing.mp3")), nullptr), -1);
}

TEST(ConvertTaskOutput, ProbeOutputSetsKindAndThumbnail)
{
  CConvertTask task;
  // ProbeOutput takes the file from the task, so the output path has to be set before the call.
  task.SetOutputPath(FixturePath(QStringLiteral("clip.mp4")));
  ASSERT_EQ(task.ProbeOutput(nullptr), 0);
  EXPECT_EQ(task.GetOutputKind(), 1);
  // Unlike ProbeInput, one ProbeOutput call also takes the thumbnail when the file has video.
  EXPECT_EQ(task.probeFlags, kProbedOutput | kThumbnailOutput);
  EXPECT_EQ(QImage::fromData(task.OutputThumbnail()).size(), QSize(96, 72));

  CConvertTask audio;
  audio.SetOutputPath(FixturePath(QStringLiteral("audio.mp3")));
  ASSERT_EQ(audio.ProbeOutput(nullptr), 0);
  EXPECT_EQ(audio.GetOutputKind(), 2);
  EXPECT_TRUE(audio.OutputThumbnail().isEmpty());

  CConvertTask missing;
  missing.SetOutputPath(FixturePath(QStringLiteral("nothing.mp4")));
  EXPECT_EQ(missing.ProbeOutput(nullptr), -1);
  // A failed probe leaves the kind at 0, so callers can tell it from video (1) and audio (2).
  EXPECT_EQ(missing.GetOutputKind(), 0);
}
