// --allow-gaps: a playlist or a merge whose only trouble is missing or
// damaged segments gives the rest, closed up, with each gap named and exit
// status 3; without it the run fails as before, naming the segment.
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using tessaly::test::CLoopbackHttpServer;
using tessaly::test::FixturePath;
using tessaly::test::MediaPlaylist;
using tessaly::test::ServeSegments;

namespace {

using CliRun = tessaly::test::CliResult;

CliRun Cli(const QStringList& args)
{
  return tessaly::test::RunCli(args, {.mergedChannels = true, .timeoutMs = 300000});
}

int64_t DurationMs(const QString& path)
{
  CMediaInfo info;
  return ProbeMedia(info, path, nullptr) == 0 ? info.duration / 1000 : -1;
}

QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString CopyFolder(const QString& from, const QString& to)
{
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files))
    QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
  return to;
}

void Overwrite(const QString& path, const QByteArray& bytes)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

constexpr char kErrorPage[] = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>\n";

// Each input is a playlist of 1-second segments with one lost on the way:
// the output lacks that second and nothing else.
TEST(AllowGapsCli, APlaylistLosingOnlySegmentsConvertsTheRestNamingEachGap)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  ServeSegments(server, QStringLiteral("/v/"), 120);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), 200, MediaPlaylist(0, 6, true));
  server.SetReply(QStringLiteral("/v/s3.ts"), 404, "not here");
  ServeSegments(server, QStringLiteral("/w/"), 120);
  server.SetReply(QStringLiteral("/w/clip.m3u8"), 200, MediaPlaylist(0, 6, true));
  server.SetReply(QStringLiteral("/w/s2.ts"), 200, kErrorPage);

  struct Case {
    const char* name;
    QString input;  // an address, or a playlist in the fixture "hls" as copied to "in"
    std::function<void(const QDir& in)> damage;
    int64_t wholeMs;
    const char* failure;  // what the run without the option says after "Failed to convert: "
    const char* gap;      // what the run with it says after "Completed with gaps: "
  } cases[] = {
      {"404 at an address", server.Url(QStringLiteral("/v/clip.m3u8")), nullptr, 6000, "segment 4 of 6 failed: 404",
       "segment 4 of 6: 404 Not Found, 1.0 s missing at 0:03"},
      {"error page at an address", server.Url(QStringLiteral("/w/clip.m3u8")), nullptr, 6000,
       "the output has a 1.0 s gap", "segment 3 of 6 is damaged (not MPEG-TS data), 1.0 s missing at 0:02"},
      {"missing local segment", QStringLiteral("playlist.m3u8"),
       [](const QDir& in) { ASSERT_TRUE(QFile::remove(in.filePath(QStringLiteral("seg001.ts")))); }, 4000,
       "segment missing: seg001.ts", "segment 2 of 4 (seg001.ts): file missing, 1.0 s missing at 0:01"},
      {"damaged local segment", QStringLiteral("playlist.m3u8"),
       [](const QDir& in) { Overwrite(in.filePath(QStringLiteral("seg002.ts")), kErrorPage); }, 4000,
       "segment is damaged: seg002.ts (not MPEG-TS data)",
       "segment 3 of 4 (seg002.ts): not MPEG-TS data, 1.0 s missing at 0:02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QString input = c.input;
    if (c.damage) {
      const QDir in(CopyFolder(FixturePath(QStringLiteral("hls")), dir.filePath(QStringLiteral("in"))));
      c.damage(in);
      input = in.filePath(c.input);
    }
    const QString failed = dir.filePath(QStringLiteral("failed"));
    const CliRun without = Cli({QStringLiteral("convert"), QStringLiteral("--output"), failed, input});
    EXPECT_EQ(without.exitCode, 1) << without.out.toStdString();
    EXPECT_TRUE(without.out.contains(QStringLiteral("Failed to convert: ") + QString::fromLatin1(c.failure)) ||
                without.out.contains(QStringLiteral("Failed: ") + QString::fromLatin1(c.failure)))
        << without.out.toStdString();
    EXPECT_TRUE(Files(failed).isEmpty()) << Files(failed).join(QLatin1Char(' ')).toStdString();

    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun with =
        Cli({QStringLiteral("convert"), QStringLiteral("--allow-gaps"), QStringLiteral("--output"), out, input});
    EXPECT_EQ(with.exitCode, 3) << with.out.toStdString();
    EXPECT_TRUE(with.out.contains(QStringLiteral("Completed with gaps: ") + QString::fromLatin1(c.gap)))
        << with.out.toStdString();
    ASSERT_EQ(Files(out).size(), 1) << Files(out).join(QLatin1Char(' ')).toStdString();
    // The second is gone, not left as a hole: the file is that much shorter.
    const int64_t length = DurationMs(QDir(out).filePath(Files(out).first()));
    EXPECT_NEAR(length, c.wholeMs - 1000, 300) << with.out.toStdString();
  }
}

// A segment cut mid-packet at 40 % of its bytes: joined over, to MPEG-TS (the
// one-stream path) and to MP4 (the encoder's), with the time it lacks closed up.
TEST(AllowGapsCli, AMergeOfASegmentCutShortJoinsTheRestNamingTheCut)
{
  for (const char* name : {"joined.ts", "joined.mp4"}) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    const QDir in(CopyFolder(FixturePath(QStringLiteral("hls")), dir.filePath(QStringLiteral("in"))));
    {
      QFile cut(in.filePath(QStringLiteral("seg001.ts")));
      ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
      qint64 size = cut.size() * 2 / 5;
      size -= size % 188 == 0 ? 1 : 0;
      ASSERT_TRUE(cut.resize(size));
    }
    QStringList segments;
    for (const QString& segment : in.entryList({QStringLiteral("seg*.ts")}, QDir::Files, QDir::Name))
      segments << in.filePath(segment);
    ASSERT_EQ(segments.size(), 4);
    const QStringList common{QStringLiteral("merge"), QStringLiteral("--name"), QString::fromLatin1(name)};

    const QString failed = dir.filePath(QStringLiteral("failed"));
    const CliRun without = Cli(common + QStringList{QStringLiteral("--output"), failed} + segments);
    EXPECT_EQ(without.exitCode, 1) << without.out.toStdString();
    EXPECT_TRUE(without.out.contains(QStringLiteral("seg001.ts is cut short: "))) << without.out.toStdString();
    EXPECT_TRUE(Files(failed).isEmpty()) << Files(failed).join(QLatin1Char(' ')).toStdString();

    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun with =
        Cli(common + QStringList{QStringLiteral("--allow-gaps"), QStringLiteral("--output"), out} + segments);
    EXPECT_EQ(with.exitCode, 3) << with.out.toStdString();
    const QRegularExpressionMatch gap =
        QRegularExpression(QStringLiteral("Completed with gaps: seg001\\.ts is cut short: ([0-9.]+) s missing"))
            .match(with.out);
    ASSERT_TRUE(gap.hasMatch()) << with.out.toStdString();
    ASSERT_EQ(Files(out), QStringList{QString::fromLatin1(name)});
    const int64_t missingMs = static_cast<int64_t>(gap.captured(1).toDouble() * 1000);
    EXPECT_GT(missingMs, 100);
    EXPECT_NEAR(DurationMs(QDir(out).filePath(QString::fromLatin1(name))), 4000 - missingMs, 300)
        << with.out.toStdString();
  }
}

}  // namespace
