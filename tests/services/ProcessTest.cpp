/*
 * Checks how the process helpers start, capture and stop an external program, with the test_child
 * tool playing the part its first argument names. The first four tests go through RunProcess and
 * judge its return value (0 for a clean end, -1 for a failure, 1 for a stop) and the buffers set
 * in RunProcessOptions. The last one drives CStopSequence by hand: Advance does nothing until
 * Begin, then has to be called again and again until it reports the kill.
 */
#include "services/Process.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {
QString Child()
{
  return tessaly::test::TestToolPath(QStringLiteral("test_child"));
}
}  // namespace

TEST(RunProcess, ArgumentsReachTheChildUnchanged)
{
  // A shell in between would alter these: "*" would turn into file names, $HOME into a folder, and
  // the blank would split one argument in two.
  const QStringList tricky{QStringLiteral("with blank"),     QStringLiteral("it's"),
                           QStringLiteral("\"quoted\""),     QStringLiteral("été ünï 東京"),
                           QStringLiteral("$HOME;`ls`|&>x"), QStringLiteral("*")};
  QByteArray output;
  RunProcessOptions options;
  options.standardOutput = &output;
  ASSERT_EQ(RunProcess(Child(), QStringList{QStringLiteral("args")} + tricky, nullptr, options), 0);
  EXPECT_EQ(QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), tricky);
}

TEST(RunProcess, ExitCodesWorkingFolderAndMissingProgram)
{
  EXPECT_EQ(RunProcess(Child(), {QStringLiteral("exit"), QStringLiteral("0")}, nullptr), 0);
  // A non-zero exit code is not passed on: 3 comes back as -1, just like a program that cannot be
  // started.
  EXPECT_EQ(RunProcess(Child(), {QStringLiteral("exit"), QStringLiteral("3")}, nullptr), -1);
  EXPECT_EQ(RunProcess(QStringLiteral("/no/such/program"), {}, nullptr), -1);
  EXPECT_EQ(RunProcess(QString(), {}, nullptr), -1);

  QTemporaryDir dir;
  QByteArray output;
  RunProcessOptions options;
  options.standardOutput = &output;
  options.workingDirectory = dir.path();
  ASSERT_EQ(RunProcess(Child(), {QStringLiteral("cwd")}, nullptr, options), 0);
  // Both sides are made canonical because the temporary folder may be reached through a symbolic
  // link, which the child would report resolved.
  EXPECT_EQ(QDir(QString::fromLocal8Bit(output.trimmed())).canonicalPath(), QDir(dir.path()).canonicalPath());
  EXPECT_NE(QDir::currentPath(), dir.path());
}

TEST(RunProcess, BoundedOutputAndErrorTail)
{
  QByteArray output, errors;
  bool truncated = false;
  RunProcessOptions options;
  options.standardOutput = &output;
  options.maxOutputBytes = 10000;
  options.outputTruncated = &truncated;
  options.errorTail = &errors;
  // The limit is inclusive: 10000 bytes fit without truncation. With 300000 the first call's
  // buffer size is kept, the flag is set and the run still counts as a success.
  ASSERT_EQ(RunProcess(Child(), {QStringLiteral("bytes"), QStringLiteral("10000")}, nullptr, options), 0);
  EXPECT_FALSE(truncated);
  EXPECT_EQ(output.size(), 10000);
  EXPECT_EQ(errors, QByteArray("done writing\n"));
  ASSERT_EQ(RunProcess(Child(), {QStringLiteral("bytes"), QStringLiteral("300000")}, nullptr, options), 0);
  EXPECT_TRUE(truncated);
  EXPECT_EQ(output.size(), 10000);
}

TEST(RunProcess, StopFlag)
{
  std::atomic<int> stop{0};
  // A tool that ends by itself after the stop request reports "stopped".
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stop = 2;
  });
  EXPECT_EQ(RunProcess(Child(), {QStringLiteral("sleep"), QStringLiteral("600")}, &stop), 1);
  setter.join();

  // A tool that ignores termination is killed once the grace period is over.
  RunProcessOptions options;
  options.stopGraceMs = 300;
  QElapsedTimer timer;
  timer.start();
  // The flag still holds 2 from the first half, so this run meets a stop request from its very
  // start.
  EXPECT_EQ(RunProcess(Child(), {QStringLiteral("stubborn")}, &stop, options), 1);
  EXPECT_LT(timer.elapsed(), 20000);
}

TEST(StopSequence, GraceThenTerminateThenKill)
{
  // A child that ends when asked to terminate: asked at once without a grace.
  QProcess polite;
  polite.start(Child(), {QStringLiteral("sleep"), QStringLiteral("600000")});
  ASSERT_TRUE(polite.waitForStarted());
  CStopSequence now(0, 60000);
  EXPECT_FALSE(now.Advance(polite));  // not begun: nothing happens
  EXPECT_EQ(polite.state(), QProcess::Running);
  now.Begin();
  // False here means that a request was sent at most; true is kept for the kill.
  EXPECT_FALSE(now.Advance(polite));  // terminated, not killed
  ASSERT_TRUE(polite.waitForFinished(20000));
  EXPECT_EQ(polite.exitStatus(), QProcess::CrashExit);

  // A child that ignores the request is left alone during the grace, then killed.
  QProcess stubborn;
  stubborn.start(Child(), {QStringLiteral("stubborn")});
  ASSERT_TRUE(stubborn.waitForStarted());
  CStopSequence later(1000, 500);
  QElapsedTimer clock;
  clock.start();
  later.Begin();
  EXPECT_FALSE(later.Advance(stubborn));
  EXPECT_EQ(stubborn.state(), QProcess::Running);
  bool killed = false;
  // The short wait paces the loop and lets QProcess notice a change of state, as no event loop
  // runs here.
  while (!(killed = later.Advance(stubborn)) && clock.elapsed() < 20000)
    stubborn.waitForFinished(50);
  EXPECT_TRUE(killed);
  // 1000 ms of grace plus 500 ms after the terminate request. The clock starts before Begin, so a
  // correct sequence cannot measure less.
  EXPECT_GE(clock.elapsed(), 1500);
  EXPECT_EQ(stubborn.state(), QProcess::NotRunning);
  EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);
}
