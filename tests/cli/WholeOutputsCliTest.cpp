// Every run of tessaly-cli ends with a whole file or with a failure that names
// its cause: damaged downloads, codec changes, cuts past the end, thousands of
// segments, a full disk, a killed run's leftovers.
#include "engine/process/MediaProbe.h"
#include "engine/tools/MediaTools.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/FakeEncoder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using tessaly::test::FixturePath;

namespace {

using CliRun = tessaly::test::CliResult;

// Both output channels arrive in run.out, so the tests search one text whichever channel a message
// goes to. The limit of five minutes leaves room for the merge of thousands of segments.
CliRun Cli(const QStringList& args)
{
  return tessaly::test::RunCli(args, {.mergedChannels = true, .timeoutMs = 300000});
}

// Hidden files are included so that a left-over under a dotted name would be noticed. A folder
// that doesn't exist gives an empty list, so a check for emptiness holds whether or not the run
// created it.
QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives each case its own copy to damage and leaves the fixtures as they are. Just the files
// directly in the folder are copied, and the target is returned so that the call can be used as a
// path.
QString CopyFolder(const QString& from, const QString& to)
{
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files))
    QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
  return to;
}

// Gives -1 for a file that can't be probed, so a broken output fails the comparison of its length.
int64_t DurationMs(const QString& path)
{
  CMediaInfo info;
  return ProbeMedia(info, path, nullptr) == 0 ? info.duration / 1000 : -1;
}

// Each case damages a fresh copy and expects three things: exit code 1, a reason that names the
// segment, and an output folder without any file, finished or temporary.
TEST(WholeOutputs, DamagedPlaylistsFailNamingTheSegment)
{
  struct Case {
    const char* name;
    const char* folder;
    const char* playlist;
    // Empty where the fixture is faulty as it stands, as with the codec change.
    std::function<void(const QDir& in)> damage;
    const char* format;
    const char* reason;  // the start of what the summary says after the status
  } cases[] = {
      {"error page to MP4", "hls", "playlist.m3u8",
       [](const QDir& in) {
         QFile page(in.filePath(QStringLiteral("seg002.ts")));
         // Truncating leaves just the error page under the segment's name, as a downloader that
         // ignores the HTTP status would. A failed ASSERT leaves only this function, not the whole
         // test.
         ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
         page.write("<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>\n");
       },
       "VF_mp4", "segment is damaged: seg002.ts (not MPEG-TS data)"},
      {"error page to MP3", "hls", "playlist.m3u8",
       [](const QDir& in) {
         QFile page(in.filePath(QStringLiteral("seg001.ts")));
         ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
         page.write("<html>Access denied</html>");
       },
       "AF_mp3", "segment is damaged: seg001.ts (not MPEG-TS data)"},
      {"partial download", "hls", "playlist.m3u8",
       [](const QDir& in) {
         QFile cut(in.filePath(QStringLiteral("seg001.ts")));
         ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
         // Keeps the first fifth: a segment of 100000 bytes would end after 20000. What remains is
         // still valid at its start, so the fault lies in the early end and not in the kind of
         // data.
         ASSERT_TRUE(cut.resize(cut.size() / 5));
       },
       "VF_mp4", "seg001.ts ends "},
      {"audio codec change", "hls_codec", "list.m3u8", nullptr, "VF_mp4",
       "segments hold different codecs: c0.ts has AAC, H.264, c2.ts has AC-3, H.264"},
      {"segment outside the folder", "hls", "playlist.m3u8",
       [](const QDir& in) {
         QFile list(in.filePath(QStringLiteral("playlist.m3u8")));
         ASSERT_TRUE(list.open(QIODevice::ReadOnly));
         QByteArray text = list.readAll();
         // Closed before it is opened again below, this time for writing.
         list.close();
         // There are more steps up than the temporary folder is deep; at the root a further ".."
         // stays there, so the path arrives at /etc/passwd. The expected reason gives only the
         // last part of the name.
         text.replace("seg001.ts", "../../../../../../../../etc/passwd");
         ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
         list.write(text);
       },
       "VF_mp4", "segment is damaged: passwd (not MPEG-TS data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QDir in(CopyFolder(FixturePath(QString::fromLatin1(c.folder)), dir.filePath(QStringLiteral("in"))));
    if (c.damage)
      c.damage(in);
    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun run = Cli({QStringLiteral("convert"), QStringLiteral("--format"), QString::fromLatin1(c.format),
                            QStringLiteral("--output"), out, in.filePath(QString::fromLatin1(c.playlist))});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    // Two wordings of the status are accepted, but the reason has to follow directly after either
    // of them.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Failed: ") + QString::fromLatin1(c.reason)) ||
                run.out.contains(QStringLiteral("Failed to convert: ") + QString::fromLatin1(c.reason)))
        << run.out.toStdString();
    EXPECT_TRUE(Files(out).isEmpty()) << Files(out).join(QLatin1Char(' ')).toStdString();
  }
}

// Unlike a change of codec, a change of picture size must not stop the conversion, and the output
// has to cover the whole 4 seconds and not end at the change.
TEST(WholeOutputs, AResolutionChangeAtADiscontinuityStillConverts)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  const CliRun run = Cli(
      {QStringLiteral("convert"), QStringLiteral("--output"), out, FixturePath(QStringLiteral("hls_disc/list.m3u8"))});
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
  EXPECT_NEAR(DurationMs(QDir(out).filePath(QStringLiteral("list.mp4"))), 4000, 300);
}

// A cut that starts at or after the end fails, "4-" included. One that only ends too late is
// shortened: "3-9" leaves 4 - 3 = 1 second and "1-100" leaves 3. The last case lies inside the
// clip and shows that fractions of a second are kept.
TEST(WholeOutputs, CutsPastTheEnd)
{
  // clip.mp4 lasts 4 s.
  struct Case {
    const char* cut;
    const char* format;
    int64_t expectedMs;  // -1: the run fails before the encoder
  } cases[] = {
      {"8-12", "VF_mp4", -1},  {"4-", "VF_mp4", -1},      {"6-", "AF_mp3", -1},
      {"3-9", "VF_mp4", 1000}, {"1-100", "AF_mp3", 3000}, {"1.5-2.50", "AF_mp3", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // With --no-copy the streams are encoded, so a cut does not have to fall on a key frame, and
    // its length can be checked to within 250 ms.
    const CliRun run = Cli({QStringLiteral("convert"), QStringLiteral("--no-copy"), QStringLiteral("--format"),
                            QString::fromLatin1(c.format), QStringLiteral("--cut"), QString::fromLatin1(c.cut),
                            QStringLiteral("--output"), out, FixturePath(QStringLiteral("clip.mp4"))});
    if (c.expectedMs < 0) {
      EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
      EXPECT_TRUE(run.out.contains(QStringLiteral("but the input lasts only 4.0 s"))) << run.out.toStdString();
      EXPECT_TRUE(Files(out).isEmpty());
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    const QStringList files = Files(out);
    // Stops the test here when there is no output, because first() needs an element.
    ASSERT_EQ(files.size(), 1);
    EXPECT_NEAR(DurationMs(QDir(out).filePath(files.first())), c.expectedMs, 250);
  }
}

TEST(WholeOutputs, ThreeThousandSegmentsMerge)
{
  const QDir source(FixturePath(QStringLiteral("segments3000")));
  QStringList segments;
  // Sorted by name, since the order of the arguments is the order of the merge.
  for (const QString& name : source.entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name))
    segments << source.filePath(name);
  // An incomplete fixture would otherwise show up only as a length that is too short.
  ASSERT_EQ(segments.size(), 3000);
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  const CliRun run = Cli(QStringList{QStringLiteral("merge"), QStringLiteral("--output"), out, QStringLiteral("--name"),
                                     QStringLiteral("evening.mp4")} +
                         segments);
  EXPECT_EQ(run.exitCode, 0) << run.out.right(2000).toStdString();
  // 120000 ms over 3000 segments is 40 ms each, so the tolerance of one second amounts to about 25
  // segments.
  EXPECT_NEAR(DurationMs(QDir(out).filePath(QStringLiteral("evening.mp4"))), 120000, 1000);
}

TEST(WholeOutputs, InputsThatAreNoFilesSayWhatTheyAre)
{
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.m3u8"));
  // Opening a pipe that nobody writes to blocks the reader, so the program has to recognize it
  // before reading. The name ends like a playlist's, so it gives no hint.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The second input is a folder, so two kinds of path that exist but are no files are given in
  // one run.
  const CliRun run = Cli(
      {QStringLiteral("convert"), QStringLiteral("--output"), dir.filePath(QStringLiteral("out")), fifo, dir.path()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_FALSE(run.out.contains(QStringLiteral("cannot find input file"))) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("not a regular file"))) << run.out.toStdString();
}

TEST(WholeOutputs, AFullDiskIsNamed)
{
  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("small"));
  QDir().mkpath(small);
  // A real full disk where this machine lets the test mount one.
  if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=192k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here; the fake encoder's full disk is tested in the engine";
  // The file system is detached right after the run and before the checks, so it doesn't stay
  // mounted when one of them fails and the temporary folder can be removed.
  const CliRun run = Cli(
      {QStringLiteral("convert"), QStringLiteral("--output"), small, FixturePath(QStringLiteral("hls/playlist.m3u8"))});
  ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
  EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
  // The folder is part of the expected text, so that the user learns which disk is meant.
  EXPECT_TRUE(run.out.contains(QStringLiteral("disk full: ") + small)) << run.out.toStdString();
}

TEST(WholeOutputs, AKilledRunsTemporaryFileIsRemovedByTheNextRun)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  {
    // The encoder converts until it is stopped; the probe is real.
    tessaly::test::CliRunOptions options;
    options.environment = tessaly::test::FakeEncoderEnvironment(dir.filePath(QStringLiteral("bin")), "slow");
    tessaly::test::CCliSession killed({QStringLiteral("convert"), QStringLiteral("--no-copy"),
                                       QStringLiteral("--output"), out, FixturePath(QStringLiteral("long.mp4"))},
                                      options);
    ASSERT_TRUE(killed.Started());
    // Until the run has claimed its temporary name.
    ASSERT_TRUE(killed.WaitFor([&out] { return !Files(out).isEmpty(); }));
    ASSERT_EQ(Files(out), QStringList{QStringLiteral("[converting] long.mp4")});
    killed.Signal(SIGKILL);
    // A process ended by a signal has no exit code of its own; the session reports -1.
    EXPECT_EQ(killed.Finish(10000).exitCode, -1);
    // The file is still there, so its removal below is the work of the next run.
    ASSERT_EQ(Files(out), QStringList{QStringLiteral("[converting] long.mp4")});
  }

  // Converts another input into the same folder: the cleaning up goes by the folder and doesn't
  // depend on converting the same file again.
  const CliRun next =
      Cli({QStringLiteral("convert"), QStringLiteral("--output"), out, FixturePath(QStringLiteral("clip.mp4"))});
  EXPECT_EQ(next.exitCode, 0) << next.out.toStdString();
  EXPECT_EQ(next.out.count(QStringLiteral("removed 1 left-over temporary file of an interrupted run")), 1)
      << next.out.toStdString();
  // The notice is a line of its own: the file's status line does not run on after it.
  const QStringList lines = next.out.split(QLatin1Char('\n'));
  const auto notice = std::find_if(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.contains(QStringLiteral("left-over")); });
  // The line is used through the iterator next, which must not point past the end.
  ASSERT_NE(notice, lines.end());
  EXPECT_TRUE(notice->endsWith(QStringLiteral("long.mp4"))) << notice->toStdString();
  EXPECT_EQ(Files(out), QStringList{QStringLiteral("clip.mp4")});
}

TEST(WholeOutputs, AStopEndsAnEncoderThatIgnoresItAtOnce)
{
  // The encoder on PATH is a fake that ignores "q" and SIGTERM, as a busy
  // encoder flushing its frames seems to; the probe is real.
  QTemporaryDir dir;
  tessaly::test::CliRunOptions options;
  options.environment = tessaly::test::FakeEncoderEnvironment(dir.filePath(QStringLiteral("bin")), "hang");
  tessaly::test::CCliSession run({QStringLiteral("convert"), QStringLiteral("--output"),
                                  dir.filePath(QStringLiteral("out")), FixturePath(QStringLiteral("clip.mp4"))},
                                 options);
  // Only once the conversion is under way is there an encoder to stop.
  ASSERT_TRUE(run.WaitForOutput(QStringLiteral("Converting"), 60000)) << run.Out().toStdString();
  QElapsedTimer clock;
  clock.start();
  run.Signal(SIGINT);
  const tessaly::test::CliResult result = run.Finish(20000);
  // A kept output would wait ten seconds for the encoder to finish it; this one is thrown away.
  EXPECT_LT(clock.elapsed(), 5000);
  // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl+C.
  EXPECT_EQ(result.exitCode, 130) << result.out.toStdString();
  EXPECT_TRUE(result.out.contains(QStringLiteral("clip.mp4  Canceled"))) << result.out.toStdString();
  // Neither the output nor its temporary file may remain after a cancel.
  EXPECT_TRUE(Files(dir.filePath(QStringLiteral("out"))).isEmpty());
}

}  // namespace
