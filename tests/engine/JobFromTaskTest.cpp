/*
 * Checks how the options of a CConvertTask end up in a CEncodeJob and from there in the encoder's
 * command line. Display runs the whole path: FillJobFromTask, then Normalize, then
 * BuildEncoderArguments. The table tests change one thing on a fresh task and compare the full
 * text, so an option that leaks in unasked also fails. The other tests read the job directly.
 * FillJobFromTask may also correct the task it is given, so it is not a pure copy.
 */
#include "engine/run/JobFromTask.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

using tessaly::test::FixturePath;

namespace {

QString Display(CConvertTask& task, const QString& temporary = {})
{
  CEncodeJob job;
  EXPECT_EQ(FillJobFromTask(task, job, temporary), 0);
  // The job is normalized before it is rendered, so the expected strings describe the normalized
  // job and not the raw result of the fill.
  job.Normalize();
  return BuildEncoderArguments(job).display;
}

// Sets the paths without probing, so these tests need no real files and the command holds nothing
// that comes from the input's streams.
void PlainTask(CConvertTask& task)
{
  task.inputPath = QStringLiteral("/in/a.m3u8");
  task.SetOutputPath(QStringLiteral("/out/a.mp4"));
}

}  // namespace

TEST(JobFromTask, CutVolumeAndPictureOptions)
{
  // Volume is scaled so that 100 percent equals 256: 150 * 256 / 100 = 384 and 50 gives 128. The
  // value 100 changes nothing and is left out, and so is a negative one, while 0 is a real setting
  // that silences the sound. A cut start of 50 ms is too small to produce a seek.
  struct Case {
    const char* label;
    std::function<void(CConvertOptions&)> change;
    const char* display;
  } cases[] = {
      {"nothing", [](CConvertOptions&) {}, "-i \"/in/a.m3u8\" \"/out/a.mp4\" -y"},
      {"cut 90.5 s to 150 s",
       [](CConvertOptions& o) {
         // The times are in milliseconds. The length is 150000 - 90500 = 59500, written as
         // 0:00:59.500, and it appears both before the input and before the output.
         o.cutStart = 90500;
         o.cutEnd = 150000;
       },
       "-ss 0:01:30.500 -t 0:00:59.500 -i \"/in/a.m3u8\" -t 0:00:59.500 \"/out/a.mp4\" -y"},
      {"cut start 50 ms", [](CConvertOptions& o) { o.cutStart = 50; }, "-i \"/in/a.m3u8\" \"/out/a.mp4\" -y"},
      {"cut end only", [](CConvertOptions& o) { o.cutEnd = 30000; },
       "-t 0:00:30.000 -i \"/in/a.m3u8\" -t 0:00:30.000 \"/out/a.mp4\" -y"},
      {"cut end equal to start",
       [](CConvertOptions& o) {
         // A cut of zero length counts as no end at all: the seek stays and the -t options vanish,
         // so the rest of the input is converted.
         o.cutStart = 10000;
         o.cutEnd = 10000;
       },
       "-ss 0:00:10.000 -i \"/in/a.m3u8\" \"/out/a.mp4\" -y"},
      {"volume 100", [](CConvertOptions& o) { o.volumePercent = 100; }, "-i \"/in/a.m3u8\" \"/out/a.mp4\" -y"},
      {"volume 150", [](CConvertOptions& o) { o.volumePercent = 150; }, "-i \"/in/a.m3u8\" -vol 384 \"/out/a.mp4\" -y"},
      {"volume 0", [](CConvertOptions& o) { o.volumePercent = 0; }, "-i \"/in/a.m3u8\" -vol 0 \"/out/a.mp4\" -y"},
      {"volume 50", [](CConvertOptions& o) { o.volumePercent = 50; }, "-i \"/in/a.m3u8\" -vol 128 \"/out/a.mp4\" -y"},
      {"negative volume", [](CConvertOptions& o) { o.volumePercent = -10; }, "-i \"/in/a.m3u8\" \"/out/a.mp4\" -y"},
      {"picture",
       [](CConvertOptions& o) {
         // All picture changes share one -filter:v option, joined by commas: the 90 degree turn
         // becomes transpose=1 and comes ahead of the flip and the grey filter.
         o.rotate = 90;
         o.flipHorizontal = 1;
         o.grayscale = 1;
       },
       "-i \"/in/a.m3u8\" -filter:v \"transpose=1,hflip,hue=s=0\" \"/out/a.mp4\" -y"},
      {"flips and negate",
       [](CConvertOptions& o) {
         // The vertical flip is listed before the horizontal one, and negate comes last.
         o.flipVertical = 1;
         o.flipHorizontal = 1;
         o.negate = 1;
       },
       "-i \"/in/a.m3u8\" -filter:v \"vflip,hflip,negate\" \"/out/a.mp4\" -y"},
  };
  for (const auto& c : cases) {
    // A fresh task for each case, because filling a job can change the task's options.
    CConvertTask task;
    PlainTask(task);
    c.change(task.options);
    EXPECT_EQ(Display(task), QString::fromLatin1(c.display)) << c.label;
  }
}

TEST(JobFromTask, CutEndNotAfterStartIsClearedInTheTask)
{
  CConvertTask task;
  PlainTask(task);
  task.options.cutStart = 20000;
  task.options.cutEnd = 15000;
  CEncodeJob job;
  // The end lies 5 s before the start. The fill resets it to -1 in the task itself, so later
  // readers of the options see no end either.
  FillJobFromTask(task, job, {});
  EXPECT_EQ(task.options.cutEnd, -1);
  // The start survives on its own, and both durations are 0, which means no limit.
  EXPECT_EQ(job.input1Seek, 20000);
  EXPECT_EQ(job.input1Duration, 0);
  EXPECT_EQ(job.outputDuration, 0);
}

TEST(JobFromTask, TemporaryOutputAndSegmentNames)
{
  CConvertTask task;
  task.inputPath = QStringLiteral("/in/a.m3u8");
  task.SetOutputPath(QStringLiteral("/out/My Show.m3u8"));
  CEncodeJob job;
  FillJobFromTask(task, job, CConvertTask::TemporaryOutputPath(task.OutputPath()));
  EXPECT_EQ(job.outputPath, QStringLiteral("/out/[converting] My Show.m3u8"));
  // Segments carry the final title; only the playlist is renamed at the end.
  EXPECT_EQ(job.hlsSegmentPattern, QStringLiteral("/out/[converting] My Show-%04d.ts"));

  // The same job is filled again without a temporary path. The pattern from the first fill must be
  // cleared, or the segments would keep the temporary name.
  FillJobFromTask(task, job, {});
  EXPECT_EQ(job.outputPath, QStringLiteral("/out/My Show.m3u8"));
  EXPECT_TRUE(job.hlsSegmentPattern.isEmpty());
}

TEST(JobFromTask, StreamChoicesAndInputNumbers)
{
  CConvertTask probed;
  ASSERT_EQ(probed.ProbeInput(FixturePath(QStringLiteral("subtitled.mkv")), nullptr), 0);
  // The cases below rely on this layout: video is stream 0, audio 1 and subtitles 2.
  ASSERT_EQ(probed.inputInfo.streams.size(), 3u);
  const QString in = QStringLiteral("-i \"%1\" ").arg(probed.inputPath);

  struct Case {
    const char* label;
    std::function<void(CConvertTask&)> change;
    QString display;
  } cases[] = {
      {"defaults map nothing", [](CConvertTask&) {}, in + QStringLiteral("\"/out/a.mkv\" -y")},
      {"selected streams by position",
       [](CConvertTask& t) {
         // The selections count within their own type, so each 0 means the first stream of that
         // kind. The -map options use the number within the file, hence 0:0, 0:1 and 0:2.
         t.inputInfo.selectedVideo = 0;
         t.inputInfo.selectedAudio = 0;
         t.inputInfo.selectedSubtitle = 0;
       },
       in + QStringLiteral("-map 0:0 -map 0:1 -map 0:2 \"/out/a.mkv\" -y")},
      {"dropped types",
       [](CConvertTask& t) {
         // The value -2 drops a type on purpose, unlike the default, which leaves the choice to
         // the encoder.
         t.inputInfo.selectedVideo = -2;
         t.inputInfo.selectedAudio = -2;
         t.inputInfo.selectedSubtitle = -2;
       },
       in + QStringLiteral("-vn -an -sn \"/out/a.mkv\" -y")},
      {"out of range",
       [](CConvertTask& t) {
         // The file has one stream of each kind, so both positions are past the end. They act like
         // the default instead of failing or mapping a stream that does not exist.
         t.inputInfo.selectedVideo = 3;
         t.inputInfo.selectedSubtitle = 1;
       },
       in + QStringLiteral("\"/out/a.mkv\" -y")},
      {"audio from the second input",
       [](CConvertTask& t) {
         // ASSERT_EQ returns from this lambda only, so after a failure the loop still goes on to
         // compare the display text.
         ASSERT_EQ(t.SetSecondInput(FixturePath(QStringLiteral("audio.mp3")), nullptr), 0);
         t.inputInfo.selectedAudio = -2;  // ignored: the second input decides
         t.secondInputInfo.selectedAudio = 0;
       },
       in + QStringLiteral("-i \"%1\" -map 1:0 \"/out/a.mkv\" -y").arg(FixturePath(QStringLiteral("audio.mp3")))},
      {"subtitles from the third input",
       [](CConvertTask& t) {
         // The third input is set without a second one. It then becomes input 1 on the command
         // line, and its subtitles are stream 2 of that file, hence 1:2.
         ASSERT_EQ(t.SetThirdInput(FixturePath(QStringLiteral("subtitled.mkv")), nullptr), 0);
         t.thirdInputInfo.selectedSubtitle = 0;
       },
       in + QStringLiteral("-i \"%1\" -map 1:2 \"/out/a.mkv\" -y").arg(FixturePath(QStringLiteral("subtitled.mkv")))},
  };
  for (const auto& c : cases) {
    CConvertTask task;
    ASSERT_EQ(task.ProbeInput(probed.inputPath, nullptr), 0);
    task.SetOutputPath(QStringLiteral("/out/a.mkv"));
    c.change(task);
    EXPECT_EQ(Display(task), c.display) << c.label;
  }
}
