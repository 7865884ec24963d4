/*
 * Runs whole conversions with an encoder that fails, hangs or is absent, then checks the outcome,
 * the status shown to the user and what remains in the output folder. The fixture prepares one
 * task with the real tools, and the tests swap the encoder afterwards. A failed or canceled encode
 * must leave nothing behind, whereas a finished file that cannot be renamed is kept. The last test
 * leaves the runner out and calls the placing function directly.
 */
#include "RunnerFixture.h"
#include "engine/process/EncoderProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace tessaly::test;

namespace {

class EngineFaults : public RunnerTest {
 protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    // Probed and given its thumbnail by the real tools before the fake one takes over.
    task = ConvertTask(FixturePath(QStringLiteral("clip.mp4")), "VF_mp4");
  }
  // Nothing under the final name and no temporary file beside it.
  void ExpectNothingLeft()
  {
    // The whole folder is compared, not just the expected name, so a leftover under a temporary
    // name is caught as well.
    EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();
  }

  std::unique_ptr<CConvertTask> task;
};

TEST_F(EngineFaults, EncoderFailures)
{
  struct Case {
    const char* mode;
    const char* tail;  // in the kept error tail
  } cases[] = {
      {"fail", "Invalid data found"},
      {"empty", ""},
      {"crash", "fake encoder"},
  };
  // The same task runs three times, so a failed run has to leave it fit to run again. Mode "empty"
  // counts as success for the process alone; it fails here because the runner also looks at the
  // output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScopedFakeEncoder fake(c.mode);
    EXPECT_EQ(Run(*task), RunOutcome::Failed);
    const TaskStatus status = task->GetStatus();
    EXPECT_EQ(status.text, QStringLiteral("Failed to convert"));
    EXPECT_EQ(task->subResult.load(), kSubResultConvertFailed);
    EXPECT_TRUE(task->EncoderErrorTail().contains(QString::fromLatin1(c.tail)));
    ExpectNothingLeft();
  }
}

TEST_F(EngineFaults, MissingEncoderFailsToConvert)
{
  ScopedEncoder missing(QStringLiteral("/nonexistent/MediaEncode"));
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Failed to convert"));
  ExpectNothingLeft();
}

// Stops the run at the first progress it hears.
class StoppingObserver final : public CountingObserver {
 public:
  // Holds a reference to the caller's flag, which has to outlive the observer.
  explicit StoppingObserver(std::atomic<int>& stop) : m_stop(stop) {}
  void OnTaskProgress(CConvertTask& task) override
  {
    CountingObserver::OnTaskProgress(task);
    // Acts on the first progress only. The clock starts before the flag is set, so the measured
    // time covers the whole stop.
    if (m_stop.load() == 0) {
      stopClock.start();
      m_stop = 2;
    }
  }
  QElapsedTimer stopClock;

 private:
  std::atomic<int>& m_stop;
};

TEST_F(EngineFaults, AnEncoderThatIgnoresTheStopIsKilled)
{
  ScopedFakeEncoder fake("hang");
  // The runner creates its own process, out of the test's reach, so the grace is changed through
  // the shared default, and before the run begins.
  CEncoderProcess::SetDefaultStopGraceMs(300);
  std::atomic<int> stop{0};
  StoppingObserver stopper(stop);
  CConvertRunner runner(*task, &stopper, Environment(), &stop);
  EXPECT_EQ(runner.Run(), RunOutcome::Canceled);
  // The default is shared by the whole program, so it is set to its long value again before the
  // checks; otherwise later tests would run with 300 ms.
  CEncoderProcess::SetDefaultStopGraceMs(10000);
  // Grace and kill take about 300 + 2000 = 2300 ms at most. The bound leaves room for a slow
  // machine, yet a run that waited out a 10000 ms grace would exceed it.
  EXPECT_LT(stopper.stopClock.elapsed(), 5000);
  const TaskStatus status = task->GetStatus();
  EXPECT_EQ(status.text, QStringLiteral("Canceled"));
  EXPECT_EQ(status.detail, QString());
  ExpectNothingLeft();
}

TEST_F(EngineFaults, AFailedRenameKeepsTheOutputUnderItsTemporaryName)
{
  // A folder in the way of the final name cannot be replaced by a file.
  QDir().mkpath(QDir(out).filePath(QStringLiteral("clip.mp4/inside")));
  // Makes the run aim at the blocked name itself, so that the final rename is what fails.
  settings->SetOverwrite(OVERWRITE_ALWAYS_REPLACE);
  ScopedFakeEncoder fake("success");
  RunEnvironment environment = Environment();
  // Three tries, 10 ms apart, so that the test does not sit through the usual waits.
  environment.placeRetry = {10, 3};
  CConvertRunner runner(*task, &observer, environment, nullptr);
  EXPECT_EQ(runner.Run(), RunOutcome::Failed);
  const TaskStatus status = task->GetStatus();
  EXPECT_EQ(status.text, QStringLiteral("Failed to convert"));
  EXPECT_TRUE(status.detail.contains(QStringLiteral("could not be moved into place"))) << status.detail.toStdString();
  // The encode itself succeeded, so its result is worth keeping; the status has to give this path
  // so the user can find the file.
  const QString kept = QDir(out).filePath(QStringLiteral("[converting] clip.mp4"));
  EXPECT_TRUE(status.detail.contains(QDir::toNativeSeparators(kept)));
  EXPECT_EQ(QFileInfo(kept).size(), 4096);  // what the fake encoder wrote
  // The blocking folder clip.mp4 still exists but is not in the expected list: FolderEntries
  // reports files, not folders.
  EXPECT_EQ(FolderEntries(out), QStringList{QStringLiteral("[converting] clip.mp4")});
}

TEST_F(EngineFaults, PlacingAFileGivesUpWhenStopped)
{
  const QString source = dir.filePath(QStringLiteral("source"));
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  // Closing writes the buffered byte out and releases the file before anything tries to move it.
  file.close();
  std::atomic<int> stop{0};
  const PlaceRetry retry;  // a second between ten tries, as a run waits
  QString failure;
  EXPECT_EQ(PlaceFileWithRetries(dir.filePath(QStringLiteral("absent")), dir.filePath(QStringLiteral("t")),
                                 PlaceMode::Replace, retry, &stop, &failure),
            PlaceResult::Failed);
  const QString blocked = dir.filePath(QStringLiteral("blocked"));
  QDir().mkpath(blocked + QStringLiteral("/inside"));
  // With KeepExisting an occupied name is a result of its own, distinct from Failed, so a caller
  // can tell a taken name from a move that went wrong.
  EXPECT_EQ(PlaceFileWithRetries(source, blocked, PlaceMode::KeepExisting, retry, &stop, &failure),
            PlaceResult::TargetTaken);
  stop = 2;
  // An hour between tries: ending at all shows that the stop cut the waiting short.
  const PlaceRetry hourly{3600000, 10};
  EXPECT_EQ(PlaceFileWithRetries(source, blocked, PlaceMode::Replace, hourly, &stop, &failure), PlaceResult::Failed);
  // Cleared so that the last call runs as an ordinary, unstopped one. Its success also shows that
  // the refused attempts left the source file where it was.
  stop = 0;
  EXPECT_EQ(
      PlaceFileWithRetries(source, dir.filePath(QStringLiteral("target")), PlaceMode::Replace, retry, &stop, &failure),
      PlaceResult::Placed);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("target"))));
}

}  // namespace
