// tessaly-cli with web addresses, against a server on 127.0.0.1 only: what
// is refused, what the shown command lines hide, and live recordings that
// end by their limit or by Ctrl+C with the file kept.
#include "engine/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using tessaly::test::CGrowingPlaylist;
using tessaly::test::CLoopbackHttpServer;
using tessaly::test::MediaPlaylist;
using tessaly::test::ServeSegments;

namespace {

using CliRun = tessaly::test::CliResult;

CliRun Convert(const QStringList& args)
{
  return tessaly::test::RunCli(QStringList{QStringLiteral("convert")} + args);
}

int64_t DurationMs(const QString& path)
{
  CMediaInfo info;
  return ProbeMedia(info, path, nullptr) == 0 ? info.duration / 1000 : -1;
}

TEST(WebAddressCli, AddressesThatAreNotTakenAreRefusedWithTheReason)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  struct Case {
    QStringList args;
    const char* reason;
  } cases[] = {
      {{QStringLiteral("ftp://example.invalid/a.m3u8")},
       "ftp://example.invalid/a.m3u8: only http and https addresses are taken, not ftp:"},
      {{QStringLiteral("file:///etc/passwd")},
       "file:///etc/passwd: only http and https addresses are taken, not file:"},
      {{QStringLiteral("--header"), QStringLiteral("no colon"), QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "a header is written \"Name: value\""},
      {{QStringLiteral("--record-for"), QStringLiteral("soon"), QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "--record-for takes a time"},
      {{QStringLiteral("--variant"), QStringLiteral("0"), QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "--variant takes a number from 1 on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const CliRun run = Convert(QStringList{QStringLiteral("--output"), out} + c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
  }
  const CliRun beside = Convert({QStringLiteral("--same-folder"), QStringLiteral("http://127.0.0.1:9/a.m3u8")});
  EXPECT_EQ(beside.exitCode, 2);
  EXPECT_TRUE(beside.err.contains(QStringLiteral("an address has no folder to write beside: give --output DIR")));
  EXPECT_FALSE(QFileInfo::exists(out));
}

// Web addresses are read through a module loaded on first use: without it an
// address fails naming what is missing, and files are converted as before.
TEST(WebAddressCli, WithoutTheNetworkModuleAnAddressFailsNamingIt)
{
  QTemporaryDir dir;
  tessaly::test::CliRunOptions options;
  const QString missing = dir.filePath(QStringLiteral("libtessaly-net.so"));
  options.environment.insert(QStringLiteral("TESSALY_NETWORK_MODULE"), missing);
  const CliRun address =
      tessaly::test::RunCli({QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                             dir.path(), QStringLiteral("http://127.0.0.1:9/a.m3u8")},
                            options);
  EXPECT_EQ(address.exitCode, 1);
  EXPECT_TRUE(address.err.contains(QStringLiteral("the network module is missing (looked for %1)").arg(missing)))
      << address.err.toStdString();
  const CliRun file =
      tessaly::test::RunCli({QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                             dir.path(), tessaly::test::FixturePath(QStringLiteral("hls/playlist.m3u8"))},
                            options);
  EXPECT_EQ(file.exitCode, 0) << file.err.toStdString();
}

TEST(WebAddressCli, DryRunShowsTheNetworkOnlyReaderAndMasksHeaderValues)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("token=s3cr3t");
  ServeSegments(server, QStringLiteral("/v/"), 120, model);
  model.body = MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  QTemporaryDir dir;
  const CliRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), dir.path(), QStringLiteral("--header"),
               QStringLiteral("Cookie: token=s3cr3t"), server.Url(QStringLiteral("/v/clip.m3u8"))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("-protocol_whitelist http,https,tls,tcp,crypto ")))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("-reconnect 1 -reconnect_streamed 1 -reconnect_delay_max ")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("-headers \"Cookie: ***\"")));
  EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("clip.mp4\"")));
}

TEST(WebAddressCli, DryRunShowsTheInputsTessalyFeedsTheEncoder)
{
  using tessaly::test::SegmentKind;
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120, SegmentKind::VideoOnly).isEmpty());
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120, SegmentKind::AudioOnly).isEmpty());
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("token=s3cr3t");
  ServeSegments(server, QStringLiteral("/v/"), 120, model);
  model.body = MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  // A live stream whose sound is a rendition of its own: both are read by Tessaly.
  ServeSegments(server, QStringLiteral("/two/video/"), SegmentKind::VideoOnly);
  ServeSegments(server, QStringLiteral("/two/audio/"), SegmentKind::AudioOnly);
  server.SetReply(QStringLiteral("/two/video/stream.m3u8"), 200,
                  MediaPlaylist(0, 3, false, {}, SegmentKind::VideoOnly));
  server.SetReply(QStringLiteral("/two/audio/stream.m3u8"), 200,
                  MediaPlaylist(0, 3, false, {}, SegmentKind::AudioOnly));
  server.SetReply(QStringLiteral("/two/master.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/stream.m3u8\"\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
                  "video/stream.m3u8\n");
  QTemporaryDir dir;
  struct Case {
    QStringList args;
    const char* input;
  } cases[] = {
      // An encode of a finished stream with headers: the stream comes through the encoder's standard input.
      {{QStringLiteral("--format"), QStringLiteral("AF_mp3"), QStringLiteral("--header"),
        QStringLiteral("Cookie: token=s3cr3t"), server.Url(QStringLiteral("/v/clip.m3u8"))},
       "-protocol_whitelist pipe -i \"pipe:0\""},
      // The port the sound comes through is open only once the run starts.
      {{server.Url(QStringLiteral("/two/master.m3u8"))}, "-protocol_whitelist tcp -i \"tcp://127.0.0.1:<port>\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const CliRun run =
        Convert(QStringList{QStringLiteral("--dry-run"), QStringLiteral("--output"), dir.path()} + c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.input))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("-headers"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("127.0.0.1:0"))) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
  }
}

TEST(WebAddressCli, LiveRecordingEndsByItsLimitOrByCtrlCAndTheFileIsKept)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  ServeSegments(server, QStringLiteral("/live/"), 120);
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  {
    CGrowingPlaylist live(server, QStringLiteral("/live/limited.m3u8"));
    const CliRun run = Convert({QStringLiteral("--output"), out, QStringLiteral("--record-for"), QStringLiteral("3"),
                                server.Url(QStringLiteral("/live/limited.m3u8"))});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Completed (recorded 0:0"))) << run.out.toStdString();
    const int64_t ms = DurationMs(QDir(out).filePath(QStringLiteral("limited.mp4")));
    EXPECT_GT(ms, 2000);
    EXPECT_LE(ms, 3600);
  }
  {
    CGrowingPlaylist live(server, QStringLiteral("/live/open.m3u8"));
    tessaly::test::CCliSession run(
        {QStringLiteral("convert"), QStringLiteral("--output"), out, server.Url(QStringLiteral("/live/open.m3u8"))});
    ASSERT_TRUE(run.WaitForOutput(QStringLiteral("Recording"), 120000)) << run.Out().toStdString();
    QElapsedTimer recording;
    recording.start();
    QThread::msleep(3000);
    run.Signal(SIGINT);
    const tessaly::test::CliResult result = run.Finish(60000);
    const QString& seen = result.out;
    EXPECT_EQ(result.exitCode, 0) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Completed (recorded 0:"))) << seen.toStdString();
    const int64_t ms = DurationMs(QDir(out).filePath(QStringLiteral("open.mp4")));
    EXPECT_GT(ms, 0);
    // The tool starts three segments back from the live edge.
    EXPECT_LE(ms, recording.elapsed() + 5000);
  }
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{QStringLiteral("limited.mp4"), QStringLiteral("open.mp4")}));
}

}  // namespace
