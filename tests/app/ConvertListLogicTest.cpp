#include "app/FormatList.h"
#include "app/SourceFiles.h"
#include "app/TaskRowView.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaTypes.h"
#include "engine/task/ConvertTask.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

using tessaly::test::WriteBytes;

TEST(FormatList, HeadersAndInitialChoice)
{
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  const std::vector<FormatListItem> items = BuildFormatList(catalog);
  ASSERT_GT(items.size(), 3u);
  EXPECT_TRUE(items[0].isCategory);
  EXPECT_FALSE(items[1].isCategory);
  for (const FormatListItem& item : items)
    EXPECT_TRUE(item.isCategory || !(item.item->flags & MEDIA_HIDDEN));

  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"VF_mp4", "VF_mp4"},
      {"af_MP3", "AF_mp3"},         // any letter case
      {"VF_nonexistent", nullptr},  // item 1: the first format after the first header
      {"", nullptr},
  };
  for (const Case& test : cases) {
    const int item = InitialFormatItem(items, QString::fromLatin1(test.key));
    ASSERT_GE(item, 0);
    if (test.expected)
      EXPECT_EQ(FormatOfItem(items[item])->key, QString::fromLatin1(test.expected)) << test.key;
    else
      EXPECT_EQ(item, 1) << test.key;
  }
  // Headers skip forward to the next format.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].isCategory) {
      const int next = NextFormatItem(items, static_cast<int>(i));
      ASSERT_GT(next, static_cast<int>(i));
      EXPECT_FALSE(items[next].isCategory);
    }
  }
  EXPECT_EQ(NextFormatItem(items, static_cast<int>(items.size())), -1);
}

TEST(FormatList, HiddenFormatsAreLeftOut)
{
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  std::vector<CMediaFormat*> visible;
  for (const auto& format : catalog.categories[0]->formats) {
    if (!(format->flags & MEDIA_HIDDEN))
      visible.push_back(format.get());
  }
  ASSERT_GT(visible.size(), 2u);
  visible[0]->flags |= MEDIA_HIDDEN;
  const std::vector<FormatListItem> items = BuildFormatList(catalog);
  EXPECT_EQ(FormatOfItem(items[1]), visible[1]);
  EXPECT_EQ(InitialFormatItem(items, visible[0]->key), 1);  // hidden: not found
  EXPECT_EQ(InitialFormatItem({}, QStringLiteral("VF_mp4")), -1);
}

TEST(FormatList, PresetsEndWithCustomAndRememberTheChoice)
{
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  CMediaFormat* mp4 = catalog.FindFormat(QStringLiteral("VF_mp4"));
  ASSERT_NE(mp4, nullptr);
  const std::vector<PresetListItem> items = BuildPresetList(*mp4);
  ASSERT_EQ(items.size(), mp4->presets.size() + 1);
  EXPECT_TRUE(items.back().custom);
  EXPECT_EQ(items.back().label, QStringLiteral("Custom"));
  EXPECT_EQ(PresetItemByName(*mp4, items, QStringLiteral("custom")), static_cast<int>(items.size()) - 1);
  EXPECT_EQ(PresetItemByName(*mp4, items, QStringLiteral("no such preset")), 0);
  const int count = static_cast<int>(items.size());
  EXPECT_EQ(PresetItemOnFormatChange(*mp4, 2, count), 2);
  EXPECT_EQ(PresetItemOnFormatChange(*mp4, -1, count), mp4->defaultPresetIndex);
  EXPECT_EQ(PresetItemOnFormatChange(*mp4, count + 5, count), mp4->defaultPresetIndex);
}

TEST(TaskRowView, Texts)
{
  EXPECT_EQ(JoinStatusText(QStringLiteral("Failed"), QStringLiteral("cannot find input file")),
            QStringLiteral("Failed: cannot find input file"));
  EXPECT_EQ(JoinStatusText(QStringLiteral("Completed"), QString()), QStringLiteral("Completed"));
  // A 1000-pixel list with a 17-pixel scroll bar.
  EXPECT_EQ(SharedColumnWidth(1000, 40, 160, 17), 390);
  EXPECT_EQ(SharedColumnWidth(300, 40, 160, 17), 100);

  struct Case {
    int64_t doneUs, totalUs, elapsedMs;
    const char* expected;
  } cases[] = {
      {30'000'000, 60'000'000, 1'000, ""},  // too early to say
      {30'000'000, 60'000'000, 10'000, "0:10 left"},
      {10'000'000, 7'200'000'000LL, 5'000, "59:55 left"},
      {0, 60'000'000, 10'000, ""},
      {60'000'000, 60'000'000, 10'000, ""},
      {10'000'000, 0, 10'000, ""},
  };
  for (const Case& test : cases)
    EXPECT_EQ(TimeLeftText(test.doneUs, test.totalUs, test.elapsedMs), QString::fromLatin1(test.expected))
        << test.doneUs << " " << test.elapsedMs;
}

// The first seconds of a run are the tools opening the input: no estimate
// until the rate has settled, then one from the recent rate.
TEST(TaskRowView, TimeLeftWaitsForASteadyRate)
{
  CTimeLeftEstimate estimate;
  // Two seconds of little progress, then 2 s of media per second of a 60 s run.
  int64_t doneUs = 0;
  int64_t ms = 0;
  auto step = [&](int64_t rateUsPerMs) {
    ms += 500;
    doneUs += rateUsPerMs * 500;
    estimate.Add(ms, doneUs);
  };
  for (int i = 0; i < 4; ++i)
    step(50);
  EXPECT_EQ(estimate.Text(60'000'000), QString());
  for (int i = 0; i < 4; ++i)
    step(2000);
  // A ten-times-slower start against a steady middle is not an estimate yet.
  EXPECT_FALSE(estimate.IsSteady());
  EXPECT_EQ(estimate.Text(60'000'000), QString());
  for (int i = 0; i < 4; ++i)
    step(2000);
  ASSERT_TRUE(estimate.IsSteady());
  // What is left of the media at the recent 2 s per second, to the nearest second.
  const int64_t leftSeconds = (60'000'000 - doneUs + 1'000'000) / 2'000'000;
  EXPECT_EQ(estimate.Text(60'000'000), QStringLiteral("0:%1 left").arg(leftSeconds, 2, 10, QLatin1Char('0')));

  estimate.Reset();
  EXPECT_FALSE(estimate.IsSteady());
  EXPECT_EQ(estimate.Text(60'000'000), QString());
}

// A running row always shows that it moves: a first pass that measures nothing
// until its end and a recording, which has no end, get a busy bar.
TEST(TaskRowView, PassesAndRecordingsShowThatTheyMove)
{
  const struct {
    int pass;
    int passCount;
    bool recording;
    int64_t currentUs;
    const char* text;
    int progressMode;
  } cases[] = {
      {1, 2, false, 0, "Converting \u00b7 pass 1 of 2", kProgressBusy},
      {1, 2, false, 15'000'000, "Converting 25% \u00b7 pass 1 of 2", kProgressConverting},
      {2, 2, false, 30'000'000, "Converting 50% \u00b7 pass 2 of 2", kProgressConverting},
      {0, 0, false, 0, "Converting 0%", kProgressConverting},
      {0, 0, false, 30'000'000, "Converting 50%", kProgressConverting},
      {0, 0, true, 25'000'000, "Recording 0:25", kProgressBusy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CConvertTask task;
    task.state = kStateRunning;
    task.stage = kStageConverting;
    task.pass = c.pass;
    task.passCount = c.passCount;
    task.recording = c.recording;
    EncoderProgress progress;
    progress.totalDuration = c.recording ? 0 : 60'000'000;
    progress.currentTime = c.currentUs;
    task.SetEncoderProgress(progress);
    TaskRowView view;
    ApplyTaskProgress(view, task, 1'000);
    EXPECT_EQ(view.statusText, QString::fromUtf8(c.text));
    EXPECT_EQ(view.progressMode, c.progressMode);
  }
}

TEST(TaskRowView, FailedTaskShowsItsReason)
{
  CConvertTask task;
  task.state = kStateFinished;
  task.result = kResultFailed;
  task.subResult = kSubResultConvertFailed;
  task.SetEncoderErrorTail(QStringLiteral("Opening input\nNo space left on device"));
  TaskRowView view;
  // The size and time the encoder reached belong to a file that is gone.
  view.outputSize = QStringLiteral("2,716 KB");
  view.outputDuration = QStringLiteral("0:08 / 0:08");
  ApplyTaskChange(view, task);
  EXPECT_TRUE(view.outputSize.isEmpty());
  EXPECT_TRUE(view.outputDuration.isEmpty());
  EXPECT_EQ(view.image, 240);
  EXPECT_EQ(view.statusText, QStringLiteral("Failed to convert: No space left on device"));
  EXPECT_TRUE(view.statusToolTip.startsWith(view.statusText));

  task.error = kErrorInputMissing;
  ApplyTaskChange(view, task);
  EXPECT_EQ(view.statusText, QStringLiteral("Failed to convert: cannot find input file"));
}

// The engine keeps a thumbnail as the encoder's picture; the row decodes it
// once and shows it again after the view was cleared for a new run.
namespace {

// A plain picture of that colour and size, as the JPEG bytes a thumbnail is kept as.
QByteArray JpegPicture(Qt::GlobalColor color, int width, int height)
{
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

}  // namespace

TEST(TaskRowView, ThumbnailIsDecodedOnceAndShownAgainAfterARun)
{
  const QByteArray picture = JpegPicture(Qt::red, 96, 72);
  ASSERT_FALSE(picture.isEmpty());

  CConvertTask task;
  task.SetInputThumbnail(picture);
  TaskRowView view;
  ApplyTaskInput(view, task);
  ASSERT_EQ(view.inputThumbnail.size(), QSize(96, 72));
  const qint64 decoded = view.inputThumbnail.cacheKey();
  ApplyTaskInput(view, task);
  EXPECT_EQ(view.inputThumbnail.cacheKey(), decoded) << "the same picture is not decoded again";

  task.state = kStateFinished;
  task.result = kResultCompleted;
  task.SetOutputThumbnail(picture);
  ApplyTaskChange(view, task);
  EXPECT_EQ(view.outputThumbnail.size(), QSize(96, 72));
  // A new run clears what the row shows; the same picture afterwards shows again.
  view.outputThumbnail = QImage();
  ApplyTaskChange(view, task);
  EXPECT_EQ(view.outputThumbnail.size(), QSize(96, 72));

  // A reader decodes ahead; the row then takes the image instead of decoding it.
  const QByteArray other = JpegPicture(Qt::blue, 64, 36);
  ASSERT_FALSE(other.isEmpty());
  const int waiting = ThumbnailsDecodedAhead();
  std::thread reader([&] { DecodeThumbnailAhead(other); });
  reader.join();
  EXPECT_EQ(ThumbnailsDecodedAhead(), waiting + 1);
  task.SetInputThumbnail(other);
  ApplyTaskInput(view, task);
  EXPECT_EQ(view.inputThumbnail.size(), QSize(64, 36));
  EXPECT_EQ(ThumbnailsDecodedAhead(), waiting);

  // Gone from the task: gone from the row; bytes that are no picture show none.
  task.SetInputThumbnail({});
  ApplyTaskInput(view, task);
  EXPECT_TRUE(view.inputThumbnail.isNull());
  task.SetInputThumbnail(QByteArray("\xFF\xD8\xFF broken"));
  ApplyTaskInput(view, task);
  EXPECT_TRUE(view.inputThumbnail.isNull());
}

TEST(SourceFiles, PlaylistAndItsLocalFilesOnly)
{
  QTemporaryDir dir;
  const QString root = dir.filePath(QStringLiteral("show"));
  WriteBytes(root + QStringLiteral("/a.ts"), "x");
  WriteBytes(root + QStringLiteral("/sub/b.ts"), "x");
  WriteBytes(root + QStringLiteral("/key.bin"), "k");
  WriteBytes(root + QStringLiteral("/init.mp4"), "i");
  WriteBytes(root + QStringLiteral("/v1/list.m3u8"), "#EXTM3U\n#EXTINF:1,\nv.ts\n");
  WriteBytes(root + QStringLiteral("/v1/v.ts"), "x");
  WriteBytes(dir.filePath(QStringLiteral("outside.ts")), "x");
  WriteBytes(root + QStringLiteral("/unrelated.ts"), "x");
  WriteBytes(root + QStringLiteral("/master.m3u8"), "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv1/list.m3u8\n");
  WriteBytes(root + QStringLiteral("/play.m3u8"),
             "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n#EXT-X-MAP:URI=\"init.mp4\"\n"
             "#EXTINF:1,\na.ts\n#EXTINF:1,\nsub/b.ts?token=1\n#EXTINF:1,\n../outside.ts\n"
             "#EXTINF:1,\nhttp://example.invalid/c.ts\n#EXTINF:1,\nmissing.ts\n#EXTINF:1,\na.ts\n");

  QStringList files = CollectSourceFiles(root + QStringLiteral("/play.m3u8"));
  for (QString& file : files)
    file = QDir(root).relativeFilePath(file);
  files.sort();
  EXPECT_EQ(files, QStringList({QStringLiteral("a.ts"), QStringLiteral("init.mp4"), QStringLiteral("key.bin"),
                                QStringLiteral("play.m3u8"), QStringLiteral("sub/b.ts")}));

  files = CollectSourceFiles(root + QStringLiteral("/master.m3u8"));
  for (QString& file : files)
    file = QDir(root).relativeFilePath(file);
  files.sort();
  EXPECT_EQ(files,
            QStringList({QStringLiteral("master.m3u8"), QStringLiteral("v1/list.m3u8"), QStringLiteral("v1/v.ts")}));

  // Not a playlist: the file alone.
  EXPECT_EQ(CollectSourceFiles(root + QStringLiteral("/a.ts")).size(), 1);
  EXPECT_TRUE(CollectSourceFiles(root + QStringLiteral("/none.m3u8")).isEmpty());
}
