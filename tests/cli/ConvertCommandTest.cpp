/*
 * Runs the convert subcommand through the command-line tool and checks three things: the exit
 * code, standard output split into lines, and the error text. With --dry-run the tool prints
 * encoder command lines, so the tests cut off the quoted program path and compare the rest as
 * text. Another test starts the tool twice, dry and for real, with a logging encoder on PATH, and
 * compares the printed argument lists with the logged ones. The last two tests cover what the
 * installed encoder can write: a preset is refused when its encoder is not there, and the answer
 * is kept until the tool changes. In the exit codes checked here, 2 stands for a usage error and 1
 * for an input or preset that could not be processed.
 */
#include "engine/tools/EncoderCapabilities.h"
#include "engine/tools/MediaTools.h"
#include "media/ShellWords.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

// What one run left behind. The exit code starts at -1, which matches none of the codes the tests
// expect.
struct ConvertRun {
  int exitCode = -1;
  // Blank lines are dropped, so the size counts printed commands and not line breaks.
  QStringList lines;  // standard output
  QString err;
};

// Puts the subcommand in front, so callers pass just the options and files that follow "convert".
ConvertRun Convert(const QStringList& args)
{
  const tessaly::test::CliResult result = tessaly::test::RunCli(QStringList{QStringLiteral("convert")} + args);
  ConvertRun run;
  run.exitCode = result.exitCode;
  // Output ends in a line break, which would otherwise add an empty last entry and make one
  // command count as two lines.
  run.lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  run.err = result.err;
  return run;
}

QString Playlist()
{
  return FixturePath(QStringLiteral("hls/playlist.m3u8"));
}

// The line starts with the quoted encoder; what follows is the job's display form.
QString Arguments(const QString& line)
{
  // The search starts at 1 to step over the opening quote and find the closing one. In
  // "/bin/ffmpeg" -i x the closing quote is at 12, so the text from 14 on, -i x, is returned.
  const qsizetype end = line.indexOf(QStringLiteral("\" "), 1);
  // A line of another shape gives an empty string, so the comparison in the test fails with both
  // texts shown.
  return end < 0 ? QString() : line.mid(end + 2);
}

}  // namespace

TEST(ConvertCommand, DryRunPrintsOneCommandLinePerInput)
{
  // The folder is deliberately not created here: its absence after the run is what shows that a
  // dry run leaves the disk alone.
  const QString out = tessaly::test::IsolatedRoot() + QStringLiteral("/out");
  const ConvertRun run = Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), out, Playlist(),
                                  FixturePath(QStringLiteral("audio.mp3"))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.lines.size(), 2);
  EXPECT_TRUE(
      run.lines[0].startsWith(QStringLiteral("\"%1\" ").arg(QDir::toNativeSeparators(GetMediaTools().encoderPath))));
  // The playlist's H.264 and AAC already are what the default preset asks for: a copy, run built in.
  EXPECT_EQ(Arguments(run.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -i \"%1\" -codec:v copy -codec:a copy -f mp4 "
                           "-truncate 0 \"%2/[converting] playlist.mp4\" -y  # runs built in")
                .arg(Playlist(), out));
  // The mp3 has to be encoded to AAC, so this line lacks the built-in note. It also lacks the two
  // extension options, which go with the playlist input, and gets -vn for having no video to
  // write.
  EXPECT_EQ(Arguments(run.lines[1]),
            QStringLiteral("-i \"%1\" -vn -codec:a aac -q:a 0 -f mp4 -truncate 0 \"%2/[converting] audio.mp4\" -y")
                .arg(FixturePath(QStringLiteral("audio.mp3")), out));
  // Nothing is written by a dry run.
  EXPECT_FALSE(QDir(out).exists());

  // --no-copy encodes what the preset asks for.
  const ConvertRun encoded =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--no-copy"), QStringLiteral("--output"), out, Playlist()});
  // The same playlist that was copied above now names real encoders, and the note about running
  // built in is gone from the line.
  ASSERT_EQ(encoded.lines.size(), 1);
  EXPECT_EQ(Arguments(encoded.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -i \"%1\" -codec:v libx264 -q:v 0 -codec:a aac "
                           "-q:a 0 -f mp4 -truncate 0 \"%2/[converting] playlist.mp4\" -y")
                .arg(Playlist(), out));
}

// Follows task options into the printed arguments. The cut becomes a start and a length, not a
// start and an end: 0:00.500-0:03 gives -ss 0.5 and -t 2.5, since 3 - 0.5 = 2.5. The volume is
// scaled so that 100 percent is 256, hence 150 * 256 / 100 = 384.
TEST(ConvertCommand, FormatPresetAndTaskOptions)
{
  const ConvertRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--same-folder"), QStringLiteral("--format"),
               QStringLiteral("AF_mp3"), QStringLiteral("--preset=high quality"), QStringLiteral("--cut"),
               QStringLiteral("0:00.500-0:03"), QStringLiteral("--volume"), QStringLiteral("150"), Playlist()});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_EQ(run.lines.size(), 1);
  // --same-folder puts the output beside the input, so the second argument filled in is the folder
  // of the playlist. The length is expected twice, before the input and again among the output
  // options.
  EXPECT_EQ(Arguments(run.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -ss 0:00:00.500 -t 0:00:02.500 -i \"%1\" -vn "
                           "-codec:a libmp3lame -b:a 256000 -vol 384 -f mp3 "
                           "-t 0:00:02.500 -truncate 0 \"%2/[converting] playlist.mp3\" -y")
                .arg(Playlist(), FixturePath(QStringLiteral("hls"))));

  // A cut with no end, "2-", gives -ss alone and no -t.
  const ConvertRun picture = Convert(
      {QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"), QStringLiteral("--rotate"),
       QStringLiteral("90"), QStringLiteral("--flip-h"), QStringLiteral("--flip-v"), QStringLiteral("--grayscale"),
       QStringLiteral("--negate"), QStringLiteral("--cut"), QStringLiteral("2-"), Playlist()});
  ASSERT_EQ(picture.exitCode, 0) << picture.err.toStdString();
  ASSERT_EQ(picture.lines.size(), 1);
  // The filters come in an order of the tool's own: --flip-h was given before --flip-v, yet vflip
  // precedes hflip. With these options the streams are encoded, although the default preset copies
  // this same playlist.
  EXPECT_EQ(Arguments(picture.lines[0]),
            QStringLiteral("-allowed_extensions ALL -extension_picky 0 -ss 0:00:02.000 -i \"%1\" -codec:v libx264 -q:v "
                           "0 -filter:v \"transpose=1,vflip,hflip,hue=s=0,negate\" "
                           "-codec:a aac -q:a 0 -f mp4 -truncate 0 \"/out/[converting] playlist.mp4\" -y")
                .arg(Playlist()));
}

// Bad command lines must end with exit code 2, a message on standard error and nothing on standard
// output.
TEST(ConvertCommand, UsageErrorsExitWithTwo)
{
  // The joined form keeps option and value in one list entry, so a case can add a valid output
  // folder with a single word.
  const QString out = QStringLiteral("--output=/out");
  // The message is a fragment to look for in the error text, not the whole of it. The last case
  // has no --dry-run, so it also depends on the bad value being refused before a conversion
  // starts. Where --volume is the final word there is nothing left to take as its value, which is
  // a different message from the one for a value out of range.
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
      {{QStringLiteral("--dry-run"), out, QStringLiteral("--cut"), QStringLiteral("1.5555-3"), Playlist()},
       "--cut takes"},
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
    // The arguments are printed on failure, since the loop would otherwise not tell which case it
    // was in.
    EXPECT_EQ(run.exitCode, 2) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.lines.isEmpty());
  }
  // Help that was asked for is a normal result: it goes to standard output with exit code 0,
  // unlike the usage errors above.
  const ConvertRun help = Convert({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.lines.join(QLatin1Char('\n')).contains(QStringLiteral("--same-folder")));
}

TEST(ConvertCommand, OptionsMayFollowTheFilesAndDoubleDashEndsThem)
{
  const ConvertRun after = Convert({Playlist(), QStringLiteral("--dry-run"), QStringLiteral("--output=/out")});
  ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
  ASSERT_EQ(after.lines.size(), 1);
  EXPECT_TRUE(after.lines[0].contains(QStringLiteral("\"/out/[converting] playlist.mp4\"")));

  // After "--" a word that looks like an option is a file, read (and missed) as one.
  const ConvertRun files = Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"),
                                    QStringLiteral("--"), QStringLiteral("--same-folder"), Playlist()});
  // The code is 1 and not 2: the command line itself was valid, and the missing file is an input
  // that failed.
  EXPECT_EQ(files.exitCode, 1) << files.err.toStdString();
  EXPECT_TRUE(files.err.contains(QStringLiteral("--same-folder: cannot find input file"))) << files.err.toStdString();
  // The playlist after the missing file is still planned, so its one command line is printed.
  EXPECT_EQ(files.lines.size(), 1);

  // A value is taken whatever it looks like, and the last of a repeated option wins.
  const ConvertRun value = Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"),
                                    QStringLiteral("--volume"), QStringLiteral("-5"), Playlist()});
  // The word -5 is consumed as the value of --volume and then refused as a volume. Had it been
  // read as an option, the message would be the one for an unknown option.
  EXPECT_EQ(value.exitCode, 2);
  EXPECT_TRUE(value.err.contains(QStringLiteral("--volume takes"))) << value.err.toStdString();
  const ConvertRun last = Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/a"),
                                   QStringLiteral("--output"), QStringLiteral("/out"), Playlist()});
  ASSERT_EQ(last.lines.size(), 1);
  EXPECT_TRUE(last.lines[0].contains(QStringLiteral("\"/out/[converting] playlist.mp4\"")));
}

TEST(ConvertCommand, InputsThatCannotBeReadAreReportedAndSkipped)
{
  // The readable clip stands last on purpose of the check: its line can appear only if the run
  // goes on after the three inputs before it were refused.
  const ConvertRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), QStringLiteral("/out"),
               FixturePath(QStringLiteral("missing.m3u8")), FixturePath(QStringLiteral("not_media.txt")),
               FixturePath(QStringLiteral("still.png")), FixturePath(QStringLiteral("clip.mp4"))});
  // One refused input is enough for exit code 1, even though another input was accepted.
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.lines.size(), 1);
  EXPECT_TRUE(run.lines[0].contains(QStringLiteral("\"/out/[converting] clip.mp4\"")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("missing.m3u8: cannot find input file")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("not_media.txt: input format is not supported")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("still.png: input format is not supported")));
}

namespace {

// The argument lists the fake encoder was started with, one per run, without
// the progress options the dry run leaves out.
QList<QStringList> LoggedRuns(const QString& log)
{
  // A log that cannot be opened counts as no runs, which is also the state before the encoder has
  // been started for the first time.
  QFile file(log);
  QList<QStringList> runs;
  if (!file.open(QIODevice::ReadOnly))
    return runs;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Arguments are separated by tabs in the log, so paths and names with spaces come back as one
    // argument.
    QStringList args = line.split(QLatin1Char('\t'));
    if (args.first() == QStringLiteral("-hide_banner"))
      continue;  // the question of what the encoder's playlist reader takes
    // Drops -progress and the two words after it. A logged line of -progress, A, B, -i, x becomes
    // -i, x, which can be compared with what a dry run prints.
    if (args.size() >= 3 && args[0] == QStringLiteral("-progress"))
      args = args.mid(3);
    runs << args;
  }
  return runs;
}

// Names only a run can know are made alike: the palette both GIF passes share.
void MaskScratchFile(QList<QStringList>& runs)
{
  // Lists of another shape are left as they are, so the comparison that follows reports the
  // difference instead of this helper reading past the end.
  if (runs.size() != 2 || runs[0].size() < 2)
    return;
  // The first pass ends with its output file and one closing word, so the palette's path is the
  // second entry from the end.
  const QString scratch = runs[0].at(runs[0].size() - 2);
  // The path is escaped and anchored at both ends, so its dots match only dots and an argument is
  // replaced only when it is the whole path. This covers the palette both as output of the first
  // pass and as input of the second.
  for (QStringList& run : runs)
    run.replaceInStrings(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(scratch) + QStringLiteral("$")),
        QStringLiteral("<palette>"));
}

}  // namespace

// Guards the promise of --dry-run: the words it prints are the words a real run starts the encoder
// with. Both runs get the same options, and two differences are levelled before the comparison,
// the name of the palette file and the path of the playlist input.
TEST(ConvertCommand, DryRunPrintsTheArgumentsTheRunStarts)
{
  // The encoder on PATH is the fake that logs its arguments; the probe is real.
  const QString root = tessaly::test::IsolatedRoot() + QStringLiteral("/dry-vs-real");
  // This folder becomes the whole PATH of the tool, so the encoder and probe it finds there are
  // the two links made below.
  const QString bin = root + QStringLiteral("/bin");
  const QString out = root + QStringLiteral("/out");
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(out));
  ASSERT_TRUE(
      QFile::link(tessaly::test::TestToolPath(QStringLiteral("fake_encoder")), bin + QStringLiteral("/ffmpeg")));
  ASSERT_TRUE(QFile::link(GetMediaTools().probePath, bin + QStringLiteral("/ffprobe")));
  const QString log = root + QStringLiteral("/encoder.log");
  // A taken name: both runs must resolve it the same way.
  QFile taken(out + QStringLiteral("/playlist.gif"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();

  // A cut to GIF with --overwrite rename exercises two passes, a time range and a name that has to
  // move aside.
  const QStringList args{QStringLiteral("--format"),
                         QStringLiteral("VF_gif"),
                         QStringLiteral("--overwrite"),
                         QStringLiteral("rename"),
                         QStringLiteral("--cut"),
                         QStringLiteral("1-3"),
                         QStringLiteral("--output"),
                         out,
                         Playlist()};
  // Starts the tool with the given extra options before the shared ones and returns its standard
  // output. The checks inside are EXPECT, because an ASSERT cannot be used in a function that
  // returns a value.
  auto run = [&](const QStringList& extra) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin);
    environment.insert(QStringLiteral("FAKE_ENCODER_LOG"), log);
    environment.insert(QStringLiteral("FAKE_ENCODER_MODE"), QStringLiteral("success"));
    process.setProcessEnvironment(environment);
    process.start(tessaly::test::CliPath(), QStringList{QStringLiteral("convert")} + extra + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  };

  // The dry run has to come first. The log must still be without conversions at the next check,
  // and the real run creates "playlist (1).gif", after which that name would be taken too.
  const QString printed = run({QStringLiteral("--dry-run")});
  EXPECT_TRUE(LoggedRuns(log).isEmpty());  // a dry run converts nothing
  QList<QStringList> dry;
  for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    bool ok = false;
    // Undoes the quoting of the printed line, so that a list of arguments is compared with a list
    // and not with text.
    dry << SplitShellWords(Arguments(line), &ok);
    EXPECT_TRUE(ok) << line.toStdString();
  }
  run({});
  QList<QStringList> real = LoggedRuns(log);
  // The encoder reads the playlist's normalised copy; the dry run names the playlist.
  for (QStringList& pass : real) {
    // The bounds check covers a pass whose last word is -i. Testing the ending limits the
    // replacement to the playlist, so another kind of input stays visible to the comparison.
    const qsizetype input = pass.indexOf(QStringLiteral("-i"));
    if (input >= 0 && input + 1 < pass.size() && pass[input + 1].endsWith(QStringLiteral(".m3u8")))
      pass[input + 1] = Playlist();
  }
  ASSERT_EQ(dry.size(), 2);  // the palette, then the picture
  // The palette's path differs between the two processes, so it must be masked in both lists
  // before they are compared.
  MaskScratchFile(dry);
  MaskScratchFile(real);
  // Comparing the whole lists also checks the number of passes and their order.
  EXPECT_EQ(dry, real);
  // The encoder is pointed at a marked temporary name, while the file checked next has the final
  // name without the mark.
  EXPECT_TRUE(dry[1].contains(out + QStringLiteral("/[converting] playlist (1).gif")))
      << dry[1].join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/playlist (1).gif")));
}

// This ffmpeg has no AMR encoder, which the 3GPP presets need: the run is
// refused with that reason before anything is written.
TEST(ConvertCommand, PresetThisFfmpegCannotWriteIsRefusedWithTheReason)
{
  const EncoderCapabilities tool = QueryEncoderCapabilities(GetMediaTools().encoderPath);
  ASSERT_TRUE(tool.known);
  // A build that has this encoder would accept the preset, so there would be no refusal to test.
  if (tool.encoders.contains(QStringLiteral("libopencore_amrnb")))
    GTEST_SKIP() << "this ffmpeg can write AMR";
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const ConvertRun run = Convert(
      {QStringLiteral("--format"), QStringLiteral("VF_3gp"), QStringLiteral("--output"), out.path(), Playlist()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("no encoder 'libopencore_amrnb'"))) << run.err.toStdString();
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // A preset it can write still runs.
  const ConvertRun mp4 = Convert(
      {QStringLiteral("--format"), QStringLiteral("VF_mp4"), QStringLiteral("--output"), out.path(), Playlist()});
  EXPECT_EQ(mp4.exitCode, 0) << mp4.err.toStdString();
}

// What a build of ffmpeg can write is asked once and kept on disk: the next
// command line does not start the tool twice to ask again, and a changed
// tool is asked again.
TEST(ConvertCommand, WhatTheEncoderCanWriteIsAskedOncePerBuild)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bin = dir.filePath(QStringLiteral("bin"));
  const QString log = dir.filePath(QStringLiteral("asked.log"));
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QFile::link(GetMediaTools().probePath, bin + QStringLiteral("/ffprobe")));
  // An encoder that lists one encoder and one muxer, and fails any conversion.
  const QString encoder = bin + QStringLiteral("/ffmpeg");
  QFile script(encoder);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\n"
                              "case \"$2\" in\n"
                              "  -encoders) echo \"$2\" >> '%1'; printf ' ------\\n V....D libx264 H.264\\n';;\n"
                              "  -muxers) echo \"$2\" >> '%1'; printf ' --\\n  E mp4 MP4\\n';;\n"
                              "  *) exit 1;;\n"
                              "esac\n")
                   .arg(log)
                   .toUtf8());
  script.close();
  // A newly written file is not executable, and the tool could not start it without this bit.
  ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
  tessaly::test::CliRunOptions options;
  options.environment.insert(QStringLiteral("PATH"), bin);
  options.environment.insert(QStringLiteral("TESSALY_COPY_HELPER"), QString());
  const QStringList args{QStringLiteral("convert"),  QStringLiteral("--format"),          QStringLiteral("VF_3gp"),
                         QStringLiteral("--output"), dir.filePath(QStringLiteral("out")), Playlist()};
  // Gives the recorded questions in the order they were asked, or an empty list while there is no
  // log.
  auto asked = [&log] {
    QFile file(log);
    return file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
               : QStringList();
  };

  // The 3GPP preset needs encoders this tool does not list: refused, by the
  // listing the first run asked for and by the kept one after it.
  for (int run = 0; run < 2; ++run) {
    const tessaly::test::CliResult result = tessaly::test::RunCli(args, options);
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("is unavailable: This ffmpeg has no encoder")))
        << result.err.toStdString();
  }
  // Two runs but one pair of questions: had the second run asked again, there would be four
  // entries.
  EXPECT_EQ(asked(), (QStringList{QStringLiteral("-encoders"), QStringLiteral("-muxers")}));

  // Another build of the tool is asked again.
  ASSERT_TRUE(script.open(QIODevice::Append));
  // A trailing shell comment changes the file but not how it behaves, so new questions can come
  // only from the change being noticed.
  script.write("# another build\n");
  script.close();
  const tessaly::test::CliResult again = tessaly::test::RunCli(args, options);
  EXPECT_EQ(again.exitCode, 1) << again.err.toStdString();
  // The first pair of questions plus the pair for the changed tool: 2 + 2 = 4.
  EXPECT_EQ(asked().size(), 4);
}
