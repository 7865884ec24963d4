/*
 * Checks the name and value rows that describe a task's media, and the text made from them. Most
 * tests probe a fixture into a task and pass it to DescribeTaskMedia, which returns an input and
 * an output side, each with a path, a valid flag and rows. One test hands BuildMediaInfoRows a
 * description made by hand, to reach stream kinds and limits directly. The input has to be probed
 * before it is described; whether the output side is filled depends on the task's probe flags and
 * state.
 */
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/TaskMediaInfo.h"
#include "media/MediaInfo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

// "name=value" per row, "*" before a heading: short to compare, complete.
QStringList RowTexts(const std::vector<MediaInfoRow>& rows)
{
  // A heading named "Stream #1" with the value "Video" becomes "*Stream #1=Video", so one string
  // comparison covers the name, the value and the heading flag.
  QStringList texts;
  for (const MediaInfoRow& row : rows)
    texts << (row.heading ? QStringLiteral("*") : QString()) + row.name + QLatin1Char('=') + row.value;
  return texts;
}

// A task with its input probed, as the convert page holds it after adding the file.
std::unique_ptr<CConvertTask> ProbedTask(const QString& fixture)
{
  // EXPECT_EQ rather than ASSERT_EQ, which cannot be used in a function that returns a value.
  // After a failed probe the task is still returned and the test goes on.
  auto task = std::make_unique<CConvertTask>();
  EXPECT_EQ(task->ProbeInput(FixturePath(fixture), nullptr), 0) << fixture.toStdString();
  return task;
}

// Rows whose values depend on the encoder's version are checked for presence only.
void ExpectRows(const std::vector<MediaInfoRow>& rows, const QStringList& expected)
{
  // An expected text ending in "~" is a prefix: "Duration=0:00:04.~" fixes the seconds and leaves
  // the fraction open, "File Size=~" asks only that the row is there. Order and number of rows
  // must always match.
  const QStringList actual = RowTexts(rows);
  // Must stop here on a mismatch, since the loop indexes both lists by the expected size. It
  // leaves only this helper; the calling test continues.
  ASSERT_EQ(actual.size(), expected.size()) << actual.join(QLatin1Char('\n')).toStdString();
  for (qsizetype i = 0; i < expected.size(); ++i) {
    // The marker itself is cut off by chopped(1) before the prefix is compared.
    if (expected[i].endsWith(QLatin1Char('~')))
      EXPECT_TRUE(actual[i].startsWith(expected[i].chopped(1))) << actual[i].toStdString();
    else
      EXPECT_EQ(actual[i], expected[i]);
  }
}

}  // namespace

// An output path alone does not make the output side valid: the path is shown, but without a probe
// there are no rows.
TEST(TaskMediaInfo, PlaylistInputAndAnOutputNotYetWritten)
{
  auto task = ProbedTask(QStringLiteral("hls/playlist.m3u8"));
  task->SetOutputPath(QStringLiteral("/out/playlist.mp4"));
  const TaskMediaInfo info = DescribeTaskMedia(*task);
  EXPECT_EQ(info.input.path, QDir::toNativeSeparators(FixturePath(QStringLiteral("hls/playlist.m3u8"))));
  EXPECT_TRUE(info.input.valid);
  ExpectRows(info.input.rows, {
                                  QStringLiteral("*File Name=playlist.m3u8"),
                                  QStringLiteral("File Size=~"),
                                  QStringLiteral("Duration=0:00:04.~"),
                                  QStringLiteral("Format=hls"),
                                  QStringLiteral("Bit Rate=~"),
                                  QStringLiteral("Streams=2"),
                                  QStringLiteral("*Stream #1=Video"),
                                  QStringLiteral("Codec=h264"),
                                  QStringLiteral("Width x Height=320 x 240"),
                                  QStringLiteral("Frame Rate=25 fps"),
                                  // A playlist's streams tell no bit rate nor frame count: no rows for them.
                                  QStringLiteral("*Stream #2=Audio"),
                                  QStringLiteral("Codec=aac"),
                                  QStringLiteral("Channels=Mono"),
                                  QStringLiteral("Sample Rate=44100"),
                              });
  // Not converted yet: only the path the task holds.
  EXPECT_EQ(info.output.path, QDir::toNativeSeparators(QStringLiteral("/out/playlist.mp4")));
  EXPECT_FALSE(info.output.valid);
  EXPECT_TRUE(info.output.rows.empty());
}

// The bit rate appears twice, once for the file and once for its only stream; they are separate
// rows and both are expected.
TEST(TaskMediaInfo, AudioFile)
{
  auto task = ProbedTask(QStringLiteral("audio.mp3"));
  const TaskMediaInfo info = DescribeTaskMedia(*task);
  ExpectRows(info.input.rows, {
                                  QStringLiteral("*File Name=audio.mp3"),
                                  QStringLiteral("File Size=~"),
                                  QStringLiteral("Duration=0:00:04.~"),
                                  QStringLiteral("Format=mp3"),
                                  QStringLiteral("Bit Rate=64 kbps"),
                                  QStringLiteral("Streams=1"),
                                  QStringLiteral("*Stream #1=Audio"),
                                  QStringLiteral("Codec=mp3"),
                                  QStringLiteral("Channels=Mono"),
                                  QStringLiteral("Sample Rate=44100"),
                                  QStringLiteral("Bit Rate=64 kbps"),
                              });
  // Without an output path the output side is empty altogether.
  EXPECT_TRUE(info.output.path.isEmpty());
  // The flag, not the path, tells whether there are rows to show, so it must be false here as
  // well.
  EXPECT_FALSE(info.output.valid);
}

// The output side is described three times over the life of one task: before a probe, after it,
// and during a run.
TEST(TaskMediaInfo, SubtitledFileAndItsConvertedOutput)
{
  auto task = ProbedTask(QStringLiteral("subtitled.mkv"));
  const std::vector<MediaInfoRow> rows = DescribeTaskMedia(*task).input.rows;
  const QStringList texts = RowTexts(rows);
  // The subtitle stream comes last, with its format and language.
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts.mid(texts.size() - 3),
            (QStringList{QStringLiteral("*Stream #3=Subtitles"), QStringLiteral("Format=subrip"),
                         QStringLiteral("Language=eng")}));
  EXPECT_TRUE(texts.contains(QStringLiteral("Streams=3")));

  // Once the output is probed its side is filled; while a run goes it is not read.
  task->SetOutputPath(FixturePath(QStringLiteral("clip.mp4")));
  // Probed by hand here, with a finished fixture standing in for the output. The information is
  // filled before the flag that announces it is set.
  ASSERT_EQ(ProbeMedia(task->outputInfo, task->OutputPath(), nullptr), 0);
  // Added with |= so that flags already set by the input probe survive.
  task->probeFlags |= kProbedOutput;
  TaskMediaInfo info = DescribeTaskMedia(*task);
  EXPECT_TRUE(info.output.valid);
  ASSERT_FALSE(info.output.rows.empty());
  EXPECT_EQ(info.output.rows[0].value, QStringLiteral("clip.mp4"));
  // Only the state changes; the probed information and its flag stay in the task. The empty output
  // side below therefore comes from the running state, while the input remains valid.
  task->state = kStateRunning;
  info = DescribeTaskMedia(*task);
  EXPECT_FALSE(info.output.valid);
  EXPECT_TRUE(info.output.rows.empty());
  EXPECT_TRUE(info.input.valid);
}

// All three streams carry the same channels, sample rate and bit rate, so the rows show which
// properties each kind uses: a subtitle gives its format, an unknown kind only its heading, audio
// all of them. Without a language there is no language row.
TEST(TaskMediaInfo, StreamsOfOtherKindsAndMissingLanguages)
{
  CMediaInfo media;
  media.formatName = QStringLiteral("mpegts");
  // 1536 / 1024 = 1.5, shown as "1.50 KB".
  media.size = 1536;
  // In microseconds, so this is 99 ms, just under the limit.
  media.duration = 99'000;  // below 100 ms: no duration shown
  // The file row shows whole kilobits, "1411 kbps", while the audio stream's row keeps the
  // fraction, "1411.2 kbps".
  media.bitRate = 1'411'200;
  // The rows follow the order of the list, not the kind of stream, so the subtitle is number 1
  // here.
  for (int type : {kStreamSubtitle, kStreamOther, kStreamAudio}) {
    auto stream = std::make_unique<CMediaStreamInfo>();
    stream->type = type;
    stream->codecName = QStringLiteral("x");
    stream->channels = 6;
    stream->sampleRate = 48000;
    stream->bitRate = 1'411'200;
    media.streams.push_back(std::move(stream));
  }
  // The list holds three, so the audio stream must be missing from the rows and "Streams=2" shown.
  media.streamCount = 2;  // rows are made for at most this many streams
  ExpectRows(BuildMediaInfoRows(media, QStringLiteral("/a/b.ts")),
             {QStringLiteral("*File Name=b.ts"), QStringLiteral("File Size=1.50 KB"), QStringLiteral("Format=mpegts"),
              QStringLiteral("Bit Rate=1411 kbps"), QStringLiteral("Streams=2"), QStringLiteral("*Stream #1=Subtitles"),
              QStringLiteral("Format=x"), QStringLiteral("*Stream #2=Unknown")});
  // The first eight rows stay in place: five for the file, two for the subtitle and one for the
  // unknown stream. The audio rows therefore start at index 8, where six channels read "5.1".
  media.streamCount = 3;
  const QStringList texts = RowTexts(BuildMediaInfoRows(media, QStringLiteral("/a/b.ts")));
  // Properties without a value (the duration, the frames) are left out, not shown blank.
  EXPECT_EQ(texts.mid(8),
            (QStringList{QStringLiteral("*Stream #3=Audio"), QStringLiteral("Codec=x"), QStringLiteral("Channels=5.1"),
                         QStringLiteral("Sample Rate=48000"), QStringLiteral("Bit Rate=1411.2 kbps")}));
}

// The text has an input block and an output block, each a path line followed by its rows. The
// output was not probed, so the text ends right after its path.
TEST(TaskMediaInfo, TextIsWhatTheCommandLinePrints)
{
  auto task = ProbedTask(QStringLiteral("subtitled.mkv"));
  task->SetOutputPath(QStringLiteral("/out/subtitled.mp4"));
  const TaskMediaInfo info = DescribeTaskMedia(*task);
  const QString text = TaskMediaInfoText(info);
  const QString inputBlock = info.input.path + QLatin1Char('\n') + MediaInfoRowsText(info.input.rows);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Input:\n") + inputBlock)) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nOutput:\n") + info.output.path + QLatin1Char('\n')))
      << text.toStdString();
  // Headings are indented by two spaces and properties by four, with padding that lets both values
  // start in the same column.
  EXPECT_TRUE(text.contains(QStringLiteral("\n  Stream #3:        Subtitles\n    Format:         subrip\n")));

  // One formatter: the probe command prints the same block for the same file.
  QProcess cli;
  cli.start(tessaly::test::CliPath(), {QStringLiteral("probe"), FixturePath(QStringLiteral("subtitled.mkv"))});
  // Waits up to a minute; the exit code and the output mean something only once the process has
  // ended.
  ASSERT_TRUE(cli.waitForFinished(60000));
  EXPECT_EQ(cli.exitCode(), 0);
  // Compares the whole output, so the command must print the block alone, without the "Input:"
  // line or an output part.
  EXPECT_EQ(QString::fromLocal8Bit(cli.readAllStandardOutput()), inputBlock);
}
