/*
 * Tests the formats that make more than one file or need more than one encoder pass: GIF with its
 * temporary palette, and HLS with its segments. Some tests run a real conversion through the
 * fixture, then probe the result and list the folders. Others only build the command lines, or run
 * a fake encoder and read back the arguments it logged. The system's temporary folder is shared,
 * so leftovers there are found by comparing listings or by following the logged palette path.
 */
#include "RunnerFixture.h"
#include "catalog/GifFormat.h"
#include "catalog/HlsFormat.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaPreset.h"
#include "engine/process/MediaProbe.h"
#include "media/EncodeJob.h"

#include <QDateTime>

#include <QDir>
#include <QFile>

using namespace tessaly::test;

namespace {

// Files of the temporary folder whose name starts with `prefix`.
QStringList TempFilesStartingWith(const QString& prefix)
{
  // QDir sorts by name unless told otherwise, so two listings of an unchanged folder compare
  // equal.
  return QDir(QDir::tempPath()).entryList({prefix + QLatin1Char('*')}, QDir::Files);
}

QString ReadText(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(RunnerTest, GifIsMadeInTwoPassesAndLeavesNoPalette)
{
  // Other programs may keep palette files here too, so the test asks for an unchanged list and not
  // for an empty one.
  const QStringList palettesBefore = TempFilesStartingWith(QStringLiteral("palette"));
  auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_gif");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QStringLiteral("clip.gif")));
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_EQ(output.formatName, QStringLiteral("gif"));
  EXPECT_EQ(TempFilesStartingWith(QStringLiteral("palette")), palettesBefore);

  // An audio-only input cannot become a GIF: nothing is run, nothing is left.
  auto audio = ConvertTask(FixturePath(QStringLiteral("audio.mp3")), "VF_gif");
  // This task shares the output folder with the first, so clip.gif from that run is the one entry
  // that may remain.
  EXPECT_EQ(Run(*audio), RunOutcome::Failed);
  EXPECT_EQ(audio->GetStatus().text, QStringLiteral("Failed to convert"));
  EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("clip.gif")});
  EXPECT_EQ(TempFilesStartingWith(QStringLiteral("palette")), palettesBefore);
}

TEST_F(RunnerTest, HlsKeepsEverySegmentUnderTheFinalTitle)
{
  auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_hls");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  const QString playlist = QDir(out).filePath(QStringLiteral("clip.m3u8"));
  EXPECT_EQ(task->OutputPath(), playlist);
  const QStringList files = FolderEntries(out);
  ASSERT_TRUE(files.contains(QStringLiteral("clip-0000.ts"))) << files.join(QLatin1Char(' ')).toStdString();
  // A file left under a working title would match neither pattern and fail here.
  for (const QString& file : files)
    EXPECT_TRUE(file == QStringLiteral("clip.m3u8") || file.startsWith(QStringLiteral("clip-"))) << file.toStdString();
  const QString text = ReadText(playlist);
  // The newline in front pins the entry to the start of its line, so the segment is named without
  // a folder and the playlist can be moved together with its segments.
  EXPECT_TRUE(text.contains(QStringLiteral("\nclip-0000.ts")));
  EXPECT_TRUE(text.contains(QStringLiteral("#EXT-X-ENDLIST")));
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, playlist, nullptr), 0);
  // Durations are in microseconds: 4000000 / 1e6 is 4 seconds, with 0.2 allowed either way.
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
}

}  // namespace

namespace {

// The argument lists the fake encoder was started with, one per run.
QList<QStringList> LoggedRuns(const QString& log)
{
  // One line is one run, with its arguments parted by tabs. Blank lines are dropped, but an empty
  // argument is kept, so positions counted from either end hold.
  QList<QStringList> runs;
  for (const QString& line : ReadText(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    runs << line.split(QLatin1Char('\t'));
  return runs;
}

QString ValueAfter(const QStringList& args, const char* option)
{
  // The first occurrence counts. An option that is absent, or that stands last with nothing after
  // it, gives a null string instead of reading past the end.
  const qsizetype at = args.indexOf(QString::fromLatin1(option));
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

TEST(GifFormat, PassesUseThePresetOrTheSourceAndTheScratchPalette)
{
  CMediaFormat* gif = Catalog().FindFormat(QStringLiteral("VF_gif"));
  ASSERT_NE(gif, nullptr);
  CMediaInfo clip;
  ASSERT_EQ(ProbeMedia(clip, FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  const QString palette = QStringLiteral("/tmp/scratch palette.bmp");
  struct Case {
    // A preset without a rate (0/0) gives 5/1. With 15/2 the output rate and the filter agree at
    // 7.5, while 1/20 is passed on as the output rate but the filter still samples at 5.
    int rateNum, rateDen;
    const char* rate;
    const char* fps;
  } cases[] = {{0, 0, "5/1", "5.000000"}, {1, 20, "1/20", "5.000000"}, {15, 2, "15/2", "7.500000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CMediaPreset preset;
    preset.record.frameRateNum = c.rateNum;
    preset.record.frameRateDen = c.rateDen;
    CEncodeJob job;
    job.input1Path = FixturePath(QStringLiteral("clip.mp4"));
    job.outputPath = QStringLiteral("/out/clip.gif");
    // Passes receives only the job and the palette path, so the preset and the probed clip can
    // reach the two command lines only through this earlier call.
    ASSERT_EQ(gif->PrepareTask(job, preset, clip, nullptr), 0);
    EXPECT_EQ(gif->ScratchSuffix(), QStringLiteral(".bmp"));
    std::vector<CEncodeJob> passes = gif->Passes(job, palette);
    ASSERT_EQ(passes.size(), 2u);
    QList<QStringList> runs;
    for (CEncodeJob& pass : passes) {
      pass.Normalize();
      runs << BuildEncoderArguments(pass).arguments;
    }
    const QString scale = QStringLiteral("fps=%1,scale=320:240:flags=lanczos").arg(QString::fromLatin1(c.fps));
    EXPECT_EQ(ValueAfter(runs[0], "-filter:v"), scale + QStringLiteral(",palettegen"));
    // The second-last argument is the file a pass writes, with "-y" closing the list, as the end
    // of the second pass confirms. The first pass therefore writes the palette.
    EXPECT_EQ(runs[0].at(runs[0].size() - 2), palette);
    // The order of the inputs matters: the filter below takes the palette as [1:v], the second
    // input counted from zero.
    EXPECT_EQ(runs[1].mid(runs[1].indexOf(QStringLiteral("-i")), 4),
              (QStringList{QStringLiteral("-i"), job.input1Path, QStringLiteral("-i"), palette}));
    EXPECT_EQ(ValueAfter(runs[1], "-s"), QStringLiteral("320x240"));
    EXPECT_EQ(ValueAfter(runs[1], "-r"), QString::fromLatin1(c.rate));
    EXPECT_EQ(ValueAfter(runs[1], "-codec:v"), QStringLiteral("gif"));
    EXPECT_EQ(ValueAfter(runs[1], "-f"), QStringLiteral("gif"));
    EXPECT_TRUE(runs[1].contains(QStringLiteral("-an")));
    EXPECT_EQ(ValueAfter(runs[1], "-filter_complex"), scale + QStringLiteral(" [x]; [x][1:v] paletteuse"));
    EXPECT_EQ(runs[1].last(), QStringLiteral("-y"));
    EXPECT_EQ(runs[1].at(runs[1].size() - 2), job.outputPath);
  }
}

// GIF has no pixel aspect ratio: a preset's size is a box the picture fits in
// with its own shape, never a stretch.
TEST(GifFormat, PresetSizeIsABoxThatKeepsThePicturesShape)
{
  // The side that fills the box first sets the scale, and odd results go down to even. 720x1280 at
  // height 240 would be 135 wide and becomes 134; the box 241x161 is used as 240 wide, where
  // 1920x1080 would be 135 high and also becomes 134.
  const struct {
    QSize source, box, fitted;
  } cases[] = {
      {{1280, 720}, {320, 240}, {320, 180}},                                        // wide into 4:3: full width
      {{720, 1280}, {320, 240}, {134, 240}},                                        // tall: full height, even width
      {{320, 240}, {320, 240}, {320, 240}},                                         // same shape: the box
      {{1000, 1000}, {320, 240}, {240, 240}}, {{160, 90}, {320, 240}, {320, 180}},  // small sources grow to the box
      {{1920, 1080}, {241, 161}, {240, 134}},                                       // odd boxes: even sides inside them
      {{0, 0}, {320, 240}, {320, 240}},                                             // unknown source: the box
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitInsideBox(c.source, c.box), c.fitted) << c.source.width() << "x" << c.source.height();

  // A 16:9 picture with the "320 x 240" preset: 320 x 180 on the command line.
  CMediaFormat* gif = Catalog().FindFormat(QStringLiteral("VF_gif"));
  ASSERT_NE(gif, nullptr);
  CMediaInfo wide;
  ASSERT_EQ(ProbeMedia(wide, FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  // The clip is itself 320x240 and would fill the box exactly, so its probed size is changed to a
  // wide one. No encoder runs here, so the real file need not match.
  for (auto& stream : wide.streams) {
    if (stream->type == kStreamVideo) {
      stream->width = 1280;
      stream->height = 720;
    }
  }
  CMediaPreset preset;
  preset.record.width = 320;
  preset.record.height = 240;
  CEncodeJob job;
  job.input1Path = FixturePath(QStringLiteral("clip.mp4"));
  job.outputPath = QStringLiteral("/out/clip.gif");
  ASSERT_EQ(gif->PrepareTask(job, preset, wide, nullptr), 0);
  std::vector<CEncodeJob> passes = gif->Passes(job, QStringLiteral("/tmp/palette.bmp"));
  ASSERT_EQ(passes.size(), 2u);
  passes[1].Normalize();
  const QStringList args = BuildEncoderArguments(passes[1]).arguments;
  EXPECT_EQ(ValueAfter(args, "-s"), QStringLiteral("320x180"));
  EXPECT_TRUE(ValueAfter(args, "-filter_complex").contains(QStringLiteral("scale=320:180:")))
      << args.join(u' ').toStdString();
}

TEST_F(RunnerTest, GifPaletteHasAFreeNameOfItsOwnAndIsRemoved)
{
  auto task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_gif");
  task->takeThumbnails = false;
  // The log path goes into the environment before the run because a child process gets its copy
  // when it starts. It is removed again at the end, since later tests in this process would
  // inherit it.
  const QString log = dir.filePath(QStringLiteral("encoder.log"));
  ::setenv("FAKE_ENCODER_LOG", log.toLocal8Bit().constData(), 1);
  ScopedFakeEncoder fake("success");
  // Another conversion's palette is in the way: the run never uses that name.
  const QString taken = QDir(QDir::tempPath()).filePath(QStringLiteral("palette.bmp"));
  QFile busy(taken);
  ASSERT_TRUE(busy.open(QIODevice::WriteOnly));
  busy.close();

  EXPECT_EQ(Run(*task), RunOutcome::Completed);
  const QList<QStringList> runs = LoggedRuns(log);
  ASSERT_EQ(runs.size(), 2);
  // The palette's name is not known beforehand, so it is read from the first pass's arguments. The
  // second pass must name the same file, and it must be gone once the run returns.
  const QString palette = runs[0].at(runs[0].size() - 2);
  EXPECT_NE(palette, taken);
  EXPECT_TRUE(palette.startsWith(QDir::tempPath() + QStringLiteral("/tessaly-"))) << palette.toStdString();
  EXPECT_TRUE(palette.endsWith(QStringLiteral(".bmp")));
  EXPECT_TRUE(runs[1].contains(palette));
  EXPECT_FALSE(QFileInfo::exists(palette));
  QFile::remove(taken);
  ::unsetenv("FAKE_ENCODER_LOG");
}

TEST(HlsFormat, RemovesOnlyTheSegmentsOfTheFailedRun)
{
  QTemporaryDir dir;
  // A failed ASSERT_TRUE leaves only this lambda, so the test would carry on without that file.
  auto make = [&](const char* name, const QDateTime& when) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Without the flush, the buffered byte would be written on closing and replace the time set
    // below with the current one.
    file.flush();
    file.setFileTime(when, QFileDevice::FileModificationTime);
  };
  const QDateTime start = QDateTime::currentDateTimeUtc();
  make("t-0000.ts", start.addSecs(5));
  make("t-0001.ts", start.addSecs(-3600));  // an earlier run's
  make("t-0002.ts", start.addSecs(5));
  make("t-0004.ts", start.addSecs(5));  // after a gap: not one of this run's
  // Numbers are followed upwards from 0000. The old 0001 is spared but does not end the walk, so
  // 0002 is still removed; the missing 0003 does end it, and 0004 stays although its time is
  // recent.
  CHlsFormat::RemoveSegmentsWrittenSince(dir.filePath(QStringLiteral("t-%04d.ts")), start);
  EXPECT_EQ(FolderEntries(dir.path()), (QStringList{QStringLiteral("t-0001.ts"), QStringLiteral("t-0004.ts")}));
}

}  // namespace
