/*
 * Merges fifteen short transport stream segments with the command-line tool and measures the
 * result with ffprobe. The total length must match the sum of the parts, and the packet times of
 * video and audio must advance without a hole at the joints.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Returns whatever the program printed. A program that cannot be started gives empty output, which
// the callers turn into 0 or an empty list.
QByteArray RunTool(const QString& program, const QStringList& args)
{
  QProcess process;
  process.start(program, args);
  process.waitForFinished(120000);
  return process.readAllStandardOutput();
}

double ProbeDuration(const QString& path)
{
  return RunTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                  QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
      .trimmed()
      .toDouble();
}

// Presentation times of one stream's packets, in seconds, in decoding order.
std::vector<double> PacketTimes(const QString& path, const char* stream)
{
  const QByteArray out =
      RunTool(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
               QString::fromLatin1(stream), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
               QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  std::vector<double> times;
  for (const QByteArray& line : out.split('\n')) {
    bool ok = false;
    // Lines that are not a number, such as a missing time, are skipped instead of counting as 0.
    const double t = line.trimmed().toDouble(&ok);
    if (ok)
      times.push_back(t);
  }
  // Packets are stored in decoding order, where reordered frames would give steps backwards.
  // Sorting leaves the true distances between neighbours.
  std::sort(times.begin(), times.end());
  return times;
}

// Fewer than two times have no step between them and give 0.
double LargestStep(const std::vector<double>& times)
{
  double largest = 0;
  for (size_t i = 1; i < times.size(); ++i)
    largest = std::max(largest, times[i] - times[i - 1]);
  return largest;
}

}  // namespace

TEST(GaplessMerge, FifteenSegmentsJoinWithoutGaps)
{
  const QDir source(tessaly::test::FixturePath(QStringLiteral("segments15")));
  QStringList segments;
  double sum = 0;
  // Sorting by name fixes the order in which the segments are joined.
  for (const QString& name : source.entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name)) {
    segments << source.filePath(name);
    sum += ProbeDuration(source.filePath(name));
  }
  ASSERT_EQ(segments.size(), 15);

  QTemporaryDir out;
  QProcess cli;
  cli.setStandardInputFile(QProcess::nullDevice());
  cli.start(tessaly::test::CliPath(),
            QStringList{QStringLiteral("merge"), QStringLiteral("--output"), out.path()} + segments);
  ASSERT_TRUE(cli.waitForFinished(120000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const QString merged = out.filePath(QStringLiteral("part.mp4"));
  ASSERT_TRUE(QFileInfo::exists(merged));

  // One frame at 25 frames per second lasts 0.04 s.
  const double frame = 1.0 / 25;
  EXPECT_NEAR(ProbeDuration(merged), sum, frame);
  const std::vector<double> video = PacketTimes(merged, "v:0");
  // 375 frames at 25 per second make 15 seconds, so a dropped or doubled frame shows here.
  ASSERT_EQ(video.size(), 375u);
  // The limit is 0.06 s: a normal step of 0.04 passes, and one missing frame would make 0.08.
  EXPECT_LT(LargestStep(video), frame * 1.5);
  // An AAC frame is 1024 samples at 44.1 kHz.
  const std::vector<double> audio = PacketTimes(merged, "a:0");
  // One AAC frame lasts about 0.0232 s, so the limit is about 0.0348 and a single lost frame,
  // about 0.0464, exceeds it.
  EXPECT_LT(LargestStep(audio), 1024.0 / 44100 * 1.5);
}
