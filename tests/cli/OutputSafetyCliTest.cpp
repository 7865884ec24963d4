// Runs of tessaly-cli side by side, and signals to it, as a user's shell would send them.
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/FakeEncoder.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>

#include <csignal>
#include <thread>

#include <unistd.h>

using tessaly::test::FixturePath;

namespace {

// Starts real tessaly-cli processes and checks what they leave on disk when two runs collide or
// when a signal ends one early. A test that sends a signal first waits for "Converting" in the
// output, so that the signal lands during an encode, and calls Finish before it reads the exit
// code or the folders. The system's temporary folder is shared state: two tests list the tessaly-*
// files there and expect none beyond their own, so neither may run beside another user of that
// prefix.
QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns while the process is still running, which lets a caller start a second one or send a
// signal before it calls Finish.
std::unique_ptr<tessaly::test::CCliSession> StartCli(
    const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
  tessaly::test::CliRunOptions options;
  options.environment = environment;
  return std::make_unique<tessaly::test::CCliSession>(args, options);
}

// The probe's duration is divided by 1000 to give milliseconds, so 4000000 becomes 4000. A failed
// probe gives -1, far outside the tolerance of the callers' checks.
int64_t DurationMs(const QString& path)
{
  CMediaInfo info;
  return ProbeMedia(info, path, nullptr) == 0 ? info.duration / 1000 : -1;
}

TEST(CliOutputSafety, TwoRunsWritingTheSameNameKeepBothOutputs)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  // Two inputs of the same title and different lengths.
  const QString a = dir.filePath(QStringLiteral("a/x.mp4"));
  const QString b = dir.filePath(QStringLiteral("b/x.mp4"));
  for (const QString& input : {a, b}) {
    QDir().mkpath(QFileInfo(input).path());
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  }
  const QStringList common{QStringLiteral("convert"),     QStringLiteral("--output"), out,
                           QStringLiteral("--overwrite"), QStringLiteral("rename"),   QStringLiteral("--no-copy")};
  // Both runs start before either is waited for, so they compete for the name x.mp4. The cut makes
  // the second result 2 seconds long against 4, and that length later tells whose file is whose.
  auto first = StartCli(common + QStringList{a});
  auto second = StartCli(common + QStringList{QStringLiteral("--cut"), QStringLiteral("0-2"), b});
  const tessaly::test::CliResult firstRun = first->Finish(120000);
  const tessaly::test::CliResult secondRun = second->Finish(120000);
  const QString& firstOut = firstRun.out;
  const QString& secondOut = secondRun.out;
  EXPECT_EQ(firstRun.exitCode, 0) << firstOut.toStdString();
  EXPECT_EQ(secondRun.exitCode, 0) << secondOut.toStdString();
  // Sorted by name, the blank in "x (1).mp4" comes before the dot in "x.mp4". Hidden files are
  // listed too, so a leftover of either run would also fail here.
  ASSERT_EQ(Files(out), (QStringList{QStringLiteral("x (1).mp4"), QStringLiteral("x.mp4")}));
  // Each run's summary names the file that holds its own result.
  auto writtenBy = [&out](const QString& text) {
    // A summary that doesn't mention "x (1).mp4" counts as x.mp4. The last check of the test
    // catches two runs that claim the same file.
    return text.contains(QStringLiteral("-> %1").arg(QDir(out).filePath(QStringLiteral("x (1).mp4"))))
               ? QDir(out).filePath(QStringLiteral("x (1).mp4"))
               : QDir(out).filePath(QStringLiteral("x.mp4"));
  };
  EXPECT_NEAR(DurationMs(writtenBy(firstOut)), 4000, 200);
  EXPECT_NEAR(DurationMs(writtenBy(secondOut)), 2000, 200);
  EXPECT_NE(writtenBy(firstOut), writtenBy(secondOut));
}

QStringList OwnedTempFiles()
{
  return QDir(QDir::tempPath()).entryList({QStringLiteral("tessaly-*")}, QDir::Files);
}

TEST(CliOutputSafety, TerminateAndHangUpStopLikeCtrlC)
{
  // The exit code follows the shell's convention of 128 plus the signal: 143 for SIGTERM (15), 129
  // for SIGHUP (1).
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // The encoder converts until it is stopped; the probe is real.
    auto process = StartCli({QStringLiteral("convert"), QStringLiteral("--no-copy"), QStringLiteral("--output"), out,
                             FixturePath(QStringLiteral("long.mp4")), FixturePath(QStringLiteral("clip.mp4"))},
                            tessaly::test::FakeEncoderEnvironment(dir.filePath(QStringLiteral("bin")), "slow"));
    ASSERT_TRUE(process->WaitForOutput(QStringLiteral("Converting"))) << process->Out().toStdString();
    process->Signal(signal);
    const tessaly::test::CliResult result = process->Finish(10000);
    const QString& text = result.out;
    EXPECT_EQ(result.exitCode, 128 + signal) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("long.mp4  Canceled\n"))) << text.toStdString();
    // A folder that was never created also lists as empty, so this holds whether or not the run
    // got as far as making it.
    EXPECT_TRUE(Files(out).isEmpty()) << Files(out).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(OwnedTempFiles().isEmpty()) << OwnedTempFiles().join(QLatin1Char(' ')).toStdString();
  }
}

// Children of a process, from /proc.
QList<qint64> ChildrenOf(qint64 parent)
{
  QList<qint64> children;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    // Only the numeric names in /proc are processes; entries such as "self" fail the conversion
    // and are passed over.
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok)
      continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process can end between the listing and this open, so a failure here means it is gone.
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
    const QByteArray line = stat.readAll();
    // For "12 (a b) S 7 ..." the text from two characters after the last ")" is "S 7 ...", so
    // field 0 is the state and field 1 the parent's id.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == parent)
      children << pid;
  }
  return children;
}

bool IsRunning(qint64 pid)
{
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray line = stat.readAll();
  const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
  // A zombie keeps its /proc entry until its parent collects it, so an ended process has to be
  // told by its state and not by the entry alone.
  return state != "Z" && state != "X";
}

TEST(CliOutputSafety, TheEncoderDiesWithAKilledFrontEnd)
{
  QTemporaryDir dir;
  // The encoder converts until it is stopped; the probe is real.
  auto process = StartCli({QStringLiteral("convert"), QStringLiteral("--no-copy"), QStringLiteral("--output"),
                           dir.filePath(QStringLiteral("out")), FixturePath(QStringLiteral("long.mp4"))},
                          tessaly::test::FakeEncoderEnvironment(dir.filePath(QStringLiteral("bin")), "slow"));
  ASSERT_TRUE(process->WaitForOutput(QStringLiteral("Converting"))) << process->Out().toStdString();
  // Taken before the kill: once the front end is dead its children get another parent and could no
  // longer be found by its id.
  const QList<qint64> children = ChildrenOf(process->Pid());
  ASSERT_FALSE(children.isEmpty());
  // SIGKILL can't be caught, so the front end has no chance to stop the encoder itself.
  process->Signal(SIGKILL);
  EXPECT_EQ(process->Finish(10000).exitCode, -1);
  for (const qint64 child : children) {
    QElapsedTimer clock;
    clock.start();
    // The encoder's end is not tied to that of Finish, so it is polled every 50 ms for up to ten
    // seconds.
    while (IsRunning(child) && clock.elapsed() < 10000)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(IsRunning(child)) << child;
  }
}

TEST(CliOutputSafety, TemporaryFilesOfEndedRunsAreRemovedByTheNext)
{
  // An id that no process has any more.
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForFinished(10000));
  const qint64 gone = ended.processId() > 0 ? ended.processId() : 999999;
  auto make = [](const QString& name) {
    QFile file(QDir(QDir::tempPath()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  };
  const QString stale = QStringLiteral("tessaly-%1-0123.m3u8").arg(gone);
  // This test's own process id, which is in use for the whole run, so the file counts as belonging
  // to a live owner.
  const QString live = QStringLiteral("tessaly-%1-0123.m3u8").arg(QCoreApplication::applicationPid());
  make(stale);
  make(live);
  QTemporaryDir dir;
  auto process = StartCli({QStringLiteral("convert"), QStringLiteral("--output"), dir.filePath(QStringLiteral("out")),
                           FixturePath(QStringLiteral("hls/playlist.m3u8"))});
  const tessaly::test::CliResult run = process->Finish(120000);
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
  // One comparison covers three things: the stale file is gone, the live one is kept, and the run
  // left none of its own.
  EXPECT_EQ(OwnedTempFiles(), QStringList{live});
  // The run spares this file, so the test must delete it, or later checks for leftover files would
  // find it.
  QFile::remove(QDir(QDir::tempPath()).filePath(live));
}

}  // namespace
