/*
 * Runs CEncoderProcess against the real encoder, a fake one whose mode picks its behaviour, and a
 * path where no encoder exists. RecordingSink keeps what the process reports and can set the stop
 * flag from inside a progress notification, so the stop arrives while the tool is at work. Across
 * these tests Run gives 0 for success, -1 for failure and 1 for a stopped run. The stop tests
 * differ in the grace period and in whether the output is to be kept.
 */
#include "EngineTestUtil.h"
#include "engine/process/EncoderProcess.h"
#include "media/EncodeJob.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly::test;

namespace {

// Records what the runner would hear; optionally asks for a stop at the first progress.
class RecordingSink final : public IEncoderProgressSink {
 public:
  void OnEncoderStarting() override { ++starting; }
  void StoreEncoderProgress(const EncoderProgress& progress) override { stored.push_back(progress); }
  void NotifyEncoderProgress() override
  {
    ++notified;
    // The flag is set only while it is still 0, so later notifications do not restart the timer.
    // Elapsed time therefore counts from the first request to stop.
    if (stopAtFirstProgress && stopFlag && stopFlag->load() == 0) {
      stopFlag->store(2);
      stopTimer.start();
    }
  }
  // Durations are in microseconds, and 0 stands for a file whose length is not known.
  int64_t KnownDuration(const QString& path) const override { return path == knownPath ? knownDuration : 0; }

  int starting = 0;
  int notified = 0;
  std::vector<EncoderProgress> stored;
  QString knownPath;
  int64_t knownDuration = 0;
  bool stopAtFirstProgress = false;
  // Borrowed from the test and shared with Run, so it has to outlive the run. Left null, the sink
  // never asks for a stop.
  std::atomic<int>* stopFlag = nullptr;
  QElapsedTimer stopTimer;
};

// Sets the two paths and nothing else; a caller that wants streams copied still has to choose the
// codec.
CEncodeJob CopyJob(const QString& input, const QString& output)
{
  CEncodeJob job;
  job.input1Path = input;
  job.outputPath = output;
  return job;
}

TEST(EncoderProcess, RealEncoderReportsProgressAndTheTotalFromTheKnownDuration)
{
  QTemporaryDir dir;
  const QString input = FixturePath(QStringLiteral("clip.mp4"));
  CEncodeJob job = CopyJob(input, dir.filePath(QStringLiteral("out.mkv")));
  job.outputCodec = QStringLiteral("copy");
  RecordingSink sink;
  sink.knownPath = input;
  // Four seconds. The job has neither a seek nor an output limit, so this value should come back
  // unchanged as the total.
  sink.knownDuration = 4000000;
  CEncoderProcess process(&sink);
  ASSERT_EQ(process.Run(job, nullptr), 0) << process.ErrorTail().toStdString();
  EXPECT_EQ(sink.starting, 1);
  ASSERT_GE(sink.stored.size(), 2u);
  EXPECT_GE(sink.notified, 2);  // progress=end, then the end of the run
  const EncoderProgress& last = process.LastProgress();
  EXPECT_EQ(last.totalDuration, 4000000);
  // A tenth of a second of slack, because the last reported time need not fall exactly on the
  // clip's duration.
  EXPECT_NEAR(static_cast<double>(last.currentTime), 4000000.0, 100000.0);
  EXPECT_GT(last.currentSize, 0);
  EXPECT_GT(QFileInfo(job.outputPath).size(), 0);
}

TEST(EncoderProcess, TotalDurationPrefersTheOutputLimitThenInputLessSeek)
{
  CEncodeJob job;
  EXPECT_EQ(CEncoderProcess::TotalDurationFor(job, 0), 0);
  EXPECT_EQ(CEncoderProcess::TotalDurationFor(job, 9000000), 9000000);
  // The job holds milliseconds while durations are in microseconds: 2500 becomes 2500000, and
  // 9000000 - 2500000 leaves 6500000.
  job.input1Seek = 2500;
  EXPECT_EQ(CEncoderProcess::TotalDurationFor(job, 9000000), 6500000);
  // A seek beyond the end would give 1000000 - 2500000, a negative total; the result is held at 0,
  // the same value as for an unknown duration.
  EXPECT_EQ(CEncoderProcess::TotalDurationFor(job, 1000000), 0);
  // An output limit replaces the calculation from the input: 1500 ms gives 1500000, although the
  // seek is still set and would leave 6500000.
  job.outputDuration = 1500;
  EXPECT_EQ(CEncoderProcess::TotalDurationFor(job, 9000000), 1500000);
}

TEST(EncoderProcess, ArgumentsCarryTheProgressChannelAndNeverDisableStandardInput)
{
  CEncodeJob job = CopyJob(QStringLiteral("/in/a b.ts"), QStringLiteral("/out/it's.mp4"));
  const QStringList arguments = CEncoderProcess::EncoderArguments(job);
  // Progress goes to standard output as key=value lines, and -nostats keeps the periodic
  // statistics line out of standard error, where the error tail is gathered.
  EXPECT_EQ(arguments.mid(0, 3),
            (QStringList{QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-nostats")}));
  // ffmpeg takes a "q" on standard input as a request to finish; with -nostdin it would no longer
  // listen for one.
  EXPECT_FALSE(arguments.contains(QStringLiteral("-nostdin")));
  // Each path is one list element, passed as it is. Quotes or escapes added for the space or the
  // apostrophe would become part of the file name.
  EXPECT_TRUE(arguments.contains(QStringLiteral("/in/a b.ts")));
  EXPECT_TRUE(arguments.contains(QStringLiteral("/out/it's.mp4")));
}

TEST(EncoderProcess, FaultyEncoders)
{
  struct Case {
    const char* mode;
    int expected;
    const char* errorText;  // in the kept standard-error tail
  } cases[] = {
      {"success", 0, "fake encoder"},
      {"empty", 0, "fake encoder"},  // the runner, not the process, rejects the empty output
      {"fail", -1, "Invalid data found"},
      {"crash", -1, "fake encoder"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    ScopedFakeEncoder fake(c.mode);
    RecordingSink sink;
    CEncodeJob job = CopyJob(FixturePath(QStringLiteral("clip.mp4")), dir.filePath(QStringLiteral("out.mp4")));
    CEncoderProcess process(&sink);
    EXPECT_EQ(process.Run(job, nullptr), c.expected) << c.mode;
    // The tail is kept for successful runs too, not just for failed ones.
    EXPECT_TRUE(process.ErrorTail().contains(QString::fromLatin1(c.errorText))) << c.mode;
    EXPECT_GE(sink.notified, 1) << c.mode;  // the end of the run is always reported
  }
}

TEST(EncoderProcess, MissingEncoderFails)
{
  ScopedEncoder missing(QStringLiteral("/nonexistent/MediaEncode"));
  CEncodeJob job = CopyJob(FixturePath(QStringLiteral("clip.mp4")), QStringLiteral("/tmp/never.mp4"));
  // Built without a sink, so Run also has to work with nobody listening. A tool that cannot be
  // started gives the same -1 as one that fails.
  CEncoderProcess process;
  EXPECT_EQ(process.Run(job, nullptr), -1);
}

TEST(EncoderProcess, AToolThatIgnoresTheStopIsKilledAfterTheGracePeriod)
{
  ScopedFakeEncoder fake("hang");
  QTemporaryDir dir;
  std::atomic<int> stop{0};
  RecordingSink sink;
  sink.stopAtFirstProgress = true;
  sink.stopFlag = &stop;
  CEncodeJob job = CopyJob(FixturePath(QStringLiteral("clip.mp4")), dir.filePath(QStringLiteral("out.mp4")));
  CEncoderProcess process(&sink);
  // Asks for the patient stop, in which the tool gets time to finish its file. The next test
  // leaves this unset and expects no such wait.
  process.SetKeepOutputOnStop(true);
  // Kept short because the whole sequence is waited out: 300 ms of grace plus 2000 ms before the
  // kill gives the 2300 ms lower bound below.
  process.SetStopGraceMs(300);
  EXPECT_EQ(process.Run(job, &stop), 1);
  // Grace, then terminate (ignored), then kill two seconds later.
  EXPECT_GE(sink.stopTimer.elapsed(), 2300);
}

TEST(EncoderProcess, AStopThatDiscardsTheOutputEndsTheToolAtOnce)
{
  // The fake ignores "q" and SIGTERM: only the kill ends it.
  ScopedFakeEncoder fake("hang");
  QTemporaryDir dir;
  std::atomic<int> stop{0};
  RecordingSink sink;
  sink.stopAtFirstProgress = true;
  sink.stopFlag = &stop;
  CEncodeJob job = CopyJob(FixturePath(QStringLiteral("clip.mp4")), dir.filePath(QStringLiteral("out.mp4")));
  CEncoderProcess process(&sink);
  // A grace no test would outlive: ending at all shows the stop did not wait for it.
  process.SetStopGraceMs(3600000);
  EXPECT_EQ(process.Run(job, &stop), 1);
}

TEST(EncoderProcess, StopEndsTheRealEncoderQuicklyWithAFinishedFile)
{
  QTemporaryDir dir;
  std::atomic<int> stop{0};
  RecordingSink sink;
  sink.stopAtFirstProgress = true;
  sink.stopFlag = &stop;
  CEncodeJob job;
  // With lavfi as the input format the path is a filter description, not a file, so no fixture is
  // needed.
  job.input1Format = QStringLiteral("lavfi");
  // 600 seconds at 25 frames a second is 15000 frames to encode, which leaves plenty of work
  // undone when the first progress triggers the stop.
  job.input1Path = QStringLiteral("testsrc2=size=320x240:rate=25:duration=600");
  job.videoCodec = QStringLiteral("libx264");
  job.outputPath = dir.filePath(QStringLiteral("long.mkv"));
  CEncoderProcess process(&sink);
  // Only the encoder's own ending can end the run before this grace: no kill cut the file.
  process.SetStopGraceMs(3600000);
  EXPECT_EQ(process.Run(job, &stop), 1);
  EXPECT_GT(QFileInfo(job.outputPath).size(), 0);
}

}  // namespace
