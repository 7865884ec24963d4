#include "engine/MediaTools.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

struct ConvertRun {
  int exitCode = -1;
  QStringList lines;  // standard output
  QString err;
};

ConvertRun Convert(const QStringList& args)
{
  QProcess process;
  process.start(tessaly::test::CliPath(), QStringList{QStringLiteral("convert")} + args);
  ConvertRun run;
  if (!process.waitForFinished(60000))
    return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

QString Playlist()
{
  return FixturePath(QStringLiteral("hls/playlist.m3u8"));
}

// The line starts with the quoted encoder; what follows is the job's display form.
QString Arguments(const QString& line)
{
  const qsizetype end = line.indexOf(QStringLiteral("\" "), 1);
  return end < 0 ? QString() : line.mid(end + 2);
}

}  // namespace

TEST(ConvertCommand, DryRunPrintsOneCommandLinePerInput)
{
  const QString out = tessaly::test::IsolatedRoot() + QStringLiteral("/out");
  const ConvertRun run = Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), out, Playlist(),
                                  FixturePath(QStringLiteral("audio.mp3"))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.lines.size(), 2);
  EXPECT_TRUE(
      run.lines[0].startsWith(QStringLiteral("\"%1\" ").arg(QDir::toNativeSeparators(GetMediaTools().encoderPath))));
  // The playlist's H.264 and AAC already are what the default preset asks for.
  EXPECT_EQ(Arguments(run.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -i \"%1\" -codec:v copy -codec:a copy -f mp4 "
                           "\"%2/[converting] playlist.mp4\" -y")
                .arg(Playlist(), out));
  EXPECT_EQ(Arguments(run.lines[1]),
            QStringLiteral("-i \"%1\" -vn -codec:a aac -q:a 0 -f mp4 \"%2/[converting] audio.mp4\" -y")
                .arg(FixturePath(QStringLiteral("audio.mp3")), out));
  // Nothing is written by a dry run.
  EXPECT_FALSE(QDir(out).exists());

  // --no-copy encodes what the preset asks for.
  const ConvertRun encoded =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--no-copy"), QStringLiteral("--output"), out, Playlist()});
  ASSERT_EQ(encoded.lines.size(), 1);
  EXPECT_EQ(Arguments(encoded.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -i \"%1\" -codec:v libx264 -q:v 0 -codec:a aac "
                           "-q:a 0 -f mp4 \"%2/[converting] playlist.mp4\" -y")
                .arg(Playlist(), out));
}

TEST(ConvertCommand, FormatPresetAndTaskOptions)
{
  const ConvertRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--same-folder"), QStringLiteral("--format"),
               QStringLiteral("AF_mp3"), QStringLiteral("--preset=high quality"), QStringLiteral("--cut"),
               QStringLiteral("1:30.500-2:30"), QStringLiteral("--volume"), QStringLiteral("150"), Playlist()});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.lines.size(), 1);
  EXPECT_EQ(
      Arguments(run.lines[0]),
      QStringLiteral("-allowed_extensions ALL -extension_picky 0 -ss 0:01:30.500 -t 0:00:59.500 -i \"%1\" -vn -codec:a libmp3lame -b:a 256000 -vol 384 -f mp3 "
                     "-t 0:00:59.500 \"%2/[converting] playlist.mp3\" -y")
          .arg(Playlist(), FixturePath(QStringLiteral("hls"))));

  const ConvertRun picture = Convert(
      {QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"), QStringLiteral("--rotate"),
       QStringLiteral("90"), QStringLiteral("--flip-h"), QStringLiteral("--flip-v"), QStringLiteral("--grayscale"),
       QStringLiteral("--negate"), QStringLiteral("--cut"), QStringLiteral("2-"), Playlist()});
  ASSERT_EQ(picture.exitCode, 0) << picture.err.toStdString();
  ASSERT_EQ(picture.lines.size(), 1);
  EXPECT_EQ(
      Arguments(picture.lines[0]),
      QStringLiteral(
          "-allowed_extensions ALL -extension_picky 0 -ss 0:00:02.000 -i \"%1\" -codec:v libx264 -q:v 0 -filter:v \"transpose=1,vflip,hflip,hue=s=0,negate\" "
          "-codec:a aac -q:a 0 -f mp4 \"/out/[converting] playlist.mp4\" -y")
          .arg(Playlist()));
}

TEST(ConvertCommand, UsageErrorsExitWithTwo)
{
  const QString out = QStringLiteral("--output=/out");
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{QStringLiteral("--dry-run"), Playlist()}, "--output DIR or --same-folder"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--same-folder"), Playlist()}, "not both"},
      {{QStringLiteral("--dry-run"), out}, "no file given"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--format"), QStringLiteral("VF_nothing"), Playlist()},
       "unknown format"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--preset"), QStringLiteral("Nope"), Playlist()},
       "has no preset \"Nope\""},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--cut"), QStringLiteral("1.5-3"), Playlist()}, "--cut takes"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--cut"), QStringLiteral("20-10"), Playlist()},
       "must come after its start"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--rotate"), QStringLiteral("45"), Playlist()},
       "--rotate takes"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--volume"), QStringLiteral("-5"), Playlist()},
       "--volume takes"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--volume")}, "--volume needs a value"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--flip-h=1"), Playlist()}, "takes no value"},
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--bogus"), Playlist()}, "unknown option"},
      {{out, QStringLiteral("--overwrite"), QStringLiteral("never"), Playlist()}, "--overwrite takes"},
  };
  for (const auto& c : cases) {
    const ConvertRun run = Convert(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.lines.isEmpty());
  }
  const ConvertRun help = Convert({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.lines.join(QLatin1Char('\n')).contains(QStringLiteral("--same-folder")));
}

TEST(ConvertCommand, InputsThatCannotBeReadAreReportedAndSkipped)
{
  const ConvertRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"),
               FixturePath(QStringLiteral("missing.m3u8")), FixturePath(QStringLiteral("not_media.txt")),
               FixturePath(QStringLiteral("still.png")), FixturePath(QStringLiteral("clip.mp4"))});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.lines.size(), 1);
  EXPECT_TRUE(run.lines[0].contains(QStringLiteral("\"/out/[converting] clip.mp4\"")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("missing.m3u8: cannot find input file")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("not_media.txt: input format is not supported")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("still.png: input format is not supported")));
}
