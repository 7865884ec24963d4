/*
 * Checks what the formats subcommand lists and how it treats the user's catalogue file on disk.
 * The tool creates that file when it is missing, lists from it afterwards, and sets it aside when
 * it cannot be parsed. The tests share one path inside the isolated folders, so a test that needs
 * the built-in catalogue removes the file first, and one that needs special content writes it
 * before starting the tool. The listed names are also fed back to convert to show that they are
 * accepted there.
 */
#include "support/CliRun.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using tessaly::test::ReadBytes;

namespace {

using tessaly::test::CliResult;
using tessaly::test::RunCli;

// Where the CLI keeps the user's catalogue inside the isolated folders.
QString CatalogFile()
{
  return tessaly::test::IsolatedRoot() + QStringLiteral("/data/Brindlow/Tessaly/MediaFormats.xml");
}

}  // namespace

TEST(FormatsCommand, ListsVisibleFormatsAndWritesTheFirstCatalogueFile)
{
  // Without a file the tool falls back on its built-in catalogue and writes it out, which is the
  // state this test starts from.
  QFile::remove(CatalogFile());
  const CliResult run = RunCli({QStringLiteral("formats")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(
      run.out.startsWith(QStringLiteral("Video\n  VF_mp4  MP4 (.mp4)\n    H.264 (default): MP4; Video: H.264, "
                                        "Resolution=Auto, Frame Rate=Auto, Bit Rate=Auto; Audio: AAC, ")))
      << run.out.left(400).toStdString();
  EXPECT_TRUE(
      run.out.contains(QStringLiteral("\n    H.264 - HD 720p (1280 x 720): MP4; Video: H.264, "
                                      "Resolution=1280x720,")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("\n    Custom: MP4; Video: H.264,")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("\nAudio\n  AF_mp3  MP3 (.mp3)\n")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("\nDevice\n  VF_Apple  Apple (.mp4)\n")));
  EXPECT_FALSE(run.out.contains(QStringLiteral("VF_apng")));
  // Format lines are indented by exactly two spaces and preset lines by four, so the pattern
  // counts formats alone. The three terms follow the Video, Audio and Device groups: 15 + 12 + 14
  // = 41.
  EXPECT_EQ(run.out.count(QRegularExpression(QStringLiteral("^  [AV]F_"), QRegularExpression::MultilineOption)),
            15 + 12 + 14);

  const QByteArray written = ReadBytes(CatalogFile());
  ASSERT_FALSE(written.isEmpty());
  EXPECT_TRUE(written.contains("<VF_apng Name=\"Animated PNG\" Flags=\"536870913\""));

  // The user's file is what the next run lists; an unmodified catalogue is not rewritten.
  QByteArray edited = written;
  // Gives the entry a new name and other flags, so the next listing can show both that the file
  // was read and that the entry is now visible. The replacement does nothing if the text is
  // absent, which is why it is checked first.
  edited.replace("<VF_apng Name=\"Animated PNG\" Flags=\"536870913\"", "<VF_apng Name=\"APNG\" Flags=\"1\"");
  {
    // The inner block closes the file, so its content is on disk before the tool starts.
    QFile file(CatalogFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
  }
  const CliResult second = RunCli({QStringLiteral("formats")});
  ASSERT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.out.contains(QStringLiteral("\n  VF_apng  APNG (.apng)\n    Auto (default): APNG; Video: ")));
  // Compared byte for byte: even a rewrite with equal meaning would lose the user's own layout.
  EXPECT_EQ(ReadBytes(CatalogFile()), edited);
}

TEST(FormatsCommand, AllShowsHiddenFormats)
{
  QFile::remove(CatalogFile());
  const CliResult run = RunCli({QStringLiteral("formats"), QStringLiteral("--all")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("\n  VF_apng  Animated PNG (.apng) [hidden]\n")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("\n  VF_mp4  MP4 (.mp4)\n")));
  // With --all the count rises from the 41 visible formats to 83, so 42 are hidden by default.
  EXPECT_EQ(run.out.count(QRegularExpression(QStringLiteral("^  [AV]F_"), QRegularExpression::MultilineOption)), 83);

  const CliResult bad = RunCli({QStringLiteral("formats"), QStringLiteral("--bogus")});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains(QStringLiteral("--bogus")));
}

// One "KEY<tab>PRESET" line per preset, the names as --preset takes them: what
// shell completion reads.
TEST(FormatsCommand, NamesListsEveryPresetAsConvertTakesIt)
{
  const CliResult run = RunCli({QStringLiteral("formats"), QStringLiteral("--names")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Exactly one tab per line lets a reader split key from name without quoting, although the names
  // contain spaces.
  for (const QString& line : lines)
    EXPECT_EQ(line.count(QLatin1Char('\t')), 1) << line.toStdString();
  // The plain listing marks this preset with "(default)". The mark must be missing here, because
  // it is not part of the name.
  EXPECT_EQ(lines.first(), QStringLiteral("VF_mp4\tH.264"));
  EXPECT_TRUE(lines.contains(QStringLiteral("VF_mp4\tH.264 - HD 720p")));
  EXPECT_TRUE(lines.contains(QStringLiteral("VF_mp4\tCustom")));
  EXPECT_FALSE(run.out.contains(QStringLiteral("VF_apng")));
  EXPECT_TRUE(RunCli({QStringLiteral("formats"), QStringLiteral("--all"), QStringLiteral("--names")})
                  .out.contains(QStringLiteral("\nVF_apng\t")));

  // A listed name with its spaces and a listed key are accepted as they stand.
  const CliResult dry = RunCli({QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                                tessaly::test::IsolatedRoot(), QStringLiteral("--format"), QStringLiteral("VF_mp4"),
                                QStringLiteral("--preset"), QStringLiteral("H.264 - HD 720p"),
                                tessaly::test::FixturePath(QStringLiteral("hls/playlist.m3u8"))});
  // Exit code 0 shows that key and name were both found. The size checked next follows from the
  // height: 720 * 4 / 3 = 960, which fits in 1280, while the full width would need 1280 * 3 / 4 =
  // 960 lines, more than 720.
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  // The 720p box holds the 4:3 fixture at its own shape.
  EXPECT_TRUE(dry.out.contains(QStringLiteral("-s 960x720"))) << dry.out.toStdString();
}

TEST(FormatsCommand, AnUnreadableCatalogueIsKeptAsideWithOneMessage)
{
  // The folder may not exist yet if no earlier run has written a catalogue.
  QDir().mkpath(QFileInfo(CatalogFile()).path());
  // The text breaks off inside a tag, so it cannot be parsed as XML.
  const QByteArray garbage("<MediaFormats Version=\"4.2.0\"><Categories><MFC_Vid");
  {
    QFile file(CatalogFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(garbage);
  }
  const CliResult run = RunCli({QStringLiteral("formats")});
  // A broken catalogue does not fail the command; it still lists formats and reports the problem
  // on standard error.
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The user's content must survive unchanged under the new name, so that it can still be repaired
  // by hand.
  EXPECT_EQ(ReadBytes(CatalogFile() + QStringLiteral(".bak")), garbage);
  EXPECT_EQ(run.err.count(QStringLiteral("MediaFormats.xml.bak")), 1) << run.err.toStdString();
  EXPECT_TRUE(run.err.startsWith(QStringLiteral("tessaly-cli: "))) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("cannot be read")));
  // The file is now readable: the next run says nothing.
  const CliResult again = RunCli({QStringLiteral("formats")});
  EXPECT_EQ(again.err, QString());
  // Removes the backup so that it does not stay behind for later tests in the same folder.
  QFile::remove(CatalogFile() + QStringLiteral(".bak"));
}
