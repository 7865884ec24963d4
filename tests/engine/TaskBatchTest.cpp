#include "RunnerFixture.h"
#include "engine/batch/TaskBatch.h"
#include "support/ChildProcesses.h"
#include "support/FileBytes.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace tessaly::test;
using tessaly::test::ReadBytes;
using tessaly::test::WriteBytes;

namespace {

// A batch that runs its tasks in order, as the pages do, and records what the
// owner's thread hears.
class TestBatch final : public CTaskBatch, public CountingObserver {
 public:
  ~TestBatch() override { StopWorker(); }

  bool PreRun() override
  {
    next = 0;
    return preRunAccepts;
  }
  CConvertTask* TakeNextTask(const std::atomic<int>*) override
  {
    if (next >= static_cast<int>(tasks.size()))
      return nullptr;
    tasks[next]->ResetForRun();
    return tasks[next++].get();
  }
  CConvertTask* FollowingTask() override { return next < static_cast<int>(tasks.size()) ? tasks[next].get() : nullptr; }
  ITaskObserver* RunObserver() override { return this; }
  void TaskRunEnded(CConvertTask& task) override
  {
    for (size_t index = 0; index < tasks.size(); ++index) {
      if (tasks[index].get() == &task)
        NotifyTaskDone(static_cast<int>(index), task);
    }
  }
  void PostRun() override { ++postRuns; }

  void OnTaskProgress(CConvertTask& task) override
  {
    CountingObserver::OnTaskProgress(task);
    firstProgress = true;
  }
  void OnTaskDone(int index, CConvertTask& task) override
  {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(task.state.load(), kStateFinished);  // the worker waits for this call
    doneIndexes.push_back(index);
  }
  void OnWorkerEnded() override
  {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    ++workerEnded;
  }

  // Serves the owner's events until the worker has ended.
  void WaitForEnd(int timeoutMs = 120000)
  {
    QElapsedTimer clock;
    clock.start();
    while (HasWorker() && clock.elapsed() < timeoutMs)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }

  std::vector<std::unique_ptr<CConvertTask>> tasks;
  int next = 0;  // worker thread
  bool preRunAccepts = true;
  std::atomic<int> postRuns{0};
  std::atomic<bool> firstProgress{false};
  std::vector<int> doneIndexes;
  int workerEnded = 0;
};

class TaskBatchTest : public RunnerTest {
 protected:
  std::unique_ptr<CConvertTask> SmallMerge(const QString& name)
  {
    // One real segment: its bytes are copied.
    const QString segment = dir.filePath(name + QStringLiteral(".ts"));
    EXPECT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/seg000.ts")), segment));
    auto task = std::make_unique<CConvertTask>();
    task->kind = kTaskMerge;
    task->segments = {segment};
    task->options.outputFolder = out;
    task->options.outputName = name;
    return task;
  }
  QObject owner;
};

TEST_F(TaskBatchTest, ThreeTasksNotifyDoneThreeTimesAndTheWorkerEndsOnce)
{
  TestBatch batch;
  batch.SetRunEnvironment(Environment());
  for (const char* name : {"one", "two", "three"})
    batch.tasks.push_back(SmallMerge(QString::fromLatin1(name)));
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  EXPECT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::AlreadyRunning);  // one worker per batch
  batch.WaitForEnd();
  EXPECT_FALSE(batch.HasWorker());
  EXPECT_EQ(batch.doneIndexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(batch.workerEnded, 1);
  EXPECT_EQ(batch.postRuns.load(), 1);
  for (const auto& task : batch.tasks)
    EXPECT_EQ(task->result.load(), kResultCompleted);
  QCoreApplication::processEvents();
  EXPECT_EQ(batch.workerEnded, 1);  // no late second notice
  EXPECT_FALSE(batch.StopWorker());

  // A batch runs again, and a PreRun that refuses runs nothing.
  batch.preRunAccepts = false;
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  batch.WaitForEnd();
  EXPECT_EQ(batch.workerEnded, 2);
  EXPECT_EQ(batch.doneIndexes.size(), 3u);
  EXPECT_EQ(batch.postRuns.load(), 1);
}

// A batch pays the probe once: the next input is read while the current one converts.
TEST_F(TaskBatchTest, TheNextInputIsReadWhileTheCurrentTaskConverts)
{
  ScopedFakeEncoder fake("slow");  // converts until it is stopped
  TestBatch batch;
  batch.SetRunEnvironment(Environment());
  for (const char* input : {"clip.mp4", "audio.mp3", "long.mp4"}) {
    auto task = std::make_unique<CConvertTask>();  // not probed when added
    task->inputPath = FixturePath(QString::fromLatin1(input));
    task->takeThumbnails = false;
    task->options.outputFolder = out;
    task->options.formatKey = QStringLiteral("VF_mp4");
    batch.tasks.push_back(std::move(task));
  }
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  QElapsedTimer clock;
  clock.start();
  while (!(batch.tasks[1]->probeFlags.load() & kProbedInput) && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(batch.tasks[1]->probeFlags.load() & kProbedInput);
  EXPECT_EQ(batch.tasks[0]->state.load(), kStateRunning);
  EXPECT_FALSE(batch.tasks[2]->probeFlags.load() & kProbedInput);  // one ahead, no more
  EXPECT_TRUE(batch.StopWorker());
  EXPECT_EQ(batch.doneIndexes, std::vector<int>{0});
}

TEST_F(TaskBatchTest, AStopDuringTheEncoderCancelsTheTaskAndRunsNoFurtherTask)
{
  TestBatch batch;
  batch.SetRunEnvironment(Environment());
  for (int i = 0; i < 3; ++i) {
    batch.tasks.push_back(ConvertTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4"));
    batch.tasks.back()->options.outputName = QStringLiteral("long%1").arg(i);
  }
  // Once the inputs and their thumbnails are read: converts until it is stopped.
  ScopedFakeEncoder fake("slow");
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  QElapsedTimer clock;
  clock.start();
  while (!batch.firstProgress && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(batch.firstProgress);

  // The fake would convert for a minute: "Canceled" below shows the stop cut it short.
  EXPECT_TRUE(batch.StopWorker());
  EXPECT_FALSE(batch.HasWorker());
  const TaskStatus status = batch.tasks[0]->GetStatus();
  EXPECT_EQ(status.text, QStringLiteral("Canceled"));
  EXPECT_EQ(status.detail, QString());
  EXPECT_EQ(batch.tasks[1]->state.load(), kStateIdle);
  EXPECT_EQ(batch.tasks[2]->state.load(), kStateIdle);
  EXPECT_EQ(batch.doneIndexes, std::vector<int>{0});
  EXPECT_EQ(batch.workerEnded, 1);
  EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();
}

// A paused batch suspends its encoder and starts no other task; Resume
// continues it; a stop while paused continues it too, so that it ends.
TEST_F(TaskBatchTest, APausedRunSuspendsItsEncoderUntilResumedOrStopped)
{
  TestBatch batch;
  batch.SetRunEnvironment(Environment());
  // Encoded picture by picture, far longer than the test lasts.
  batch.tasks.push_back(ConvertTask(FixturePath(QStringLiteral("long.mp4")), "VF_mp4", "H.264 - HD 1080p"));
  batch.tasks.push_back(SmallMerge(QStringLiteral("after")));
  batch.SetPaused(true);
  EXPECT_FALSE(batch.IsPaused()) << "nothing runs to pause";
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  qint64 encoder = 0;
  ASSERT_TRUE(WaitFor([&] { return (encoder = FindChildWithArgument("-progress")) != 0; }));
  const auto state = [encoder] {
    ProcessStat stat;
    return ReadProcessStat(encoder, stat) ? stat.state : '-';
  };

  batch.SetPaused(true);
  EXPECT_TRUE(batch.IsPaused());
  ASSERT_TRUE(WaitFor([&] { return state() == 'T'; })) << state();
  batch.SetPaused(false);
  ASSERT_TRUE(WaitFor([&] { return state() != 'T'; }));
  EXPECT_NE(state(), '-') << "resumed, it converts on";
  batch.SetPaused(true);
  ASSERT_TRUE(WaitFor([&] { return state() == 'T'; })) << state();
  EXPECT_EQ(batch.tasks[1]->state.load(), kStateIdle);

  EXPECT_TRUE(batch.StopWorker());
  EXPECT_FALSE(batch.HasWorker());
  EXPECT_FALSE(batch.IsPaused());
  EXPECT_EQ(state(), '-') << "the encoder has ended";
  EXPECT_EQ(batch.tasks[0]->GetStatus().text, QStringLiteral("Canceled"));
  EXPECT_EQ(batch.tasks[1]->state.load(), kStateIdle);
  EXPECT_EQ(batch.doneIndexes, std::vector<int>{0});
  EXPECT_TRUE(FolderEntries(out).isEmpty()) << FolderEntries(out).join(QLatin1Char(' ')).toStdString();
}

// The file-exists prompt of the desktop runs on the owner's thread while the
// worker waits; StopWorker must keep answering it.
TEST_F(TaskBatchTest, APromptOnTheOwnersThreadIsAnsweredWhileStopping)
{
  TestBatch batch;
  RunEnvironment environment = Environment();
  std::atomic<int> asked{0};
  std::atomic<bool> asking{false};
  environment.prompt = [this, &asked, &asking](const FileExistsQuestion& question) {
    FileExistsAnswer answer;
    asking = true;
    QMetaObject::invokeMethod(
        &owner,
        [&] {
          ++asked;
          answer = {OVERWRITE_NEW_NAME, question.proposedTitle};
        },
        Qt::BlockingQueuedConnection);
    return answer;
  };
  batch.SetRunEnvironment(environment);
  batch.tasks.push_back(SmallMerge(QStringLiteral("dup")));
  QDir().mkpath(out);
  QFile existing(QDir(out).filePath(QStringLiteral("dup.ts")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  // The worker now waits for this thread, which does not serve events until it stops.
  QElapsedTimer clock;
  clock.start();
  while (!asking && clock.elapsed() < 30000)
    QThread::msleep(5);
  ASSERT_TRUE(asking);
  EXPECT_TRUE(batch.StopWorker());
  EXPECT_FALSE(batch.HasWorker());
  EXPECT_EQ(batch.workerEnded, 1);
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(batch.doneIndexes, std::vector<int>{0});
  EXPECT_EQ(batch.tasks[0]->GetStatus().text, QStringLiteral("Canceled"));
}

// Merges of one output name into a folder where that name exists.
std::vector<std::unique_ptr<CConvertTask>> MergesOfOneName(const QDir& dir, const QString& out, int count)
{
  std::vector<std::unique_ptr<CConvertTask>> tasks;
  for (int i = 0; i < count; ++i) {
    const QString segment = dir.filePath(QStringLiteral("s%1.ts").arg(i));
    EXPECT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/seg00%1.ts").arg(i)), segment));
    auto task = std::make_unique<CConvertTask>();
    task->kind = kTaskMerge;
    task->segments = {segment};
    task->options.outputFolder = out;
    task->options.outputName = QStringLiteral("dup");
    tasks.push_back(std::move(task));
  }
  QDir().mkpath(out);
  WriteBytes(QDir(out).filePath(QStringLiteral("dup.ts")), "old");
  return tasks;
}

// Tasks that run side by side ask one at a time, and an "always" answer
// given to the first answers the ones that waited.
TEST_F(TaskBatchTest, SideBySideTasksAskOneAtATime)
{
  TestBatch batch;
  batch.SetSimultaneousTasks(3);
  RunEnvironment environment = Environment();
  std::atomic<int> asking{0};
  std::atomic<int> mostAtOnce{0};
  environment.prompt = [&](const FileExistsQuestion& question) {
    ++prompts;
    const int now = ++asking;
    mostAtOnce = std::max(mostAtOnce.load(), now);
    QThread::msleep(200);  // a user reading the question
    --asking;
    return FileExistsAnswer{OVERWRITE_ALWAYS_NEW_NAME, question.proposedTitle};
  };
  batch.SetRunEnvironment(environment);
  batch.tasks = MergesOfOneName(QDir(dir.path()), out, 3);
  ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
  batch.WaitForEnd();
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(mostAtOnce.load(), 1);
  EXPECT_EQ(settings->Overwrite(), OVERWRITE_ALWAYS_NEW_NAME);
  std::sort(batch.doneIndexes.begin(), batch.doneIndexes.end());
  EXPECT_EQ(batch.doneIndexes, (std::vector<int>{0, 1, 2}));
  for (const auto& task : batch.tasks)
    EXPECT_EQ(task->result.load(), kResultCompleted);
  EXPECT_EQ(FolderEntries(out), (QStringList{QStringLiteral("dup (1).ts"), QStringLiteral("dup (2).ts"),
                                             QStringLiteral("dup (3).ts"), QStringLiteral("dup.ts")}));
  EXPECT_EQ(ReadBytes(QDir(out).filePath(QStringLiteral("dup.ts"))), "old");
}

// "Always overwrite" replaces a file that was there, never the result of
// another task of the batch, one at a time or side by side.
TEST_F(TaskBatchTest, NoTaskReplacesTheOutputOfAnother)
{
  for (int simultaneous : {1, 2}) {
    SCOPED_TRACE(simultaneous);
    QDir(out).removeRecursively();
    QTemporaryDir inputs;
    settings->SetOverwrite(OVERWRITE_ALWAYS_REPLACE);
    TestBatch batch;
    batch.SetSimultaneousTasks(simultaneous);
    batch.SetRunEnvironment(Environment());
    batch.tasks = MergesOfOneName(QDir(inputs.path()), out, 2);
    ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
    batch.WaitForEnd();
    EXPECT_EQ(prompts, 0);
    ASSERT_EQ(FolderEntries(out), (QStringList{QStringLiteral("dup (1).ts"), QStringLiteral("dup.ts")}));
    QList<QByteArray> results;
    for (const auto& task : batch.tasks) {
      ASSERT_EQ(task->result.load(), kResultCompleted);
      results << ReadBytes(task->OutputPath());
      EXPECT_EQ(results.back(), ReadBytes(task->segments.front()));
    }
    EXPECT_NE(results[0], results[1]);
  }
}

// A batch whose worker changes its tasks the way a runner does, without
// starting any child process, while the owner's thread reads them.
class SimulatedBatch final : public CTaskBatch {
 public:
  ~SimulatedBatch() override { StopWorker(); }
  bool PreRun() override { return true; }
  void RunAll(const std::atomic<int>* stopFlag) override
  {
    for (int i = 0; i < static_cast<int>(tasks.size()) && stopFlag->load() == 0; ++i) {
      CConvertTask& task = *tasks[i];
      task.ResetForRun();
      task.SetState(kStateRunning);
      task.SetStage(kStageConverting);
      task.SetOutputPath(QStringLiteral("/out/%1.mp4").arg(i));
      for (int block = 1; block <= 200 && stopFlag->load() == 0; ++block) {
        task.SetEncoderProgress({{}, 1000000, {}, block * 5000, block * 100, 0});
        task.SetByteProgress(block, 200, 1);
        QThread::usleep(200);
      }
      task.SetEncoderErrorTail(QStringLiteral("tail"));
      task.SetResult(stopFlag->load() != 0 ? kResultCanceled : kResultCompleted);
      task.SetState(kStateFinished);
      NotifyTaskDone(i, task);
    }
  }
  void PostRun() override {}
  void OnTaskDone(int index, CConvertTask& task) override
  {
    done.push_back(index);
    finalTails << task.EncoderErrorTail();
  }
  void OnWorkerEnded() override { ++ended; }

  std::vector<std::unique_ptr<CConvertTask>> tasks;
  std::vector<int> done;
  QStringList finalTails;
  int ended = 0;
};

TEST(TaskBatchThreads, TheOwnerReadsSnapshotsWhileTheWorkerWrites)
{
  QObject owner;
  for (bool stopEarly : {false, true}) {
    SimulatedBatch batch;
    for (int i = 0; i < 3; ++i)
      batch.tasks.push_back(std::make_unique<CConvertTask>());
    ASSERT_EQ(batch.StartWorker(&owner), CTaskBatch::WorkerStart::Started);
    int64_t lastTime = 0;
    QElapsedTimer clock;
    clock.start();
    while (batch.HasWorker() && clock.elapsed() < 30000) {
      for (const auto& task : batch.tasks) {
        const EncoderProgress progress = task->GetEncoderProgress();
        lastTime = std::max(lastTime, progress.currentTime);
        (void)task->GetStatus();
        (void)task->GetProgressText();
        (void)task->GetByteProgress();
        (void)task->OutputPath();
      }
      if (stopEarly && lastTime > 0)
        batch.StopWorker();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(batch.HasWorker());
    EXPECT_EQ(batch.ended, 1);
    EXPECT_GT(lastTime, 0);
    if (stopEarly) {
      EXPECT_EQ(batch.done, std::vector<int>{0});
      EXPECT_EQ(batch.tasks[0]->result.load(), kResultCanceled);
    } else {
      EXPECT_EQ(batch.done, (std::vector<int>{0, 1, 2}));
      EXPECT_EQ(batch.finalTails.size(), 3);
    }
    // What the worker wrote is safe to read once it has ended.
    EXPECT_EQ(batch.tasks[0]->OutputPath(), QStringLiteral("/out/0.mp4"));
  }
}

}  // namespace
