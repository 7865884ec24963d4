/*
 * Runs conversion and merge tasks through the fixture's Run and judges them by what they leave:
 * the outcome and status, the files in the output folder, and a new probe of the output's
 * container, streams and duration. Inputs are fixture files, generated clips, or copies under dir
 * that a test can cut, rename or replace; results mostly go to out. Conversions are built with
 * ConvertTask, merges with ByteMergeTask or by hand, and a merge's method is read back after the
 * run because the run may choose or change it. The overwrite tests share one merge whose target
 * already exists and vary the stored policy or the queued answers.
 */
#include "RunnerFixture.h"
#include "engine/process/MediaProbe.h"
#include "engine/tools/MediaTools.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tessaly::test;

namespace {

// Gives seg000.ts to seg003.ts in playing order. Tests build the expected bytes of a merge by
// reading this list from front to back, so the order matters.
QStringList FixtureSegments()
{
  QStringList segments;
  for (int i = 0; i < 4; ++i)
    segments << FixturePath(QStringLiteral("hls/seg%1.ts").arg(i, 3, 10, QLatin1Char('0')));
  return segments;
}

// A merge task of the given segments, to a folder and a name.
std::unique_ptr<CConvertTask> ByteMergeTask(const QStringList& segments, const QString& folder, const QString& name)
{
  // mergeMethod is left untouched, so the run decides how to join unless the test sets it. Despite
  // the function's name the task may well end up with the encoder.
  auto task = std::make_unique<CConvertTask>();
  task->kind = kTaskMerge;
  task->segments = segments;
  task->options.outputFolder = folder;
  task->options.outputName = name;
  return task;
}

TEST_F(RunnerTest, ConvertsThePlaylistToMp4WithTheSourceDuration)
{
  const QString input = FixturePath(QStringLiteral("hls/playlist.m3u8"));
  auto task = ConvertTask(input, "VF_mp4");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  EXPECT_EQ(task->result.load(), kResultCompleted);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Completed"));
  EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QStringLiteral("playlist.mp4")));
  EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("playlist.mp4")});  // no temporary name left

  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  ASSERT_NE(output.SelectedVideo(), nullptr);
  ASSERT_NE(output.SelectedAudio(), nullptr);
  EXPECT_EQ(output.SelectedVideo()->codecName, QStringLiteral("h264"));
  EXPECT_EQ(output.SelectedAudio()->codecName, QStringLiteral("aac"));
  // Durations are in microseconds, hence the division; the output may differ from the source by a
  // tenth of a second.
  EXPECT_NEAR(output.duration / 1e6, task->inputInfo.duration / 1e6, 0.1);

  // The whole sequence is compared, repeats included, so a stage report that is added, dropped or
  // moved fails here even when the file comes out right.
  EXPECT_EQ(observer.stages, (std::vector<int>{0, 0, kStagePreparing, kStagePrepared, kStageConverting, kStageConverted,
                                               kStageFinishing, kStageFinished, kStageFinished}));
  EXPECT_GT(observer.progress, 0);
  const EncoderProgress progress = task->GetEncoderProgress();
  // The total that progress is measured against is the input's probed duration, not a figure taken
  // from the output.
  EXPECT_EQ(progress.totalDuration, task->inputInfo.duration);
  EXPECT_GT(progress.currentSize, 0);
}

TEST_F(RunnerTest, ConvertsToMp3)
{
  auto task = ConvertTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), "AF_mp3");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_TRUE(task->OutputPath().endsWith(QStringLiteral(".mp3")));
  // The same playlist gives an MP4 with an h264 stream in the test above, so an output without
  // video shows that the audio format left the picture out.
  EXPECT_EQ(output.videoStreams.size(), 0u);
  ASSERT_NE(output.SelectedAudio(), nullptr);
  EXPECT_EQ(output.SelectedAudio()->codecName, QStringLiteral("mp3"));
  EXPECT_EQ(task->GetOutputKind(), 2);
}

// An encode whose command needs nothing of what the input's reading finds
// starts beside the reading (here the probe cannot end before the encoder has
// begun). The encoder is kept when the job built from the reading is the same,
// run again when it is not, and ended when the input fails.
TEST_F(RunnerTest, AnEncodeStartsWhileItsInputIsRead)
{
  // A copy of the fixture playlist for each case: a probe of a path read before
  // would come from the cache of recent probes, without the tool.
  const auto playlistCopy = [&](const QString& folder) {
    // QFile::copy does not create folders, so the target folder has to exist first.
    QDir().mkpath(dir.filePath(folder));
    for (const QString& name : QDir(FixturePath(QStringLiteral("hls"))).entryList(QDir::Files))
      QFile::copy(FixturePath(QStringLiteral("hls/") + name), dir.filePath(folder + QLatin1Char('/') + name));
    return dir.filePath(folder + QStringLiteral("/playlist.m3u8"));
  };
  const QString damaged = playlistCopy(QStringLiteral("damaged"));
  // Replaces the good seg002.ts of this copy with its first 40000 bytes; the fixture itself stays
  // whole.
  WriteBytes(dir.filePath(QStringLiteral("damaged/seg002.ts")),
             ReadBytes(FixturePath(QStringLiteral("hls/seg002.ts"))).left(40000));
  const QString page = dir.filePath(QStringLiteral("page.mp4"));
  QFile::copy(FixturePath(QStringLiteral("not_media.txt")), page);
  // Probed before the tools are swapped below. The failure text found here is what the "not media"
  // case expects its run to report.
  CMediaInfo pageInfo;
  ASSERT_NE(ProbeMedia(pageInfo, page, nullptr), 0);

  QTemporaryDir logs;
  const QString log = logs.filePath(QStringLiteral("arguments.log"));
  // Holds the tools in use at this point and puts them back when the test ends, also when a failed
  // ASSERT leaves it early. Without this the fakes and their environment variables would reach the
  // tests that follow in the same process.
  struct Tools {
    MediaTools saved = GetMediaTools();
    ~Tools()
    {
      SetMediaTools(saved);
      for (const char* name :
           {"FAKE_ENCODER_MODE", "FAKE_ENCODER_REAL", "FAKE_ENCODER_LOG", "FAKE_PROBE_AFTER", "FAKE_PROBE_REAL"})
        ::unsetenv(name);
    }
  } tools;
  // Both fakes are given the same log path: the encoder writes its runs there and the probe waits
  // for it. That is what forces the order of an encoder started before the reading has ended.
  MediaTools changed = tools.saved;
  changed.encoderPath = TestToolPath(QStringLiteral("fake_encoder"));
  changed.probePath = TestToolPath(QStringLiteral("fake_probe"));
  changed.copyHelperPath.clear();
  SetMediaTools(changed);
  ::setenv("FAKE_ENCODER_MODE", "through", 1);
  ::setenv("FAKE_ENCODER_REAL", tools.saved.encoderPath.toLocal8Bit().constData(), 1);
  ::setenv("FAKE_ENCODER_LOG", log.toLocal8Bit().constData(), 1);
  ::setenv("FAKE_PROBE_AFTER", log.toLocal8Bit().constData(), 1);
  ::setenv("FAKE_PROBE_REAL", tools.saved.probePath.toLocal8Bit().constData(), 1);

  struct Case {
    const char* what;
    QString input;
    // In milliseconds; -1 where no cut is asked for.
    int cutEndMs;
    int runs;  // encoder runs that wrote a file; -1 not judged
    bool fails;
    QString failure;  // the start of the failure's detail
  } cases[] = {
      {"kept", playlistCopy(QStringLiteral("kept")), -1, 1, false, {}},
      // Before the reading the cut's end is within the input; after it, past its end.
      {"run again", playlistCopy(QStringLiteral("again")), 60000, 2, false, {}},
      {"damaged segment", damaged, -1, -1, true, QStringLiteral("seg002.ts ends ")},
      {"not media", page, -1, 1, true, pageInfo.failureDetail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(out).removeRecursively();
    // Without this the runs of the case before would be counted again, and the probe would find a
    // log already there and have no encoder to wait for.
    QFile::remove(log);
    auto task = std::make_unique<CConvertTask>();
    task->inputPath = c.input;  // not read yet, as a command line gives it
    task->options.outputFolder = out;
    task->options.formatKey = QStringLiteral("AF_mp3");
    task->options.cutEnd = c.cutEndMs;
    const RunOutcome outcome = Run(*task);
    QStringList runs;
    // The log has a line for each encoder run, its arguments parted by tabs. If no encoder started
    // there is no file, and the list stays empty.
    if (QFile file(log); file.open(QIODevice::ReadOnly))
      runs = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Runs without -progress are not the ones that write the output, so they are left out of the
    // count.
    runs.removeIf([](const QString& run) { return !run.contains(QStringLiteral("-progress")); });
    if (c.runs >= 0) {
      EXPECT_EQ(runs.size(), c.runs) << runs.join(QLatin1Char('\n')).toStdString();
    }
    if (c.fails) {
      EXPECT_EQ(outcome, RunOutcome::Failed);
      EXPECT_TRUE(task->FailureDetail().startsWith(c.failure)) << task->FailureDetail().toStdString();
      // The failure is the input's. What the encoder said before it was ended must not be shown as
      // the cause.
      EXPECT_TRUE(task->EncoderErrorTail().isEmpty()) << task->EncoderErrorTail().toStdString();
      // The encoder started early and may have begun its file by the time the input fails, so the
      // folder shows whether that file was taken away again.
      EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();
      continue;
    }
    ASSERT_EQ(outcome, RunOutcome::Completed) << task->FailureDetail().toStdString();
    EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("playlist.mp3")});
    // Traces the cut of 60000 ms, which is 60 s on a 4 s input. The first command was built before
    // the length was known and limits the output with -t; the job built after the reading needs no
    // limit, so the commands differ and the encoder runs a second time.
    if (runs.size() == 2) {
      EXPECT_TRUE(runs[0].contains(QStringLiteral("\t-t\t")));
      EXPECT_FALSE(runs[1].contains(QStringLiteral("\t-t\t")));
    }
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
    // Both completed cases give the full 4 s: a cut that ends past the input takes nothing away.
    EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
  }
}

// The probe taken when a file is added serves its run only while the file is unchanged.
TEST_F(RunnerTest, AnInputChangedSinceItsProbeIsProbedAgain)
{
  const QString input = dir.filePath(QStringLiteral("input.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  auto task = ConvertTask(input, "VF_mp4");
  ASSERT_FALSE(task->inputInfo.videoStreams.empty());
  EXPECT_TRUE(task->InputProbeHolds());

  // Unchanged: the run keeps the probe it was given.
  task->inputInfo.failureDetail = QStringLiteral("kept");  // a mark a new probe would clear
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  EXPECT_EQ(task->inputInfo.failureDetail, QStringLiteral("kept"));

  // Replaced by a file without video: the run reads it again.
  ASSERT_TRUE(QFile::remove(input));
  // The copy needs the remove before it, since QFile::copy does not replace a file. The path and
  // its .mp4 name stay the same while the content becomes an MP3, so the change can't be told from
  // the name.
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("audio.mp3")), input));
  EXPECT_FALSE(task->InputProbeHolds());
  // The same task runs a second time, so the state and the output path of its first run are
  // cleared; the path probed below is then the second run's.
  task->ResetForRun();
  task->SetOutputPath({});
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  // The format is still VF_mp4. An old probe would still list a video stream here; the new one
  // finds none, and the run completes with sound alone.
  EXPECT_TRUE(task->inputInfo.videoStreams.empty());
  EXPECT_TRUE(task->InputProbeHolds());
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_TRUE(output.videoStreams.empty());
}

TEST_F(RunnerTest, GoldenPresetsConvert)
{
  struct Case {
    const char* format;
    const char* preset;
    const char* extension;
    // Whether the output has a picture. It depends on the preset and not on the format alone:
    // VF_hls appears once with video and once without.
    bool video;
  } cases[] = {
      {"VF_mp4", "H.264 - HD 720p", ".mp4", true},    {"AF_mp3", "High Quality", ".mp3", false},
      {"VF_hls", "720p (HD)", ".m3u8", true},         {"VF_hls", "Audio Only", ".m3u8", false},
      {"VF_DVD", "PAL - High Quality", ".vob", true}, {"VF_avi", "Xvid", ".avi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.preset);
    auto task = ConvertTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), c.format, c.preset);
    // The cases share one input, so the two HLS presets would both write playlist.m3u8 to the same
    // folder and meet the overwrite handling. The subfolder keeps them apart: "VF_hls" and "Audio
    // Only" give VF_hlsAudioOnly.
    task->options.outputSubfolder =
        QString::fromLatin1(c.format) + QString::fromUtf8(c.preset).remove(QLatin1Char(' '));
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
    EXPECT_TRUE(task->OutputPath().endsWith(QString::fromLatin1(c.extension))) << task->OutputPath().toStdString();
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
    EXPECT_EQ(!output.videoStreams.empty(), c.video);
    EXPECT_FALSE(output.audioStreams.empty());
  }
}

// A preset's size is a box: the picture keeps its shape inside it, with square
// pixels and even sides, whatever the input's shape.
TEST_F(RunnerTest, PresetSizesFitThePictureInsideTheBox)
{
  const struct {
    const char* source;
    const char* preset;
    // The 720x1280 picture is held by the height: 720 * 720 / 1280 = 405, brought down to the even
    // 404. 1920x1080 at 480p is held by the width: 640 is a third of 1920, so the height is 360
    // and not 480. 320x240 is enlarged three times to 960x720, which shows that small pictures
    // grow to fill the box.
    int width;
    int height;
  } cases[] = {
      {"720x1280", "H.264 - HD 720p", 404, 720},
      {"1920x1080", "H.264 - 480p", 640, 360},
      {"320x240", "H.264 - HD 720p", 960, 720},
      {"1280x720", "H.264 - HD 720p", 1280, 720},
  };
  const QString folder = dir.filePath(QStringLiteral("sources"));
  QDir().mkpath(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " / " + c.preset);
    const QString input = folder + QStringLiteral("/%1.mp4").arg(QString::fromLatin1(c.source));
    QProcess make;
    // Makes the source with the encoder itself: a test pattern of the wanted size, half a second
    // at 10 frames a second, so five frames and no sound.
    make.start(GetMediaTools().encoderPath,
               {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=%1:rate=10:duration=0.5").arg(QString::fromLatin1(c.source)),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), input});
    // Waits without a time limit. An encoder that could not be started also ends the wait with
    // false, so the test stops here and not at a missing input further on.
    ASSERT_TRUE(make.waitForFinished(-1) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    auto task = ConvertTask(input, "VF_mp4", c.preset);
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
    ASSERT_FALSE(output.videoStreams.empty());
    const CMediaStreamInfo& video = *output.videoStreams.front();
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    // Square pixels: stated as 1:1, or not stated at all.
    EXPECT_EQ(video.sarNum, video.sarDen) << video.sarNum << ":" << video.sarDen;
  }
}

TEST_F(RunnerTest, MergesTheFixtureSegmentsThroughTheEncoder)
{
  auto task = std::make_unique<CConvertTask>();
  task->kind = kTaskMerge;
  task->segments = FixtureSegments();
  task->options.outputFolder = out;
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  EXPECT_EQ(task->mergeMethod.load(), kMergeEncoder);
  // No name was asked for, so it comes from the segments: seg000.ts loses its number and gives
  // seg. The container is MP4 although the segments are MPEG-TS, which is why the encoder has to
  // join them.
  EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QStringLiteral("seg.mp4")));
  EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("seg.mp4")});
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_EQ(output.formatName.contains(QStringLiteral("mp4")), true);
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
}

TEST_F(RunnerTest, ByteAppendEqualsTheConcatenatedSegments)
{
  auto task = ByteMergeTask(FixtureSegments(), out, QStringLiteral("joined.ts"));
  task->mergeMethod = kMergeBinary;
  ASSERT_EQ(Run(*task), RunOutcome::Completed);
  EXPECT_EQ(task->progressSource.load(), 0);
  QByteArray expected;
  for (const QString& segment : FixtureSegments())
    expected += ReadBytes(segment);
  EXPECT_EQ(ReadBytes(QDir(out).filePath(QStringLiteral("joined.ts"))), expected);
  const ByteProgress bytes = task->GetByteProgress();
  // Done and total both end at the summed size of the four segments, so the progress of a byte
  // merge counts bytes read from the inputs and reaches its end exactly.
  EXPECT_EQ(bytes.done, expected.size());
  EXPECT_EQ(bytes.total, expected.size());
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
}

// MPEG-TS segments named into MPEG-TS: the bytes of one stream are appended
// as they are; anything else is checked and joined by the encoder, as before.
TEST_F(RunnerTest, TsSegmentsNamedTsAreAppendedOnlyWhenOneStream)
{
  // Puts a file's bytes under another name, so that a text file can pose as a .ts segment and only
  // its content gives it away.
  const auto copied = [&](const QString& name, const QString& source) {
    const QString path = dir.filePath(QStringLiteral("in/") + name);
    WriteBytes(path, ReadBytes(source));
    return path;
  };
  // Keeps the first bytes of a segment. MPEG-TS packets are 188 bytes long, and neither length
  // used below is a multiple of that: 40000 is 212 packets and 144 bytes, 90001 is 478 packets and
  // 137 bytes. The file therefore ends inside a packet.
  const auto cut = [&](const QString& name, const QString& source, int bytes) {
    const QString path = dir.filePath(QStringLiteral("in/") + name);
    WriteBytes(path, ReadBytes(source).left(bytes));
    return path;
  };
  const QString disc = FixturePath(QStringLiteral("hls_disc"));
  struct Case {
    const char* what;
    QStringList segments;
    int method;           // how the set was joined; 0: it failed
    double duration;      // of the output, seconds
    const char* failure;  // the failure's text, when it failed
  } cases[] = {
      {"one stream", FixtureSegments(), kMergeBinary, 4.0, ""},
      // Two encodings one after the other: the second starts its clock again.
      {"two streams",
       {disc + QStringLiteral("/a0.ts"), disc + QStringLiteral("/a1.ts"), disc + QStringLiteral("/b0.ts"),
        disc + QStringLiteral("/b1.ts")},
       kMergeEncoder,
       4.0,
       ""},
      // Out of order: a plain append would play the pieces back to front.
      {"backwards", {FixtureSegments()[1], FixtureSegments()[0]}, kMergeEncoder, 2.0, ""},
      // Cut off mid-packet on its way: the encoder would join over the hole, so the merge names it.
      {"cut short",
       {FixtureSegments()[0], cut(QStringLiteral("cut.ts"), FixtureSegments()[1], 40000), FixtureSegments()[2]},
       0,
       0,
       "cut.ts is cut short: * s missing"},
      // The same past the part read first: found after its bytes were copied.
      {"cut short, late",
       {FixtureSegments()[0], cut(QStringLiteral("cut2.ts"), FixtureSegments()[1], 90001), FixtureSegments()[2]},
       0,
       0,
       "cut2.ts is cut short: * s missing"},
      {"missing",
       {FixtureSegments()[0], dir.filePath(QStringLiteral("in/gone.ts")), FixtureSegments()[2]},
       0,
       0,
       "segment is missing: gone.ts"},
      {"not media",
       {FixtureSegments()[0], copied(QStringLiteral("page.ts"), FixturePath(QStringLiteral("not_media.txt")))},
       0,
       0,
       "segment is not media: page.ts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes the same joined.ts, so the folder is emptied and made again; otherwise an
    // earlier result would conflict with the next or spoil the check for an empty folder.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    auto task = ByteMergeTask(c.segments, out, QStringLiteral("joined.ts"));
    const RunOutcome outcome = Run(*task);
    if (c.method == 0) {
      EXPECT_EQ(outcome, RunOutcome::Failed);
      // "*" stands for a figure that depends on the encoder's packets.
      const QStringList parts = QString::fromLatin1(c.failure).split(QLatin1Char('*'));
      // The text before "*" must start the detail and the text after it must end it. A failure
      // without "*" splits into a single part, which is then tested as both start and end.
      EXPECT_TRUE(task->GetStatus().detail.startsWith(parts.front()) && task->GetStatus().detail.endsWith(parts.back()))
          << task->GetStatus().detail.toStdString();
      // This matters most for "cut short, late", where bytes had been copied before the fault was
      // found: the unfinished output must be gone as well.
      EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();
      continue;
    }
    ASSERT_EQ(outcome, RunOutcome::Completed) << task->GetStatus().detail.toStdString();
    EXPECT_EQ(task->mergeMethod.load(), c.method);
    EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("joined.ts")});
    // Only an append can be compared byte for byte. The encoder writes its own packets, so its
    // results are judged by container and duration below.
    if (c.method == kMergeBinary) {
      QByteArray expected;
      for (const QString& segment : c.segments)
        expected += ReadBytes(segment);
      EXPECT_EQ(ReadBytes(task->OutputPath()), expected);
      EXPECT_EQ(task->GetByteProgress().done, expected.size());
    }
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
    EXPECT_TRUE(output.formatName.contains(QStringLiteral("mpegts")));
    EXPECT_NEAR(output.duration / 1e6, c.duration, 0.3);
  }
}

// The encoder reads the segments from a list that encloses file names in single quotes, so a quote
// inside a name would end it early unless it is escaped. Here both the folder and the files carry
// one. The .mp4 name makes the merge of .ts segments go through that list instead of an append.
TEST_F(RunnerTest, ConcatListCarriesQuotesInFileNames)
{
  const QString folder = dir.filePath(QStringLiteral("it's here"));
  QStringList segments;
  int n = 0;
  for (const QString& source : FixtureSegments()) {
    segments << QDir(folder).filePath(QStringLiteral("part'%1.ts").arg(n++));
    WriteBytes(segments.last(), ReadBytes(source));
  }
  auto task = ByteMergeTask(segments, out, QStringLiteral("quoted.mp4"));
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  EXPECT_EQ(task->mergeMethod.load(), kMergeEncoder);
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, task->OutputPath(), nullptr), 0);
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);
}

TEST_F(RunnerTest, MergeOutputNames)
{
  // An init segment and a fragment: their bytes join.
  const QStringList segments = {dir.filePath(QStringLiteral("in/video12.m4s")),
                                dir.filePath(QStringLiteral("in/video13.m4s"))};
  WriteBytes(segments[0], ReadBytes(FixturePath(QStringLiteral("hls_fmp4/init.mp4"))));
  WriteBytes(segments[1], ReadBytes(FixturePath(QStringLiteral("hls_fmp4/seg0.m4s"))));
  auto plain = ByteMergeTask(segments, out, QString());
  ASSERT_EQ(Run(*plain), RunOutcome::Completed) << plain->GetStatus().detail.toStdString();
  EXPECT_EQ(plain->mergeMethod.load(), kMergeBinary);
  // With no name given, video12.m4s loses its number and becomes video, and the joined fragments
  // get the .mp4 extension.
  EXPECT_EQ(plain->OutputPath(), QDir(out).filePath(QStringLiteral("video.mp4")));
  EXPECT_EQ(ReadBytes(plain->OutputPath()), ReadBytes(segments[0]) + ReadBytes(segments[1]));
  CMediaInfo joined;
  ASSERT_EQ(ProbeMedia(joined, plain->OutputPath(), nullptr), 0);
  EXPECT_NEAR(joined.duration / 1e6, 1.0, 0.2);

  // A name of another container gets that container: the bytes are remuxed, not appended.
  struct Named {
    QStringList segments;
    const char* name;
    const char* format;  // what the probe finds
  } named[] = {
      {segments, "fragments.ts", "mpegts"},
      {segments, "fragments.mkv", "matroska"},
      {FixtureSegments(), "pieces.mp4", "mp4"},
      {FixtureSegments(), "pieces.mkv", "matroska"},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    auto task = ByteMergeTask(n.segments, out, QString::fromLatin1(n.name));
    // Asks for an append on purpose. The checks below expect kMergeEncoder, so the container that
    // the name calls for wins over the method that was set; appended bytes would leave a file
    // whose content does not match its extension.
    task->mergeMethod = kMergeBinary;
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->GetStatus().detail.toStdString();
    EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QString::fromLatin1(n.name)));
    EXPECT_EQ(task->mergeMethod.load(), kMergeEncoder);
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, task->OutputPath(), nullptr), 0);
    EXPECT_TRUE(info.formatName.contains(QLatin1String(n.format))) << info.formatName.toStdString();
    EXPECT_FALSE(info.videoStreams.empty());
  }

  // With no output folder and kOptionSameFolder set, the result goes beside the segment, into in/.
  // The name is made as above: video12.m4s gives video.mp4.
  auto single = ByteMergeTask({segments[0]}, QString(), QString());
  single->options.flags = kOptionSameFolder;
  ASSERT_EQ(Run(*single), RunOutcome::Completed);
  EXPECT_EQ(single->mergeMethod.load(), kMergeUndecided);  // one segment: no probe, bytes copied
  EXPECT_EQ(single->OutputPath(), dir.filePath(QStringLiteral("in/video.mp4")));
}

TEST_F(RunnerTest, AFailedMergeLeavesNothingBehind)
{
  // gone.ts is not written, so the gap lies between two good segments. The merge must fail as a
  // whole and not join what it has.
  const QStringList segments = {dir.filePath(QStringLiteral("in/a1.ts")), dir.filePath(QStringLiteral("in/gone.ts")),
                                dir.filePath(QStringLiteral("in/a3.ts"))};
  WriteBytes(segments[0], ReadBytes(FixtureSegments()[0]));
  WriteBytes(segments[2], ReadBytes(FixtureSegments()[2]));
  auto task = ByteMergeTask(segments, out, QStringLiteral("joined.ts"));
  task->mergeMethod = kMergeBinary;
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed"));
  EXPECT_EQ(task->GetStatus().detail, QStringLiteral("segment is missing: gone.ts"));
  EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();

  // A merge without segments fails with a detail of its own and does not report an empty file as
  // completed.
  auto empty = ByteMergeTask({}, out, QStringLiteral("joined.ts"));
  EXPECT_EQ(Run(*empty), RunOutcome::Failed);
  EXPECT_EQ(empty->GetStatus().detail, QStringLiteral("cannot find input file"));
}

// Every overwrite policy on a byte merge of two small files into out/a.ts.
class OverwriteTest : public RunnerTest {
 protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    segments = {dir.filePath(QStringLiteral("in/a1.ts")), dir.filePath(QStringLiteral("in/a2.ts"))};
    WriteBytes(segments[0], ReadBytes(FixtureSegments()[0]));
    WriteBytes(segments[1], ReadBytes(FixtureSegments()[1]));
    joined = ReadBytes(segments[0]) + ReadBytes(segments[1]);
    // The file that each merge runs into. Its content differs from what a merge writes, so reading
    // it back tells whether it was replaced.
    WriteBytes(QDir(out).filePath(QStringLiteral("a.ts")), "old");
  }
  // Runs a new task on each call, since the task ends with this function; its status and subResult
  // are copied to members for the checks that follow. They describe the latest call only. The
  // folder is read from out at call time, so a test may change it first.
  RunOutcome Merge(QString* outputPath = nullptr)
  {
    auto task = ByteMergeTask(segments, out, QStringLiteral("a.ts"));
    task->mergeMethod = kMergeBinary;
    const RunOutcome result = Run(*task);
    last = task->GetStatus();
    if (outputPath)
      *outputPath = task->OutputPath();
    subResult = task->subResult.load();
    return result;
  }
  QString Out(const char* name) const { return QDir(out).filePath(QString::fromUtf8(name)); }

  QStringList segments;
  QByteArray joined;  // what a merge writes
  TaskStatus last;
  int subResult = 0;
};

TEST_F(OverwriteTest, StoredPolicies)
{
  // With the first numbered name taken too, the search has to go on: a.ts and a (1).ts exist, so
  // the result is a (2).ts.
  WriteBytes(Out("a (1).ts"), "older");
  settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
  QString path;
  ASSERT_EQ(Merge(&path), RunOutcome::Completed);
  EXPECT_EQ(path, Out("a (2).ts"));
  EXPECT_EQ(ReadBytes(path), joined);

  settings->SetOverwrite(OVERWRITE_ALWAYS_REPLACE);
  ASSERT_EQ(Merge(&path), RunOutcome::Completed);
  EXPECT_EQ(path, Out("a.ts"));
  EXPECT_EQ(ReadBytes(Out("a.ts")), joined);

  // The replace above left the merged bytes in a.ts. Putting "old" back lets the check below tell
  // a file left alone from one written again.
  WriteBytes(Out("a.ts"), "old");
  settings->SetOverwrite(OVERWRITE_ALWAYS_CANCEL);
  EXPECT_EQ(Merge(), RunOutcome::Canceled);
  EXPECT_EQ(last.text, QStringLiteral("Canceled"));
  EXPECT_EQ(last.detail, QStringLiteral("file already exists"));
  EXPECT_EQ(subResult, kSubResultOutputExists);
  EXPECT_EQ(ReadBytes(Out("a.ts")), "old");
  // The count covers the three merges above: a stored policy settles the conflict without asking.
  EXPECT_EQ(prompts, 0);
}

TEST_F(OverwriteTest, PromptAnswers)
{
  // Overwrite this file only: the next conflict asks again.
  answers = {{OVERWRITE_REPLACE, {}}};
  ASSERT_EQ(Merge(), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes(Out("a.ts")), joined);
  EXPECT_EQ(prompts, 1);
  // The answer held for one conflict and was not stored, so the setting still asks.
  EXPECT_EQ(settings->Overwrite(), OVERWRITE_PROMPT);

  // A typed name that exists too is asked about again.
  WriteBytes(Out("taken.ts"), "x");
  // The typed names have no extension and get the output's: "taken" becomes taken.ts, which
  // exists, so the second answer is used and gives custom.ts.
  answers = {{OVERWRITE_NEW_NAME, QStringLiteral("taken")}, {OVERWRITE_NEW_NAME, QStringLiteral("custom")}};
  QString path;
  ASSERT_EQ(Merge(&path), RunOutcome::Completed);
  EXPECT_EQ(path, Out("custom.ts"));
  // Prompts are counted over the whole test: one from the first merge and two from this one.
  EXPECT_EQ(prompts, 3);

  // Cancel ends only this task.
  answers = {{OVERWRITE_CANCEL, {}}};
  EXPECT_EQ(Merge(), RunOutcome::Canceled);
  EXPECT_EQ(last.detail, QStringLiteral("file already exists"));

  // "Always" holds for later conflicts without asking.
  answers = {{OVERWRITE_ALWAYS_NEW_NAME, QStringLiteral("first")}};
  ASSERT_EQ(Merge(&path), RunOutcome::Completed);
  EXPECT_EQ(path, Out("first.ts"));
  EXPECT_EQ(settings->Overwrite(), OVERWRITE_ALWAYS_NEW_NAME);
  const int asked = prompts;
  ASSERT_EQ(Merge(&path), RunOutcome::Completed);
  // The policy is kept but the typed name is not: a.ts still exists, so this merge takes the next
  // numbered name and does not use "first" again.
  EXPECT_EQ(path, Out("a (1).ts"));
  EXPECT_EQ(prompts, asked);
}

TEST_F(OverwriteTest, AFolderThatCannotBeCreatedFailsWithItsCause)
{
  WriteBytes(dir.filePath(QStringLiteral("plainfile")), "x");
  // A folder can't be made beneath a plain file, so creating the output folder is bound to fail
  // before there is anything to merge into.
  out = dir.filePath(QStringLiteral("plainfile/sub"));
  EXPECT_EQ(Merge(), RunOutcome::Failed);
  EXPECT_EQ(last.text, QStringLiteral("Failed"));
  // The detail names the folder that was wanted and also the part of its path that stands in the
  // way, here plainfile.
  EXPECT_EQ(
      last.detail,
      QStringLiteral("cannot create the folder %1: %2 is a file").arg(out, dir.filePath(QStringLiteral("plainfile"))));
  EXPECT_EQ(subResult, kSubResultFolderFailed);
}

}  // namespace
