/*
 * Checks when convert copies streams itself instead of running ffmpeg, and that both ways write
 * the same file. The first test reads the command printed by a dry run under different options;
 * the second converts one playlist both ways into separate folders and compares the bytes. Both go
 * through Convert(), which waits for the command and returns its exit code and output.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

struct CliRun {
  // Starts at -1, so a run that never started or timed out cannot pass for a success.
  int exitCode = -1;
  QString out;
  QString err;
};

CliRun Convert(const QStringList& args)
{
  QProcess process;
  process.start(tessaly::test::CliPath(), QStringList{QStringLiteral("convert")} + args);
  CliRun run;
  if (!process.waitForFinished(120000))
    return run;
  // A crash is reported as -1 too, because the process's exit code is not valid then.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// Gives empty bytes when the file cannot be opened, so two absent files would compare equal;
// callers need a size check as well.
QByteArray FileBytes(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A dry run shows the ffmpeg command a built-in copy stands for, and says so;
// encodes, and copies with the built-in copy turned off, show the command alone.
TEST(BuiltInCopyCli, DryRunSaysWhichCopiesRunBuiltIn)
{
  QTemporaryDir dir;
  const QString playlist = FixturePath(QStringLiteral("hls/playlist.m3u8"));
  const QString out = dir.filePath(QStringLiteral("out"));
  const struct {
    QStringList options;
    bool builtIn;
  } cases[] = {
      {{}, true},
      {{QStringLiteral("--no-builtin-copy")}, false},
      {{QStringLiteral("--no-copy")}, false},
      {{QStringLiteral("--cut"), QStringLiteral("1-3")}, false},
  };
  for (const auto& c : cases) {
    const CliRun run = Convert(QStringList{QStringLiteral("--dry-run"), QStringLiteral("--output"), out} + c.options +
                               QStringList{playlist});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString line = run.out.trimmed();
    // Checks both directions: the marker must end the line for a built-in copy and must be absent
    // for the other three rows.
    EXPECT_EQ(line.endsWith(QStringLiteral("-y  # runs built in")), c.builtIn)
        << c.options.join(u' ').toStdString() << ": " << line.toStdString();
    // Demands a video copy only of the built-in row; for the rest the second half is already true.
    EXPECT_TRUE(line.contains(QStringLiteral("-codec:v copy")) || !c.builtIn);
  }
}

// The command line copies built in by default, and the file is the one ffmpeg's copy writes.
TEST(BuiltInCopyCli, CopiesTheBytesFfmpegCopies)
{
  QTemporaryDir dir;
  const QString playlist = FixturePath(QStringLiteral("hls_enc/list.m3u8"));
  const QString builtIn = dir.filePath(QStringLiteral("built-in"));
  const QString encoder = dir.filePath(QStringLiteral("encoder"));
  CliRun run = Convert({QStringLiteral("--output"), builtIn, playlist});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = Convert({QStringLiteral("--no-builtin-copy"), QStringLiteral("--output"), encoder, playlist});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QByteArray ours = FileBytes(builtIn + QStringLiteral("/list.mp4"));
  // Rules out two empty reads, which would make the next comparison pass with no files at all.
  EXPECT_GT(ours.size(), 100000);
  EXPECT_TRUE(ours == FileBytes(encoder + QStringLiteral("/list.mp4")));
  // Hidden files count here, so the built-in copy must leave nothing but the finished file.
  EXPECT_EQ(QDir(builtIn).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.mp4")});
}
