/*
 * Checks which jobs the built-in copy accepts and what it asks of its helper, compares its files
 * with the encoder's, follows runs through a crash, a stop and a pause, and compares its probe
 * with the probe tool. Runs that must be the helper's work get an encoder path where no file
 * exists, so that falling back to the encoder could not complete them. Tool paths, the helper
 * pool, the silence limit and an environment variable outlive a single test, so the tests that
 * change them set them again at their end.
 */
#include "BuiltInCopyFixture.h"
#include "engine/process/BuiltInCopy.h"
#include "engine/process/MediaProbe.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/MediaTools.h"
#include "engine/tools/RunPause.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "support/ChildProcesses.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tessaly::test;

namespace {

// Stops the run at the first progress it reports.
class StopAtFirstProgress : public CountingObserver {
 public:
  // The runner is given the address of stop, so setting it inside the callback asks the very run
  // that is reporting to end.
  void OnTaskProgress(CConvertTask&) override { stop = 1; }
  std::atomic<int> stop{0};
};

// What ffprobe says of a file's streams: codec, packets and duration of each.
struct StreamFacts {
  QString codec;
  qint64 packets = -1;
  double duration = -1;
  // The tolerance when durations are compared. 0.04 s is one frame at 25 per second, and it stays
  // for streams that have no frame rate, such as audio.
  double frameSeconds = 0.04;
};

// The packet count comes from reading the whole file, which -count_packets asks for; without it
// nb_read_packets would not be reported. A probe that fails gives no JSON and so an empty list,
// which callers have to check for.
std::vector<StreamFacts> ProbeStreams(const QString& path)
{
  QProcess probe;
  probe.start(
      GetMediaTools().probePath,
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
       QStringLiteral("stream=codec_name,nb_read_packets,duration,avg_frame_rate:format=duration"),
       QStringLiteral("-of"), QStringLiteral("json"), path});
  EXPECT_TRUE(probe.waitForFinished(60000));
  const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
  const double formatDuration =
      root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
  std::vector<StreamFacts> facts;
  for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject stream = value.toObject();
    StreamFacts fact;
    fact.codec = stream.value(QStringLiteral("codec_name")).toString();
    // Also text in the JSON. A missing count reads as 0 here, not as the -1 the field starts with.
    fact.packets = stream.value(QStringLiteral("nb_read_packets")).toString().toLongLong();
    const QString duration = stream.value(QStringLiteral("duration")).toString();
    // Matroska streams come without a duration of their own, so the container's stands in for it.
    fact.duration = duration.isEmpty() ? formatDuration : duration.toDouble();
    const QStringList rate = stream.value(QStringLiteral("avg_frame_rate")).toString().split(QLatin1Char('/'));
    // A rate of 25/1 gives 1/25 = 0.04 s. Audio reports 0/0, which fails the test on the numerator
    // and keeps the default instead of dividing by zero.
    if (rate.size() == 2 && rate[0].toDouble() > 0)
      fact.frameSeconds = rate[1].toDouble() / rate[0].toDouble();
    facts.push_back(fact);
  }
  return facts;
}

class BuiltInCopyTest : public CopyRunnerTest {
 protected:
  // Test-made inputs beside the fixtures: a playlist of byte ranges in one
  // file, and two AAC tracks in MPEG-TS.
  QString MakeInput(const QString& name)
  {
    // Inputs are made with the encoder path in force at the call, so a test must call this before
    // it installs a missing encoder.
    const QString folder = dir.filePath(QStringLiteral("made"));
    QDir().mkpath(folder);
    const QString ffmpeg = GetMediaTools().encoderPath;
    const QStringList sources{QStringLiteral("-f"), QStringLiteral("lavfi"),
                              QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x240:rate=25:duration=4"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"),
                              QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=4")};
    // A key frame every 25 frames is one a second at this rate, so -hls_time 1 can cut the four
    // seconds into segments of one second.
    const QStringList video{QStringLiteral("-c:v"),      QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-g"),      QStringLiteral("25"),
                            QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p")};
    const QStringList quiet{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-y")};
    if (name == QLatin1String("byteranges")) {
      EXPECT_TRUE(RunTool(
          ffmpeg,
          quiet + sources + video +
              QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
                          QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_list_size"),
                          QStringLiteral("0"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                          QStringLiteral("-hls_flags"), QStringLiteral("single_file"), QStringLiteral("ranges.m3u8")},
          folder));
      // Without this tag the playlist would name ordinary segments, and the case would no longer
      // cover byte ranges.
      EXPECT_TRUE(ReadBytes(folder + QStringLiteral("/ranges.m3u8")).contains("#EXT-X-BYTERANGE"));
      return folder + QStringLiteral("/ranges.m3u8");
    }
    // Any name but byteranges ends up here. Each source is an input of its own, so the maps take
    // the picture from input 0 and the two tones from inputs 1 and 2; left to itself the encoder
    // would keep a single audio track. The third -i has to come before the codec options, which
    // would otherwise apply to that input and not to the output.
    EXPECT_TRUE(RunTool(ffmpeg,
                        quiet + sources +
                            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("sine=frequency=220:sample_rate=44100:duration=4"),
                                        QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                                        QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("2:a")} +
                            video +
                            QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                                        QStringLiteral("mpegts"), QStringLiteral("two_aac.ts")},
                        folder));
    return folder + QStringLiteral("/two_aac.ts");
  }
};

}  // namespace

// Starts from a job that fits and changes one thing at a time, so that each refusal can be put
// down to that change.
TEST(BuiltInCopyJob, FitsOnlyJobsThatCopyEverythingItKeeps)
{
  CMediaInfo input;
  CEncodeJob copy;
  copy.input1Path = QStringLiteral("/in/list.m3u8");
  copy.input1Options = {QStringLiteral("-allowed_extensions"), QStringLiteral("ALL")};
  copy.outputPath = copy.claimedOutputPath = QStringLiteral("/out/[converting] list.mp4");
  copy.outputFormat = QStringLiteral("mp4");
  copy.videoCopied = copy.audioCopied = true;
  copy.videoCodec = copy.audioCodec = QStringLiteral("copy");
  // The base job has to fit, or the refusals below would prove nothing.
  EXPECT_TRUE(CBuiltInCopy::Fits(copy, input));

  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(CEncodeJob&);
  } cases[] = {
      {"an encoded audio", [](CEncodeJob& job) { job.audioCopied = false; }},
      {"an encoded second audio track",
       [](CEncodeJob& job) {
         EncodeAudioTrack track;
         track.stream = 2;
         job.moreAudioTracks.push_back(track);
       }},
      {"a cut", [](CEncodeJob& job) { job.input1Seek = 5000; }},
      {"a length", [](CEncodeJob& job) { job.outputDuration = 5000; }},
      {"a filter", [](CEncodeJob& job) { job.filterComplex = QStringLiteral("[0:a]volume=2"); }},
      {"options of its own", [](CEncodeJob& job) { job.extraArgs = QStringLiteral("-movflags +faststart"); }},
      {"a bitstream filter", [](CEncodeJob& job) { job.audioBitstreamFilter = QStringLiteral("aac_adtstoasc"); }},
      {"a second input", [](CEncodeJob& job) { job.input2Path = QStringLiteral("/in/audio.m4a"); }},
      {"a fed input", [](CEncodeJob& job) { job.input1Path = QStringLiteral("pipe:0"); }},
      {"HLS segments", [](CEncodeJob& job) { job.outputFormat = QStringLiteral("hls"); }},
      {"an MXF", [](CEncodeJob& job) { job.outputFormat = QStringLiteral("mxf"); }},
      {"an unclaimed output", [](CEncodeJob& job) { job.claimedOutputPath.clear(); }},
      {"a mapped subtitle", [](CEncodeJob& job) { job.subtitleStream = 3; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    CEncodeJob job = copy;
    c.change(job);
    EXPECT_FALSE(CBuiltInCopy::Fits(job, input)) << c.what;
  }
  // A subtitle the encoder would pick by itself stays with the encoder; dropped, it does not matter.
  CMediaInfo subtitled;
  auto subtitle = std::make_unique<CMediaStreamInfo>();
  // streams owns the object and subtitleStreams only points to it. The pointer is taken before the
  // move, after which the unique_ptr would give null.
  subtitled.subtitleStreams.push_back(subtitle.get());
  subtitled.streams.push_back(std::move(subtitle));
  EXPECT_FALSE(CBuiltInCopy::Fits(copy, subtitled));
  CEncodeJob noSubtitles = copy;
  // Here -2 stands for dropped subtitles, unlike the 3 in the table, which maps a stream and is
  // refused.
  noSubtitles.subtitleStream = -2;
  EXPECT_TRUE(CBuiltInCopy::Fits(noSubtitles, subtitled));
}

// Compares whole token lists, order included: each input option goes out as a name without its
// dash and then its value, and the stream choices come last.
TEST(BuiltInCopyJob, RequestNamesStreamsAsTheCommandLineMapsThem)
{
  CEncodeJob job;
  // The space, line break and quotes in the path, like the CR LF in the header below, are there
  // for the round trip at the end: none of them may split or end a token.
  job.input1Path = QStringLiteral("/in/a b\n\"c\".m3u8");
  job.input1Options = {QStringLiteral("-protocol_whitelist"), QStringLiteral("file,crypto,data"),
                       QStringLiteral("-headers"), QStringLiteral("Cookie: x=1\r\n")};
  job.outputPath = QStringLiteral("/out/x.mp4");
  job.outputFormat = QStringLiteral("mp4");
  // No stream is chosen yet, so both types ask for the best one.
  QList<QByteArray> expected{"copy",
                             "input",
                             job.input1Path.toUtf8(),
                             "input-option",
                             "protocol_whitelist",
                             "file,crypto,data",
                             "input-option",
                             "headers",
                             "Cookie: x=1\r\n",
                             "output",
                             "/out/x.mp4",
                             "format",
                             "mp4",
                             "video",
                             "best",
                             "audio",
                             "best"};
  EXPECT_EQ(CBuiltInCopy::Request(job), expected);

  // Any map names every stream; a dropped type is left out.
  job.videoStream = 0;
  job.audioStream = 1;
  EncodeAudioTrack second;
  second.stream = 2;
  job.moreAudioTracks.push_back(second);
  // Takes off the last four tokens, "video best audio best", and keeps the 13 before them.
  QList<QByteArray> mapped = expected.mid(0, expected.size() - 4);
  mapped << "video"
         << "0"
         << "audio"
         << "1"
         << "audio"
         << "2";
  EXPECT_EQ(CBuiltInCopy::Request(job), mapped);
  // videoStream is still 0 at this point: the flag outweighs the map, and both video tokens go.
  job.videoFlags = kJobStreamDisabled;
  mapped = expected.mid(0, expected.size() - 4);
  mapped << "audio"
         << "1"
         << "audio"
         << "2";
  EXPECT_EQ(CBuiltInCopy::Request(job), mapped);

  // The tokens pass whatever the path holds.
  QByteArray line = CCopyHelperProcess::Encode(CBuiltInCopy::Request(job));
  QList<QByteArray> decoded;
  // Decode gives 1 for the one whole request and takes its bytes out of the buffer, which is why
  // line has to be empty afterwards.
  ASSERT_EQ(CCopyHelperProcess::Decode(line, decoded), 1);
  EXPECT_EQ(decoded, mapped);
  EXPECT_TRUE(line.isEmpty());
}

// The built-in copy writes what ffmpeg's own copy writes: the same bytes
// where ffmpeg's copy is deterministic (MP4, MOV), else the same streams,
// codecs, packets and durations (Matroska gets random identifiers).
TEST_F(BuiltInCopyTest, WritesWhatTheEncodersCopyWrites)
{
  // MakeInput runs while this table is built, when the real encoder path is still installed.
  const struct {
    QString input;
    const char* format;
    bool sameBytes;
  } cases[] = {
      {FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mp4", true},
      {FixturePath(QStringLiteral("hls_fmp4/list.m3u8")), "VF_mp4", true},
      {FixturePath(QStringLiteral("hls_enc/list.m3u8")), "VF_mp4", true},
      {MakeInput(QStringLiteral("byteranges")), "VF_mp4", true},
      {MakeInput(QStringLiteral("twoaac")), "VF_mp4", true},
      {FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mov", true},
      {FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mkv", false},
      {FixturePath(QStringLiteral("clip.mp4")), "VF_mkv", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.toStdString() + " " + c.format);
    // Cases 2 and 3 both turn a list.m3u8 into an MP4; the number keeps their outputs apart, in
    // built-in-2 and built-in-3.
    ++n;
    // The missing encoder is installed only until this call returns, so the call after it finds
    // the real path again and passes that on.
    const QString builtIn = Convert(c.input, c.format, true, QStringLiteral("built-in-%1").arg(n));
    const QString encoder = Convert(c.input, c.format, false, QStringLiteral("encoder-%1").arg(n));
    ASSERT_TRUE(QFileInfo(builtIn).isFile());
    ASSERT_TRUE(QFileInfo(encoder).isFile());
    if (c.sameBytes) {
      // Comparing inside EXPECT_TRUE and printing the sizes keeps a mismatch from dumping two
      // whole files into the log.
      EXPECT_TRUE(ReadBytes(builtIn) == ReadBytes(encoder))
          << QFileInfo(builtIn).size() << " vs " << QFileInfo(encoder).size();
    }
    const std::vector<StreamFacts> ours = ProbeStreams(builtIn);
    const std::vector<StreamFacts> theirs = ProbeStreams(encoder);
    // The loop indexes both lists by the length of the first, so unequal lengths must end the test
    // here.
    ASSERT_EQ(ours.size(), theirs.size());
    // Two failed probes would give two empty lists, equal and with nothing to compare; asking for
    // a picture and a sound stream rules that out.
    ASSERT_GE(ours.size(), 2u);
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].codec, theirs[i].codec) << "stream " << i;
      EXPECT_EQ(ours[i].packets, theirs[i].packets) << "stream " << i;
      // Durations may differ by one frame of the encoder's file: at 25 frames per second 4.00
      // against 4.03 passes, and 4.00 against 4.05 does not.
      EXPECT_NEAR(ours[i].duration, theirs[i].duration, theirs[i].frameSeconds) << "stream " << i;
    }
  }
}

// A helper that dies fails its task with the reason, and leaves no file; the
// next task gets a new helper and completes.
TEST_F(BuiltInCopyTest, HelperThatDiesFailsItsTaskAndNotTheNext)
{
  const QString doomed = dir.filePath(QStringLiteral("doomed"));
  ASSERT_TRUE(QDir().mkpath(doomed));
  // Only the playlist gets a new name, since the output is named after it. The other files keep
  // theirs, because the playlist refers to its segments by name.
  for (const QString& name : QDir(FixturePath(QStringLiteral("hls"))).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(
        FixturePath(QStringLiteral("hls/") + name),
        doomed + QLatin1Char('/') + (name == QLatin1String("playlist.m3u8") ? QStringLiteral("doomed.m3u8") : name)));
  // Helpers started from here on abort in the middle of writing an output whose name holds the mark.
  CopyHelperPool::Clear();
  ::setenv("TESSALY_REMUX_CRASH_ON", "doomed", 1);
  ScopedCopyTools tools(dir.filePath(QStringLiteral("no-encoder/ffmpeg")));

  auto dying = CopyTask(doomed + QStringLiteral("/doomed.m3u8"), "VF_mp4");
  CConvertRunner first(*dying, &observer, CopyEnvironment(true), nullptr);
  EXPECT_EQ(first.Run(), RunOutcome::Failed);
  // Signal 6 is SIGABRT, which abort raises. Only the start of the message is compared, so more
  // detail may follow it.
  EXPECT_TRUE(dying->FailureDetail().startsWith(QStringLiteral("the built-in copy stopped unexpectedly (signal 6)")))
      << dying->FailureDetail().toStdString();
  // Hidden files are listed too, so that a partial output under a hidden name would not go
  // unnoticed.
  EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(out).entryList().join(u' ').toStdString();

  // The variable is still set, so a new helper carries the same mark; this task completes because
  // its output's name does not hold it.
  auto next = CopyTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mp4");
  CConvertRunner second(*next, &observer, CopyEnvironment(true), nullptr);
  EXPECT_EQ(second.Run(), RunOutcome::Completed) << next->FailureDetail().toStdString();
  EXPECT_TRUE(QFileInfo(next->OutputPath()).isFile());
  ::unsetenv("TESSALY_REMUX_CRASH_ON");
  // Helpers started while the variable was set keep it in their environment, so they are dropped
  // before another test can be given one.
  CopyHelperPool::Clear();
}

// A stop at the first progress ends the copy and leaves nothing behind,
// whether the helper heard it before its end or after.
TEST_F(BuiltInCopyTest, StopLeavesNothingBehind)
{
  ScopedCopyTools tools(dir.filePath(QStringLiteral("no-encoder/ffmpeg")));
  auto task = CopyTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4");
  // Declared before the runner, which holds pointers to it both as the observer and as the stop
  // flag.
  StopAtFirstProgress stopper;
  CConvertRunner runner(*task, &stopper, CopyEnvironment(true), &stopper.stop);
  EXPECT_EQ(runner.Run(), RunOutcome::Canceled);
  // Only the progress callback sets the flag, so this shows that the run did report progress and
  // was canceled by it.
  EXPECT_EQ(stopper.stop.load(), 1);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(out).entryList().join(u' ').toStdString();

  // The helper that heard the stop takes the next copy.
  auto next = CopyTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mp4");
  // Runs with no stop flag and the ordinary observer, so the earlier stop cannot reach it.
  CConvertRunner again(*next, &observer, CopyEnvironment(true), nullptr);
  EXPECT_EQ(again.Run(), RunOutcome::Completed) << next->FailureDetail().toStdString();
}

// A paused run's helper is suspended, and says nothing for longer than its
// silence limit without being taken for stuck; resumed, it completes.
TEST_F(BuiltInCopyTest, APausedCopyOutlastsItsSilenceLimitAndCompletesOnResume)
{
  ScopedCopyTools tools(dir.filePath(QStringLiteral("no-encoder/ffmpeg")));
  // With the limit at 1.5 s, a pause of 3 s is enough to pass it. The limit is static, so it is
  // raised to 60 s once the run has been joined, before later tests start copies.
  CBuiltInCopy::SetDefaultSilenceLimitMs(1500);
  CRunPause pause;
  // Pausing before the run begins leaves no race in which a quick copy finishes before the pause
  // arrives.
  pause.Pause();
  RunEnvironment environment = CopyEnvironment(true);
  // The environment holds only a pointer, so pause must outlive the run, and Resume below acts on
  // the same object.
  environment.pause = &pause;
  auto task = CopyTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4");
  CConvertRunner runner(*task, &observer, environment, nullptr);
  std::atomic<int> outcome{-1};
  // Run does not return while the copy is paused, so it gets its own thread and leaves this one
  // free to resume it.
  std::thread run([&] { outcome = int(runner.Run()); });
  const QByteArray helperPath = RemuxPath().toUtf8();
  // T is the state letter ps shows for a stopped process, so the clock below starts only once the
  // helper is seen suspended. The check is an EXPECT because an ASSERT would return with the
  // thread still joinable, and destroying such a thread ends the whole program.
  EXPECT_TRUE(WaitFor([&] { return FindChildWithArgument(helperPath, 'T') != 0; }));
  // Paused twice as long as the helper may stay silent: the time it is needed, not a bound.
  const auto pausedAt = std::chrono::steady_clock::now();
  WaitFor([&] { return std::chrono::steady_clock::now() - pausedAt > std::chrono::milliseconds(3000); });
  // Still there and still stopped: past the limit, the run has neither ended the helper nor let it
  // go on.
  EXPECT_NE(FindChildWithArgument(helperPath, 'T'), 0);
  pause.Resume();
  // From here on no other thread touches the task, so its detail and output path can be read.
  run.join();
  CBuiltInCopy::SetDefaultSilenceLimitMs(60000);
  EXPECT_EQ(outcome.load(), int(RunOutcome::Completed)) << task->FailureDetail().toStdString();
  EXPECT_TRUE(QFileInfo(task->OutputPath()).isFile());
}

// With the setting off, or a job the helper does not write, the encoder copies as before.
TEST_F(BuiltInCopyTest, SettingOffLeavesTheCopyToTheEncoder)
{
  ScopedCopyTools tools(dir.filePath(QStringLiteral("no-encoder/ffmpeg")));
  auto task = CopyTask(FixturePath(QStringLiteral("hls/playlist.m3u8")), "VF_mp4");
  // The helper is installed and copies this same input in other tests, so the setting alone sends
  // the task to the encoder.
  CConvertRunner runner(*task, &observer, CopyEnvironment(false), nullptr);
  // Here the missing encoder is the evidence: failing with its message shows that the run was
  // handed to it.
  EXPECT_EQ(runner.Run(), RunOutcome::Failed);
  // The message may arrive as the failure detail or in the encoder's error tail, and either will
  // do.
  EXPECT_TRUE(task->FailureDetail().contains(QStringLiteral("encoding module is missing")) ||
              task->EncoderErrorTail().contains(QStringLiteral("encoding module is missing")))
      << task->FailureDetail().toStdString();
}

// What the built-in probe reads of each fixture, field by field, as the
// probe tool reports it; what neither can read fails both ways.
TEST_F(BuiltInCopyTest, ProbesAsTheProbeToolDoes)
{
  // Turns the info into text, one line for the file and one for each stream, so that a mismatch
  // shows which field differs.
  auto describe = [](const CMediaInfo& info) {
    QStringList lines{QStringLiteral("kind %1/%2 format %3 start %4 duration %5 size %6 rate %7 streams %8")
                          .arg(info.mediaKind)
                          .arg(info.mediaSubtype)
                          .arg(info.formatName)
                          .arg(info.startTime)
                          .arg(info.duration)
                          .arg(info.size)
                          .arg(info.bitRate)
                          .arg(info.streamCount)};
    // Each arg call fills the lowest place numbers still left, so the calls must follow the order
    // of the numbers. A new field needs both a number and a call in the matching position.
    for (const auto& stream : info.streams)
      lines << QStringLiteral(
                   "#%1 type %2 flags %3 %4 %5 tag %6 base %7/%8 start %9 duration %10 frames %11 "
                   "rate %12 lang %13 picture %14 %15x%16 %17/%18 sound %19 %20 %21")
                   .arg(stream->index)
                   .arg(stream->type)
                   .arg(stream->flags)
                   .arg(stream->codecName, stream->profile, stream->codecTag)
                   .arg(stream->timeBaseNum)
                   .arg(stream->timeBaseDen)
                   .arg(stream->startTime)
                   .arg(stream->duration)
                   .arg(stream->frameCount)
                   .arg(stream->bitRate)
                   .arg(stream->language, stream->pixelFormat)
                   .arg(stream->width)
                   .arg(stream->height)
                   .arg(stream->frameRateNum)
                   .arg(stream->frameRateDen)
                   .arg(stream->sampleFormat)
                   .arg(stream->sampleRate)
                   .arg(stream->channels);
    return lines.join(QLatin1Char('\n')).toStdString();
  };
  // Built in, the probe tool is absent: only the helper can answer.
  auto probe = [](const QString& path, const QString& helper, CMediaInfo& info) {
    const MediaTools saved = GetMediaTools();
    MediaTools tools = saved;
    tools.copyHelperPath = helper;
    // An empty helper path keeps the real probe tool, whose answer is the reference for the
    // comparison.
    if (!helper.isEmpty())
      tools.probePath = QStringLiteral("/nonexistent/ffprobe");
    SetMediaTools(tools);
    // Both ways ask about the same path, so a remembered answer would be compared with itself;
    // hence the uncached call.
    const int result = ProbeMediaUncached(info, path, nullptr);
    // Put back before returning, so that each call starts from the real paths whatever the one
    // before installed.
    SetMediaTools(saved);
    return result;
  };
  const QStringList inputs{
      FixturePath(QStringLiteral("hls/playlist.m3u8")), FixturePath(QStringLiteral("hls_fmp4/list.m3u8")),
      FixturePath(QStringLiteral("hls_enc/list.m3u8")), FixturePath(QStringLiteral("hls_codec/list.m3u8")),
      MakeInput(QStringLiteral("byteranges")),          FixturePath(QStringLiteral("two_audio.ts")),
      FixturePath(QStringLiteral("clip.mp4")),          FixturePath(QStringLiteral("subtitled.mkv")),
      FixturePath(QStringLiteral("audio.mp3")),         FixturePath(QStringLiteral("still.png")),
      FixturePath(QStringLiteral("anim.gif"))};
  for (const QString& input : inputs) {
    CMediaInfo builtIn;
    CMediaInfo tool;
    // 0 means the file was read. A failure ends the test, since there would be nothing to
    // describe.
    ASSERT_EQ(probe(input, RemuxPath(), builtIn), 0) << input.toStdString();
    ASSERT_EQ(probe(input, QString(), tool), 0) << input.toStdString();
    EXPECT_EQ(describe(builtIn), describe(tool)) << input.toStdString();
    // Two infos without streams could also match each other, so the comparison counts only if
    // something was read.
    EXPECT_FALSE(builtIn.streams.empty()) << input.toStdString();
  }
  // One of the two names ends like a media file and the other does not; both readers have to
  // answer -1 to either.
  for (const QString& input :
       {FixturePath(QStringLiteral("not_media.mp4")), FixturePath(QStringLiteral("not_media.txt"))}) {
    CMediaInfo builtIn;
    CMediaInfo tool;
    EXPECT_EQ(probe(input, RemuxPath(), builtIn), -1) << input.toStdString();
    EXPECT_EQ(probe(input, QString(), tool), -1) << input.toStdString();
  }
}

// A helper that dies on an input leaves its probe to the probe tool, and the
// next probe gets a helper again.
TEST_F(BuiltInCopyTest, ProbeThatKillsTheHelperIsAnsweredByTheProbeTool)
{
  const QString doomed = dir.filePath(QStringLiteral("doomed-probe.mp4"));
  // A plain copy of clip.mp4, so that only the name sets it apart from the file probed at the end.
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), doomed));
  // A running helper has the environment it was started with, so the pool is emptied before the
  // variable is set; an older helper would not know the mark.
  CopyHelperPool::Clear();
  ::setenv("TESSALY_REMUX_CRASH_ON", "doomed-probe", 1);
  const MediaTools saved = GetMediaTools();
  MediaTools tools = saved;
  tools.copyHelperPath = RemuxPath();
  SetMediaTools(tools);
  CMediaInfo info;
  // The probe tool is still in place, so the probe succeeds although the helper dies on this file.
  EXPECT_EQ(ProbeMediaUncached(info, doomed, nullptr), 0);
  EXPECT_EQ(info.videoStreams.size(), 1u);
  // Without the probe tool only the helper can answer: nothing reads the doomed file, the next file is read.
  tools.probePath = QStringLiteral("/nonexistent/ffprobe");
  SetMediaTools(tools);
  // The -1 shows that the helper gives no answer for this file, so the success above was the probe
  // tool's.
  EXPECT_EQ(ProbeMediaUncached(info, doomed, nullptr), -1);
  // The same content under a name without the mark, read with no probe tool to help: a new helper
  // must have started after the crash.
  EXPECT_EQ(ProbeMediaUncached(info, FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  // The same info has been through three probes; one video stream, and not two, shows that results
  // do not pile up in it.
  EXPECT_EQ(info.videoStreams.size(), 1u);
  SetMediaTools(saved);
  ::unsetenv("TESSALY_REMUX_CRASH_ON");
  // As after the doomed copy, helpers that inherited the variable must not serve later tests.
  CopyHelperPool::Clear();
}
