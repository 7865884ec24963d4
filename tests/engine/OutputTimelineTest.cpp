// The last guard of a run: a hole in a written file's timeline, found from
// an MP4's sample tables or an MPEG-TS file's packet headers.
#include "engine/container/OutputTimeline.h"
#include "engine/tools/MediaTools.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessaly::test::FixturePath;

// The fixture's one-second segments, copied into one file by the encoder.
QString Joined(const QTemporaryDir& dir, const QStringList& segments, const QString& name)
{
  QStringList paths;
  for (const QString& segment : segments)
    paths << FixturePath(QStringLiteral("hls/") + segment);
  const QString output = dir.filePath(name);
  QProcess encoder;
  encoder.start(
      GetMediaTools().encoderPath,
      {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
       QStringLiteral("concat:") + paths.join(QLatin1Char('|')), QStringLiteral("-c"), QStringLiteral("copy"), output});
  EXPECT_TRUE(encoder.waitForFinished(60000));
  EXPECT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
  return output;
}

TEST(OutputTimeline, AMissingSegmentShowsAsAGapWhereItWas)
{
  QTemporaryDir dir;
  const QStringList whole{QStringLiteral("seg000.ts"), QStringLiteral("seg001.ts"), QStringLiteral("seg002.ts"),
                          QStringLiteral("seg003.ts")};
  const QStringList holed{QStringLiteral("seg000.ts"), QStringLiteral("seg001.ts"), QStringLiteral("seg003.ts")};
  for (const char* extension : {".mp4", ".ts"}) {
    SCOPED_TRACE(extension);
    const QString suffix = QString::fromLatin1(extension);
    EXPECT_FALSE(FindOutputGap(Joined(dir, whole, QStringLiteral("whole") + suffix), 1.0, 0.5).found);
    const OutputGap gap = FindOutputGap(Joined(dir, holed, QStringLiteral("holed") + suffix), 1.0, 0.5);
    ASSERT_TRUE(gap.found);
    EXPECT_NEAR(gap.lengthSeconds, 1.0, 0.15);
    EXPECT_NEAR(gap.atSeconds, 2.0, 0.15);
    EXPECT_TRUE(DescribeOutputGap(gap).startsWith(QStringLiteral("the output has a 1.0 s gap at 0:0")))
        << DescribeOutputGap(gap).toStdString();
  }
  // A jump no longer than a stream may stand still is no hole.
  EXPECT_FALSE(FindOutputGap(Joined(dir, holed, QStringLiteral("still.mp4")), 2.0, 2.0).found);
  // Files it cannot read say nothing.
  EXPECT_FALSE(FindOutputGap(FixturePath(QStringLiteral("audio.mp3")), 0.1, 0.1).found);
  EXPECT_FALSE(FindOutputGap(dir.filePath(QStringLiteral("missing.mp4")), 0.1, 0.1).found);
}

}  // namespace
