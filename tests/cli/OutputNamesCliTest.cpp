// Names of inputs and outputs at their limits, through tessaly-cli as a user runs it.
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

using CliRun = tessaly::test::CliResult;

CliRun Cli(const QStringList& args)
{
  return tessaly::test::RunCli(args);
}

// Hidden files are included so that leftovers with a leading dot are seen too. The result is
// sorted by name and can be compared with a sorted list.
QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A title of exactly `bytes` bytes in UTF-8, of `unit` repeated and padded with "x".
QString TitleOfBytes(int bytes, const QString& unit)
{
  // Lengths are taken in UTF-8, because a QString counts UTF-16 units. For 251 bytes of a
  // three-byte character, 83 copies make 249 and two "x" fill the rest. The unit must not be
  // empty, or the first loop would not end.
  QString title;
  while (title.toUtf8().size() + unit.toUtf8().size() <= bytes)
    title += unit;
  while (title.toUtf8().size() < bytes)
    title += QLatin1Char('x');
  return title;
}

TEST(OutputNames, ALongTitleThatFitsIsNotRefusedForItsTemporaryName)
{
  // The final names fit the file system's 255 bytes; with "[converting] " or
  // "[merging] " before them they would not.
  struct Case {
    // The size of the title without its extension. For example, 251 + 4 for ".mp3" is exactly 255,
    // and 243 + 4 is 247, but the 13 bytes of "[converting] " would bring even that to 260. The
    // merged case is 251 + 3 = 254, and 264 with the 10 bytes of "[merging] ".
    int bytes;
    const char* unit;
    bool merge;
  } cases[] = {
      {243, "a", false},      {247, "b", false},      {251, "c", false},
      {250, "\u00e9", false}, {251, "\u20ac", false}, {251, "m", true},
  };
  for (const Case& c : cases) {
    const QString title = TitleOfBytes(c.bytes, QString::fromUtf8(c.unit));
    // Names the case in failure messages, since the cases share the same checks.
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes of " + c.unit + (c.merge ? ", merged" : ""));
    // A new folder per case, so the exact listing at the end holds nothing from the case before.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(in));
    CliRun run;
    QString expected;
    if (c.merge) {
      const QString first = in + QStringLiteral("/seg000.ts");
      const QString second = in + QStringLiteral("/seg001.ts");
      ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/seg000.ts")), first));
      ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("hls/seg001.ts")), second));
      expected = title + QStringLiteral(".ts");
      run = Cli({QStringLiteral("merge"), QStringLiteral("--output"), out, QStringLiteral("--name"), expected, first,
                 second});
    } else {
      // The input carries the long title as well, because the output takes its name from it.
      const QString input = in + QLatin1Char('/') + title + QStringLiteral(".mp3");
      ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("audio.mp3")), input));
      expected = title + QStringLiteral(".mp3");
      run = Cli({QStringLiteral("convert"), QStringLiteral("--format"), QStringLiteral("AF_mp3"),
                 QStringLiteral("--output"), out, input});
    }
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // The final name is the one asked for, and nothing else is left.
    EXPECT_EQ(Files(out), QStringList{expected});
  }
}

TEST(OutputNames, AnHlsSetReplacedByAShorterOneLeavesNoSegmentOfTheOld)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  const QString playlist = FixturePath(QStringLiteral("hls/playlist.m3u8"));
  const QStringList common{QStringLiteral("convert"),
                           QStringLiteral("--format"),
                           QStringLiteral("VF_hls"),
                           QStringLiteral("--overwrite"),
                           QStringLiteral("overwrite"),
                           QStringLiteral("--output"),
                           out};
  // A file of the user's beside the set, named like a segment but not in the playlist.
  QDir().mkpath(out);
  // This file must survive the replacement: its name alone must not be enough to have it deleted.
  QFile own(out + QStringLiteral("/playlist-0100.ts"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("mine");
  own.close();

  CliRun run = Cli(common + QStringList{playlist});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  const QStringList before = Files(out);
  // Confirms that the first set has at least two segments, so there is something for a shorter set
  // to leave behind.
  ASSERT_GE(before.size(), 4) << before.join(QLatin1Char(' ')).toStdString();  // the playlist, two segments, the user's

  // The cut to the first second makes the new set shorter under the same playlist name.
  run = Cli(common + QStringList{QStringLiteral("--cut"), QStringLiteral("0-1"), playlist});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  QFile list(out + QStringLiteral("/playlist.m3u8"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  QStringList expected{QStringLiteral("playlist-0100.ts"), QStringLiteral("playlist.m3u8")};
  for (const QByteArray& line : list.readAll().split('\n')) {
    // In a playlist, lines starting with # are tags and comments; the other lines that are not
    // blank name the segments. Reading them from the new playlist avoids fixing their number here.
    if (!line.isEmpty() && !line.startsWith('#'))
      expected << QString::fromUtf8(line.trimmed());
  }
  // The listing it is compared with is sorted by name, so this list has to be too.
  expected.sort();
  // Without this check the test would also pass if the second set were as long as the first and
  // nothing had to be removed.
  EXPECT_LT(expected.size(), before.size());
  EXPECT_EQ(Files(out), expected);
}

TEST(OutputNames, ControlCharactersInANameAreShownEscaped)
{
  QTemporaryDir dir;
  // Holds a line break, an escape sequence that turns terminal text red, and a tab.
  const QString name = QStringLiteral("new\nline\x1b[31mred\t.mp3");
  const QString input = dir.filePath(name);
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("audio.mp3")), input));
  const QString out = dir.filePath(QStringLiteral("out"));
  const CliRun run = Cli({QStringLiteral("convert"), QStringLiteral("--format"), QStringLiteral("AF_mp3"),
                          QStringLiteral("--output"), out, input});
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  // Escape and tab can be searched for directly. The line break cannot, since normal output has
  // them, so the loop below covers it: a raw one would split the name, and a piece with "line" or
  // "red" would lack the whole escaped name.
  EXPECT_FALSE(run.out.contains(QChar(0x1b)));
  EXPECT_FALSE(run.out.contains(QLatin1Char('\t')));
  // Every line that names the file names it whole.
  int named = 0;
  for (const QString& line : run.out.split(QLatin1Char('\n'))) {
    if (line.contains(QStringLiteral("line")) || line.contains(QStringLiteral("red"))) {
      EXPECT_TRUE(line.contains(QStringLiteral("new\\nline\\x1b[31mred\\t.mp3"))) << line.toStdString();
      ++named;
    }
  }
  // Keeps the loop from passing merely because no line mentioned the file.
  EXPECT_GE(named, 2);  // the status line and the summary
  // The file itself keeps its name.
  EXPECT_TRUE(QFileInfo::exists(out + QLatin1Char('/') + name));
}

// The extension asked for decides the container if it can hold the segments; otherwise the file is
// saved as .mp4 and the status line says so. The name, the probed format and the message are
// checked together, so they cannot drift apart.
TEST(OutputNames, AMergedFilesNameAndItsContainerAgree)
{
  // The playlist's four MPEG-TS segments, which the encoder joins.
  struct Case {
    const char* name;
    const char* written;  // the file's name afterwards
    const char* format;   // what the probe finds in it
    const char* note;     // what the status line adds to "Completed"
  } cases[] = {
      {"joined.ts", "joined.ts", "mpegts", ""},
      {"joined.mkv", "joined.mkv", "matroska", ""},
      {"joined.mp4", "joined.mp4", "mp4", ""},
      {"joined.mp3", "joined.mp4", "mp4", "saved as joined.mp4: the segments cannot be stored as .mp3"},
      {"joined.m3u8", "joined.mp4", "mp4", "saved as joined.mp4: the segments cannot be stored as .m3u8"},
  };
  QStringList segments;
  // The number is padded to three digits, which gives seg000.ts to seg003.ts.
  for (int i = 0; i < 4; ++i)
    segments << FixturePath(QStringLiteral("hls/seg%1.ts").arg(i, 3, 10, QLatin1Char('0')));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun run = Cli(QStringList{QStringLiteral("merge"), QStringLiteral("--output"), out,
                                       QStringLiteral("--name"), QString::fromLatin1(c.name)} +
                           segments);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // One file is expected, so a refused name must not leave a second file beside the one written.
    EXPECT_EQ(Files(out), QStringList{QString::fromLatin1(c.written)});
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, out + QLatin1Char('/') + QString::fromLatin1(c.written), nullptr), 0);
    // The probe may report several names for one container, so the expected one is searched for
    // within the text.
    EXPECT_TRUE(info.formatName.contains(QString::fromLatin1(c.format))) << info.formatName.toStdString();
    EXPECT_FALSE(info.videoStreams.empty());
    EXPECT_FALSE(info.audioStreams.empty());
    // With no note the arrow must follow "Completed" directly, so an unwanted remark about
    // renaming fails the check as well.
    const QString completed = QStringLiteral("Completed") +
                              (*c.note ? QStringLiteral(": ") + QString::fromUtf8(c.note) : QStringLiteral("  ->"));
    EXPECT_TRUE(run.out.contains(completed)) << run.out.toStdString();
  }
}

}  // namespace
