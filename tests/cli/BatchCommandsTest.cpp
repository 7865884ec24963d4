/*
 * Runs the convert and merge commands over several inputs and checks the exit code, the printed
 * summary and the exact files left behind. Plain runs go through Cli(), which returns when the
 * command has ended; the terminal and Ctrl-C tests keep a session open, wait for a text, act on it
 * and then collect the result with Finish(). The codes expected are 0 when all inputs complete, 1
 * when one does not, 2 for bad arguments and 130 after an interrupt. Several tests run the command
 * repeatedly on one output folder, so later steps depend on files from earlier ones.
 */
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/FakeEncoder.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

using tessaly::test::FixturePath;
using tessaly::test::ReadBytes;
using tessaly::test::WriteBytes;

namespace {

using CliRun = tessaly::test::CliResult;

CliRun Cli(const QStringList& args, int timeoutMs = 120000)
{
  return tessaly::test::RunCli(args, {.timeoutMs = timeoutMs});
}

// Hidden files are listed too, so a leftover temporary file with a dot name shows up in the
// comparisons. Sorting by name keeps those comparisons stable, and a folder that does not exist
// gives an empty list.
QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The out folder is only a path here, not created. Tests that need a file in it beforehand call
// mkpath() first; the others leave its creation to the command.
class BatchCommands : public ::testing::Test {
 protected:
  QString Out() const { return dir.filePath(QStringLiteral("out")); }
  QString Out(const char* name) const { return QDir(Out()).filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
};

// One good input among two bad ones: the failures make the exit code 1 but must not keep the good
// one from being converted.
TEST_F(BatchCommands, ConvertRunsEveryInputAndSummarises)
{
  const QString playlist = FixturePath(QStringLiteral("hls/playlist.m3u8"));
  const CliRun run = Cli({QStringLiteral("convert"), QStringLiteral("--output"), Out(), playlist,
                          FixturePath(QStringLiteral("not_media.mp4")), FixturePath(QStringLiteral("missing.mp4"))});
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  // Compares the whole listing, so the failed inputs must leave no partial or empty file either.
  EXPECT_EQ(Files(Out()), QStringList{QStringLiteral("playlist.mp4")});
  // Takes only the text after the heading, so progress lines printed earlier cannot satisfy the
  // checks. Without a heading the result is empty and they fail.
  const QString summary = run.out.section(QStringLiteral("Summary:\n"), 1);
  EXPECT_TRUE(summary.contains(QStringLiteral("playlist.m3u8  Completed  -> %1").arg(Out("playlist.mp4"))))
      << run.out.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("not_media.mp4  Failed: input format is not supported")));
  EXPECT_TRUE(summary.contains(QStringLiteral("missing.mp4  Failed: cannot find input file")));
  // Not a terminal: plain lines, nothing redrawn in place.
  EXPECT_FALSE(run.out.contains(QLatin1Char('\r')));
  EXPECT_TRUE(run.out.contains(QStringLiteral("[1/3] playlist.m3u8  Completed\n")));

  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, Out("playlist.mp4"), nullptr), 0);
  // The duration is in microseconds: four 1-second segments give about 4,000,000, so 4.0 after the
  // division.
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.1);

  // The same playlist alone, now as MP3: with no failing input the code is 0, and the new
  // extension avoids a clash with playlist.mp4.
  const CliRun good = Cli({QStringLiteral("convert"), QStringLiteral("--output"), Out(), QStringLiteral("--format"),
                           QStringLiteral("AF_mp3"), playlist});
  EXPECT_EQ(good.exitCode, 0) << good.out.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Out("playlist.mp3")));
}

// The modes run in a fixed order on one folder. Skip leaves the old file, rename adds "clip
// (1).mp4", prompt then has to propose "clip (2).mp4", and overwrite replaces clip.mp4 itself,
// which makes three files in the end. Overwrite comes last because it destroys the "old" marker.
TEST_F(BatchCommands, OverwriteModes)
{
  const QString clip = FixturePath(QStringLiteral("clip.mp4"));
  QDir().mkpath(Out());
  // Three bytes that no conversion would write: reading them back proves the file untouched, and a
  // size above 1000 later proves it replaced.
  WriteBytes(Out("clip.mp4"), "old");
  auto convert = [&](const char* mode) {
    return Cli({QStringLiteral("convert"), QStringLiteral("--output"), Out(), QStringLiteral("--overwrite"),
                QString::fromLatin1(mode), clip});
  };
  const CliRun skip = convert("skip");
  // A skipped input counts as not completed, hence 1 and not 0.
  EXPECT_EQ(skip.exitCode, 1);
  EXPECT_TRUE(skip.out.contains(QStringLiteral("clip.mp4  Canceled: file already exists")));
  EXPECT_EQ(ReadBytes(Out("clip.mp4")), "old");

  EXPECT_EQ(convert("rename").exitCode, 0);
  EXPECT_TRUE(QFileInfo::exists(Out("clip (1).mp4")));
  // Standard input is not a terminal: a prompt takes the proposed new name.
  EXPECT_EQ(convert("prompt").exitCode, 0);
  EXPECT_TRUE(QFileInfo::exists(Out("clip (2).mp4")));
  EXPECT_EQ(convert("overwrite").exitCode, 0);
  EXPECT_GT(QFileInfo(Out("clip.mp4")).size(), 1000);
  EXPECT_EQ(Files(Out()).size(), 3);

  // An unknown mode is a usage error: code 2, with the message on standard error instead of in a
  // summary row.
  const CliRun bad = convert("sometimes");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains(QStringLiteral("--overwrite takes prompt, rename, overwrite or skip")));
}

// The question is asked on the terminal when standard input is one.
TEST_F(BatchCommands, PromptOnATerminal)
{
  // The test plays the user on the master side of a pseudo-terminal. O_NOCTTY keeps it from
  // becoming the test's own controlling terminal, and grantpt() and unlockpt() must both succeed
  // before the slave side can be opened.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied at once, since ptsname() returns a static buffer that a later call may overwrite.
  const QByteArray slave = ::ptsname(master);
  QDir().mkpath(Out());
  WriteBytes(Out("clip.mp4"), "old");

  tessaly::test::CCliSession run(
      {QStringLiteral("convert"), QStringLiteral("--output"), Out(), QStringLiteral("--overwrite"),
       QStringLiteral("prompt"), FixturePath(QStringLiteral("clip.mp4"))},
      {}, [slave] {
        // Puts the slave side in place of standard input, so the command finds a terminal there
        // and asks instead of taking the proposed name.
        const int fd = ::open(slave.constData(), O_RDWR);
        if (fd >= 0)
          ::dup2(fd, STDIN_FILENO);
      });
  // These words come after the path and the proposed name, so once they are seen both can be
  // checked in the output, and the answer is not typed before the question.
  run.WaitForOutput(QStringLiteral("or type another name:"));
  const QString out = run.Out();
  ASSERT_TRUE(out.contains(QStringLiteral("File already exists: %1").arg(Out("clip.mp4")))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("\"clip (1).mp4\"")));
  // The newline completes the line, as Enter would; with it "mine" is 5 bytes. The name is typed
  // without an extension, and the output is expected as mine.mp4.
  ASSERT_EQ(::write(master, "mine\n", 5), 5);
  // The master stays open until the command has ended, because closing it hangs up the terminal
  // under the running command.
  const tessaly::test::CliResult result = run.Finish(60000);
  ::close(master);
  EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
  EXPECT_TRUE(QFileInfo(Out("mine.mp4")).size() > 1000);
  EXPECT_EQ(ReadBytes(Out("clip.mp4")), "old");
}

TEST_F(BatchCommands, CtrlCStopsLikeTheStopButton)
{
  // The encoder converts until it is stopped; the probe is real.
  tessaly::test::CliRunOptions options;
  options.environment = tessaly::test::FakeEncoderEnvironment(dir.filePath(QStringLiteral("bin")), "slow");
  // "--no-copy" forces an encode; otherwise the streams might be copied without the slow fake
  // encoder. The second input is there to show that the interrupt stops the whole batch, not just
  // the current file.
  tessaly::test::CCliSession run(
      {QStringLiteral("convert"), QStringLiteral("--no-copy"), QStringLiteral("--output"), Out(),
       FixturePath(QStringLiteral("long.mp4")), FixturePath(QStringLiteral("clip.mp4"))},
      options);
  // The signal must arrive during a conversion: sent earlier, it could hit the command before the
  // first row has begun.
  ASSERT_TRUE(run.WaitForOutput(QStringLiteral("Converting"))) << run.Out().toStdString();
  run.Signal(SIGINT);
  // Left alone the fake converts for a minute and the row would read "Completed".
  const tessaly::test::CliResult result = run.Finish(120000);
  const QString& out = result.out;
  // 128 plus 2, the number of SIGINT: the shell convention for a command ended by Ctrl-C.
  EXPECT_EQ(result.exitCode, 130) << out.toStdString();
  const QString summary = out.section(QStringLiteral("Summary:\n"), 1);
  EXPECT_TRUE(summary.contains(QStringLiteral("long.mp4  Canceled\n"))) << out.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("clip.mp4  Not run")));
  // The interrupted conversion must also remove its unfinished output.
  EXPECT_TRUE(Files(Out()).isEmpty()) << Files(Out()).join(QLatin1Char(' ')).toStdString();
}

TEST_F(BatchCommands, MergeSortsTheSegmentsAndUsesTheEnginesMethod)
{
  QStringList segments;
  // Hands the segments over backwards, seg003.ts down to seg000.ts, so the merge has to sort them
  // itself. The padding to three digits matches the fixture names.
  for (int i = 3; i >= 0; --i)
    segments << FixturePath(QStringLiteral("hls/seg%1.ts").arg(i, 3, 10, QLatin1Char('0')));
  const CliRun run = Cli(QStringList{QStringLiteral("merge"), QStringLiteral("--output"), Out()} + segments);
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("Completed  -> %1").arg(Out("seg.mp4")))) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("joined by the encoder")));
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, Out("seg.mp4"), nullptr), 0);
  EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2);

  // Fragmented MP4 pieces: their bytes are appended, in the order given.
  const QString init = dir.filePath(QStringLiteral("part0.m4s"));
  // The numbers 2 and 10 are chosen because a plain text sort puts part10 before part2; only a
  // sort by numeric value gives the order expected below.
  const QString a = dir.filePath(QStringLiteral("part2.m4s"));
  const QString b = dir.filePath(QStringLiteral("part10.m4s"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls_fmp4/init.mp4")), init));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls_fmp4/seg0.m4s")), a));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls_fmp4/seg1.m4s")), b));
  // Gives part10 before part2 on purpose: this order differs from the sorted one, so the byte
  // comparison shows that "--keep-order" was obeyed. "--same-folder" stands in for "--output" and
  // puts the result beside the inputs.
  const CliRun kept = Cli({QStringLiteral("merge"), QStringLiteral("--same-folder"), QStringLiteral("--name"),
                           QStringLiteral("joined.mp4"), QStringLiteral("--keep-order"), init, b, a});
  ASSERT_EQ(kept.exitCode, 0) << kept.out.toStdString();
  EXPECT_TRUE(kept.out.contains(QStringLiteral("bytes appended")));
  EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("joined.mp4"))), ReadBytes(init) + ReadBytes(b) + ReadBytes(a));
  // Without --keep-order: part2 before part10; the name comes from the prefix.
  const CliRun sorted = Cli({QStringLiteral("merge"), QStringLiteral("--output"), Out(), b, a, init});
  ASSERT_EQ(sorted.exitCode, 0) << sorted.out.toStdString();
  EXPECT_EQ(ReadBytes(Out("part.mp4")), ReadBytes(init) + ReadBytes(a) + ReadBytes(b));

  // One segment exists and one does not: the merge fails as a whole and names the absent one.
  const CliRun missing =
      Cli({QStringLiteral("merge"), QStringLiteral("--output"), Out(), a, dir.filePath(QStringLiteral("gone.ts"))});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.out.contains(QStringLiteral("segment is missing: gone.ts"))) << missing.out.toStdString();

  // Files that are not media are refused, not joined into a file that plays nothing.
  const QString text = dir.filePath(QStringLiteral("notes1.ts"));
  const QString noise = dir.filePath(QStringLiteral("notes2.ts"));
  // Both files have a .ts name, so the refusal has to come from their contents and not from the
  // extension.
  WriteBytes(text, "These are notes, not video.\n");
  WriteBytes(noise, QByteArray(999, '\x01'));
  const CliRun notMedia = Cli({QStringLiteral("merge"), QStringLiteral("--output"), Out(), text, noise});
  EXPECT_EQ(notMedia.exitCode, 1);
  EXPECT_TRUE(notMedia.out.contains(QStringLiteral("segment is not media: notes1.ts"))) << notMedia.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Out("notes.mp4")));
  EXPECT_EQ(Cli({QStringLiteral("merge"), a}).exitCode, 2);  // no destination
}

}  // namespace
