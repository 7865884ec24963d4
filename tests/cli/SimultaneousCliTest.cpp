#include "support/CliRun.h"
#include "support/FakeEncoder.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using tessaly::test::FixturePath;
using tessaly::test::ReadBytes;
using tessaly::test::WriteBytes;

namespace {

QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// tessaly-cli with the fake encoder as "ffmpeg" beside the real probe.
class SimultaneousCli : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Out() const { return dir.filePath(QStringLiteral("out")); }
  QString Out(const QString& name) const { return QDir(Out()).filePath(name); }

  // The fake encoder in `mode`; "meet" waits for `meetCount` runs at once.
  QProcessEnvironment Environment(const char* mode, int meetCount = 0) const
  {
    QProcessEnvironment environment = tessaly::test::FakeEncoderEnvironment(Path(QStringLiteral("bin")), mode);
    if (meetCount > 0) {
      QDir().mkpath(Path(QStringLiteral("meet")));
      environment.insert(QStringLiteral("FAKE_ENCODER_MEET"), Path(QStringLiteral("meet")));
      environment.insert(QStringLiteral("FAKE_ENCODER_MEET_COUNT"), QString::number(meetCount));
    }
    environment.insert(QStringLiteral("FAKE_ENCODER_EVENTS"), Path(QStringLiteral("events")));
    return environment;
  }

  struct Result {
    int exitCode = -1;
    QString out;
  };
  Result Run(const QProcessEnvironment& environment, const QStringList& args) const
  {
    tessaly::test::CliRunOptions options;
    options.environment = environment;
    const tessaly::test::CliResult run = tessaly::test::RunCli(QStringList{QStringLiteral("convert")} + args, options);
    return {run.exitCode, run.out + run.err};
  }

  // A copy of a fixture under a name of the test's own.
  QString Input(const char* fixture, const QString& name) const
  {
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(QFile::copy(FixturePath(QString::fromLatin1(fixture)), path)) << name.toStdString();
    return path;
  }

  // "start"/"end" of every encoder run, in the order they happened.
  QStringList Events() const
  {
    return QString::fromLatin1(ReadBytes(Path(QStringLiteral("events")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
};

// The summary's lines after "Summary:", one per task.
QStringList SummaryLines(const QString& out)
{
  QStringList lines = out.section(QStringLiteral("Summary:\n"), 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  lines.removeIf([](const QString& line) {
    return !line.startsWith(QStringLiteral("  ")) || line.startsWith(QStringLiteral("      "));
  });
  return lines;
}

// Each run of the fake encoder in "meet" mode ends only once the other has
// started: the batch completes only when both ran at the same time.
TEST_F(SimultaneousCli, JobsTwoRunsTwoTasksAtOnceAndSummarisesInListOrder)
{
  const QString first = Input("long.mp4", QStringLiteral("in/first.mp4"));
  const QString second = Input("clip.mp4", QStringLiteral("in/second.mp4"));
  const Result run =
      Run(Environment("meet", 2), {QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--no-copy"),
                                   QStringLiteral("--output"), Out(), first, second});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
  EXPECT_EQ(Events().mid(0, 2), (QStringList{QStringLiteral("start"), QStringLiteral("start")}));
  EXPECT_EQ(ReadBytes(Out(QStringLiteral("first.mp4"))), ReadBytes(first));
  EXPECT_EQ(ReadBytes(Out(QStringLiteral("second.mp4"))), ReadBytes(second));
  const QStringList summary = SummaryLines(run.out);
  ASSERT_EQ(summary.size(), 2) << run.out.toStdString();
  EXPECT_TRUE(summary[0].startsWith(QStringLiteral("  first.mp4  Completed"))) << run.out.toStdString();
  EXPECT_TRUE(summary[1].startsWith(QStringLiteral("  second.mp4  Completed")));
  // Not a terminal: each task's lines stay whole.
  EXPECT_TRUE(run.out.contains(QStringLiteral("[1/2] first.mp4  Completed\n")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("[2/2] second.mp4  Completed\n")));
}

// Automatic: stream copies side by side, a video encode alone.
TEST_F(SimultaneousCli, AutomaticRunsCopiesSideBySideAndVideoEncodesAlone)
{
  if (QThread::idealThreadCount() < 2)
    GTEST_SKIP() << "one core: automatic runs one task at a time";
  const QString a = Input("clip.mp4", QStringLiteral("in/a.mp4"));
  const QString b = Input("clip.mp4", QStringLiteral("in/b.mp4"));
  const Result copies = Run(Environment("meet", 2), {QStringLiteral("--output"), Out(), a, b});
  ASSERT_EQ(copies.exitCode, 0) << copies.out.toStdString();
  EXPECT_TRUE(copies.out.contains(QStringLiteral("(video copied, audio copied)"))) << copies.out.toStdString();

  QFile::remove(Path(QStringLiteral("events")));
  const QString c = Input("clip.mp4", QStringLiteral("in/c.mp4"));
  const Result encodes =
      Run(Environment("success"), {QStringLiteral("--jobs"), QStringLiteral("auto"), QStringLiteral("--no-copy"),
                                   QStringLiteral("--output"), Path(QStringLiteral("encoded")), a, b, c});
  ASSERT_EQ(encodes.exitCode, 0) << encodes.out.toStdString();
  const QStringList oneAtATime{QStringLiteral("start"), QStringLiteral("end"),   QStringLiteral("start"),
                               QStringLiteral("end"),   QStringLiteral("start"), QStringLiteral("end")};
  EXPECT_EQ(Events(), oneAtATime);
}

// Ctrl+C while two tasks convert: both encoders stop, nothing of them stays,
// and the task that waited never starts.
TEST_F(SimultaneousCli, ACtrlCStopsBothRunningTasksAndLeavesNothing)
{
  QStringList inputs;
  for (const char* name : {"one", "two", "three"})
    inputs << Input("clip.mp4", QStringLiteral("in/%1.mp4").arg(QLatin1String(name)));
  tessaly::test::CliRunOptions options;
  options.environment = Environment("slow");
  tessaly::test::CCliSession run(QStringList{QStringLiteral("convert"), QStringLiteral("--jobs"), QStringLiteral("2"),
                                             QStringLiteral("--output"), Out()} +
                                     inputs,
                                 options);
  ASSERT_TRUE(run.Started());
  // The slow encoder writes part of its output at once and runs until it is
  // stopped: two temporary outputs with bytes in them are two encoders running.
  auto bothWriting = [this] {
    const QStringList files = Files(Out());
    return files.size() == 2 && std::all_of(files.cbegin(), files.cend(), [this](const QString& name) {
             return name.startsWith(QStringLiteral("[converting] ")) && QFileInfo(Out(name)).size() >= 1000;
           });
  };
  ASSERT_TRUE(run.WaitFor(bothWriting, 60000))
      << Files(Out()).join(QLatin1Char(' ')).toStdString() << run.Out().toStdString();
  EXPECT_EQ(Events(), (QStringList{QStringLiteral("start"), QStringLiteral("start")}));

  run.Signal(SIGINT);
  const tessaly::test::CliResult result = run.Finish(30000);
  const QString& out = result.out;
  EXPECT_EQ(result.exitCode, 130) << out.toStdString();
  const QStringList summary = SummaryLines(out);
  EXPECT_EQ(summary, (QStringList{QStringLiteral("  one.mp4  Canceled"), QStringLiteral("  two.mp4  Canceled"),
                                  QStringLiteral("  three.mp4  Not run")}))
      << out.toStdString();
  EXPECT_TRUE(Files(Out()).isEmpty()) << Files(Out()).join(QLatin1Char(' ')).toStdString();
}

// Two inputs of one title run at the same time into one folder where a file
// of that name exists: each result gets a name of its own, whatever the
// policy, and neither replaces the other's.
TEST_F(SimultaneousCli, TwoTasksOfOneOutputNameNeverWriteOverEachOther)
{
  const QString a = Input("clip.mp4", QStringLiteral("a/show.mp4"));
  const QString b = Input("long.mp4", QStringLiteral("b/show.mp4"));
  const struct {
    const char* mode;
    bool oldKept;
  } cases[] = {{"rename", true}, {"prompt", true}, {"overwrite", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    QDir(Out()).removeRecursively();
    QDir(Path(QStringLiteral("meet"))).removeRecursively();
    QDir().mkpath(Out());
    WriteBytes(Out(QStringLiteral("show.mp4")), "old");
    const Result run =
        Run(Environment("meet", 2),
            {QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--no-copy"), QStringLiteral("--overwrite"),
             QString::fromLatin1(c.mode), QStringLiteral("--output"), Out(), a, b});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    QList<QByteArray> results;
    bool oldFound = false;
    for (const QString& name : Files(Out())) {
      const QByteArray bytes = ReadBytes(Out(name));
      if (bytes == "old")
        oldFound = true;
      else
        results << bytes;
    }
    EXPECT_EQ(oldFound, c.oldKept) << Files(Out()).join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(results.size(), 2) << Files(Out()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(results.contains(ReadBytes(a)));
    EXPECT_TRUE(results.contains(ReadBytes(b)));
  }
}

// On a terminal the running files share one line, redrawn in place and cut
// to the terminal's width, so that a redraw always erases the whole of it.
TEST_F(SimultaneousCli, RunningFilesShareOneLineOnATerminal)
{
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const QByteArray slave = ::ptsname(master);
  winsize size{};
  size.ws_col = 60;
  size.ws_row = 20;
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  QStringList inputs;
  for (const char* name : {"first_file_of_the_batch", "second_file_of_the_batch"})
    inputs << Input("clip.mp4", QStringLiteral("in/%1.mp4").arg(QLatin1String(name)));

  tessaly::test::CliRunOptions options;
  options.environment = Environment("slow");
  tessaly::test::CCliSession run(QStringList{QStringLiteral("convert"), QStringLiteral("--jobs"), QStringLiteral("2"),
                                             QStringLiteral("--output"), Out()} +
                                     inputs,
                                 options, [slave] {
                                   const int fd = ::open(slave.constData(), O_RDWR);
                                   if (fd >= 0)
                                     ::dup2(fd, STDOUT_FILENO);
                                 });
  ASSERT_TRUE(run.Started());
  QByteArray shown;
  QElapsedTimer clock;
  clock.start();
  while (!shown.contains("  |  [2/2]") && !shown.contains("Summary") && clock.elapsed() < 60000) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0)
      continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0)
      break;
    shown.append(buffer, got);
  }
  run.Signal(SIGINT);
  EXPECT_NE(run.Finish(30000).exitCode, -1);
  ::close(master);
  const QString text = QString::fromLocal8Bit(shown);
  ASSERT_TRUE(text.contains(QStringLiteral("  |  [2/2] "))) << text.toStdString();
  // Every line drawn in place fits in the terminal.
  for (QString line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts)) {
    line.remove(QStringLiteral("\x1b[K"));
    EXPECT_LT(line.size(), 60) << line.toStdString();
  }
}

TEST_F(SimultaneousCli, JobsTakesACountOrAuto)
{
  const QString clip = FixturePath(QStringLiteral("clip.mp4"));
  for (const char* bad : {"0", "-1", "two", ""}) {
    const Result run =
        Run(QProcessEnvironment::systemEnvironment(),
            {QStringLiteral("--jobs"), QString::fromLatin1(bad), QStringLiteral("--output"), Out(), clip});
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_TRUE(run.out.contains(QStringLiteral("--jobs takes a number from 1 on, or auto"))) << run.out.toStdString();
  }
}

}  // namespace
