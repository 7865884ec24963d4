// Web inputs that need request headers and that the run does not feed
// itself, read by the tools through a relay on 127.0.0.1: a single media file
// whose index sits at its end (the reader seeks) and a playlist of byte
// ranges, copied and encoded, and their probes. No header value ever reaches
// a tool's command line, and the relay answers nothing but its own paths.
#include "RunnerFixture.h"
#include "engine/process/MediaProbe.h"
#include "engine/tools/MediaTools.h"
#include "engine/web/WebFetch.h"
#include "engine/web/WebPlaylist.h"
#include "engine/web/WebRelay.h"
#include "media/MediaInfo.h"
#include "support/FileBytes.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"
#include "support/ToolArgumentLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace tessaly::test {
namespace {

// The server in SetUp demands this same cookie and the relay test compares it, so the three must
// change together.
const RequestHeaders kHeaders{{QStringLiteral("Cookie"), QStringLiteral("session=r3lay")}};
// Must stay a part of the cookie's value above: the command line checks look for this text, and
// with any other they would pass without proving anything.
constexpr char kSecret[] = "r3lay";

// Runs a tool to its end with `folder` as working directory, so bare output names land there. A
// tool that does not start, needs more than 120 seconds, crashes or returns a code other than 0
// gives false.
bool RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(program, arguments);
  // The exit status is asked before the exit code, as the code means nothing after a crash.
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Made once per test program: "clip.mp4", its index after its media as the
// encoder writes it by default, and the same stream as "ranges.m3u8", byte
// ranges of the one file "ranges.ts". Empty when the encoder failed.
QString MadeFolder()
{
  // Both statics live until the program ends, so the files stay for every test that uses them. A
  // failure is remembered too: later calls return the empty string without trying the encoder
  // again.
  static QTemporaryDir dir;
  static const bool made = [] {
    // Four seconds at 25 frames a second with a keyframe every 25 frames give a keyframe each
    // second, where the one-second segments of the playlist can be cut. The tests expect this
    // length as 4000 ms.
    const QStringList sources{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
        QStringLiteral("error"),        QStringLiteral("-y"),
        QStringLiteral("-f"),           QStringLiteral("lavfi"),
        QStringLiteral("-i"),           QStringLiteral("testsrc2=size=320x240:rate=25:duration=4"),
        QStringLiteral("-f"),           QStringLiteral("lavfi"),
        QStringLiteral("-i"),           QStringLiteral("sine=frequency=440:sample_rate=44100:duration=4"),
        QStringLiteral("-c:v"),         QStringLiteral("libx264"),
        QStringLiteral("-preset"),      QStringLiteral("ultrafast"),
        QStringLiteral("-g"),           QStringLiteral("25"),
        QStringLiteral("-pix_fmt"),     QStringLiteral("yuv420p"),
        QStringLiteral("-c:a"),         QStringLiteral("aac")};
    const QString encoder = GetMediaTools().encoderPath;
    // Each step runs only if the one before it succeeded. The playlist must really hold byte
    // ranges, or the cases that use it would not test them.
    return RunTool(encoder, sources + QStringList{QStringLiteral("clip.mp4")}, dir.path()) &&
           RunTool(encoder,
                   sources + QStringList{QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                                         QStringLiteral("1"), QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                                         QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                                         QStringLiteral("-hls_flags"), QStringLiteral("single_file"),
                                         QStringLiteral("ranges.m3u8")},
                   dir.path()) &&
           ReadBytes(dir.filePath(QStringLiteral("ranges.m3u8"))).contains("#EXT-X-BYTERANGE");
  }();
  return made ? dir.path() : QString();
}

// Serves the made folder behind the cookie. The tests change the media tools through free
// functions, so the fixture keeps the earlier set and puts it back, or one test's choice would
// reach the next.
class WebRelayInput : public RunnerTest {
 protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    ASSERT_FALSE(MadeFolder().isEmpty());
    // Every file wants the cookie, and answers byte ranges.
    CLoopbackHttpServer::Reply model = CookieRequired("session=r3lay");
    model.ranges = true;
    server.ServeFolder(QStringLiteral("/r/"), MadeFolder(), model);
    m_savedTools = GetMediaTools();
  }
  void TearDown() override { SetMediaTools(m_savedTools); }

  // Changes the helper's path in a copy of the current tools, so the other tools stay as they are.
  // An empty path means no helper, which leaves probing to the probe tool.
  void UseCopyHelper(bool use)
  {
    MediaTools tools = GetMediaTools();
    tools.copyHelperPath = use ? RemuxPath() : QString();
    SetMediaTools(tools);
  }

  // Its list of requests grows over all cases of a test, so a case that looks at its own requests
  // has to remember where they begin.
  CLoopbackHttpServer server;

 private:
  MediaTools m_savedTools;
};

// Where a run's relay was, as a tool was given it.
QString RelayedAddress(const QString& run)
{
  // Matches the port, a token of 32 hexadecimal digits and the rest up to a tab, so text after a
  // tab in a logged run is left out. Without a match the result is empty.
  static const QRegularExpression relayed(QStringLiteral(R"(http://127\.0\.0\.1:\d+/[0-9a-f]{32}/[^\t]+)"));
  return relayed.match(run).captured(0);
}

// Reads both inputs, each copied and encoded, through a whole run, then checks in turn the output,
// the logged command lines, the ranges the server was asked for and that the relay is gone.
TEST_F(WebRelayInput, FileAndByteRangesWithHeadersAreCopiedAndEncodedWithoutThemOnTheCommandLine)
{
  UseCopyHelper(true);
  const struct Case {
    const char* path;
    bool copy;
  } cases[] = {
      {"/r/clip.mp4", true},
      {"/r/clip.mp4", false},
      {"/r/ranges.m3u8", true},
      {"/r/ranges.m3u8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.copy ? " copied" : " encoded"));
    ToolArgumentLog arguments;
    // Requests from this index on belong to this case; without it, ranges asked for by an earlier
    // case would count here.
    const qsizetype before = server.Requests().size();
    auto task = std::make_unique<CConvertTask>();
    task->inputPath = server.Url(QString::fromLatin1(c.path));
    task->requestHeaders = kHeaders;
    task->options.outputFolder = out;
    task->options.formatKey = QStringLiteral("VF_mp4");
    task->options.streamCopy = c.copy;
    RunEnvironment environment = Environment();
    // The encoder copies too: its command line is the one to look at.
    environment.builtInCopy = [] { return false; };
    CConvertRunner runner(*task, &observer, environment, nullptr);
    ASSERT_EQ(runner.Run(), RunOutcome::Completed) << task->FailureDetail().toStdString();
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, task->OutputPath(), nullptr), 0);
    // The duration is in microseconds: 4,000,000 / 1000 is 4000 ms, and 3500 to 4500 passes.
    EXPECT_NEAR(info.duration / 1000, 4000, 500);
    EXPECT_EQ(info.videoStreams.size(), 1u);
    EXPECT_EQ(info.audioStreams.size(), 1u);
    // Cases share the output folder and, in pairs, the input, so each leaves the folder without
    // its output for the next.
    QFile::remove(task->OutputPath());

    const QStringList runs = arguments.TakeRuns();
    // With no logged run the loop below would check nothing and pass.
    ASSERT_FALSE(runs.isEmpty());
    for (const QString& run : runs) {
      EXPECT_FALSE(run.contains(QLatin1String(kSecret))) << run.toStdString();
      EXPECT_FALSE(run.contains(QStringLiteral("-headers"))) << run.toStdString();
    }
    const QString relayed = RelayedAddress(runs.front());
    ASSERT_FALSE(relayed.isEmpty()) << runs.front().toStdString();
    // The reader took parts of the file: a seek to the index, or the playlist's ranges.
    bool parts = false;
    const QList<CLoopbackHttpServer::Request> requests = server.Requests();
    for (qsizetype n = before; n < requests.size(); ++n) {
      const QByteArray range = requests[n].headers.value("range");
      // Only a range that starts past the first byte counts: "bytes=720-" does, while "bytes=0-"
      // may be a plain read from the start.
      parts = parts || (range.startsWith("bytes=") && !range.startsWith("bytes=0-"));
    }
    EXPECT_TRUE(parts);
    // The relay closed with the run.
    CWebFetch fetch;
    QByteArray body;
    // The runner is still in scope here, so the relay has to end with Run() and not with the
    // runner's destructor.
    EXPECT_NE(fetch.Get(relayed, 1 << 20, body), CWebFetch::kOk);
  }
}

// Probes both inputs twice, without and with the copy helper, and gets the same facts each time.
// Load has to succeed first, also for the single media file, since the probe takes the loaded
// object.
TEST_F(WebRelayInput, ProbesWithHeadersReadThroughTheRelay)
{
  for (const bool helper : {false, true}) {
    UseCopyHelper(helper);
    for (const char* path : {"/r/clip.mp4", "/r/ranges.m3u8"}) {
      SCOPED_TRACE(std::string(path) + (helper ? " by the built-in probe" : " by the probe tool"));
      ToolArgumentLog arguments(ToolArgumentLog::Tool::Probe);
      CWebPlaylist web;
      ASSERT_EQ(web.Load(server.Url(QString::fromLatin1(path)), kHeaders, -1, -1, nullptr), 0)
          << web.Error().toStdString();
      CMediaInfo info;
      ASSERT_EQ(ProbeWebMedia(info, web, kHeaders, nullptr), 0) << info.failureDetail.toStdString();
      EXPECT_NEAR(info.duration / 1000, 4000, 500);
      EXPECT_EQ(info.videoStreams.size(), 1u);
      // With the helper no probe tool may start, so this list is empty and the loop below has
      // nothing to do; without it at least one run is needed.
      const QStringList runs = arguments.TakeAll();
      // Without the built-in probe the probe tool reads the relay.
      EXPECT_EQ(runs.isEmpty(), helper);
      for (const QString& run : runs) {
        EXPECT_FALSE(run.contains(QLatin1String(kSecret))) << run.toStdString();
        EXPECT_FALSE(run.contains(QStringLiteral("-headers"))) << run.toStdString();
        EXPECT_FALSE(RelayedAddress(run).isEmpty()) << run.toStdString();
      }
    }
  }
}

TEST_F(WebRelayInput, RelayAnswersOnlyItsOwnPathsAndAddsTheHeaders)
{
  const QByteArray file = ReadBytes(QDir(MadeFolder()).filePath(QStringLiteral("clip.mp4")));
  // The cases below cut the file at bytes 100 and 300, so it must be longer than that for the last
  // part to hold anything.
  ASSERT_GT(file.size(), 300);
  // Held by pointer so that the test can destroy the relay before its end and then ask it once
  // more.
  auto relay = std::make_unique<CWebRelay>(kHeaders, WebCookies());
  ASSERT_TRUE(relay->Start());
  const QString address = server.Url(QStringLiteral("/r/clip.mp4"));
  const QString relayed = relay->Serve(address, false);
  EXPECT_TRUE(relayed.startsWith(QStringLiteral("http://127.0.0.1:"))) << relayed.toStdString();
  EXPECT_TRUE(relayed.endsWith(QStringLiteral("/clip.mp4"))) << relayed.toStdString();
  EXPECT_EQ(relay->Original(relayed), address);
  // Serving the same address again gives the same relayed address, not a second one.
  EXPECT_EQ(relay->Serve(address, false), relayed);

  // Split at the slashes, part 0 is the scheme, 1 is empty, 2 is host and port, and 3 is the
  // token.
  const QString token = RelayedAddress(relayed).section(QLatin1Char('/'), 3, 3);
  QString guessed = relayed;
  // Changes the first digit to "a", or to "b" if it is "a" already, so the guess always differs
  // and is still a well-formed token.
  guessed.replace(
      token, QString(token).replace(0, 1, token[0] == QLatin1Char('a') ? QStringLiteral("b") : QStringLiteral("a")));
  // Range ends are inclusive: bytes 100 to 299 are 200 bytes, hence mid(100, 200). The path never
  // given keeps the right token, so the token alone must not be enough.
  const struct Case {
    const char* name;
    QString address;
    QString range;
    unsigned status;
    QByteArray body;
  } cases[] = {
      {"the whole file", relayed, {}, 200, file},
      {"a part of it", relayed, QStringLiteral("bytes=100-299"), 206, file.mid(100, 200)},
      {"its end", relayed, QStringLiteral("bytes=300-"), 206, file.mid(300)},
      {"another path", guessed, {}, 404, {}},
      {"a path never given", relayed.section(QLatin1Char('/'), 0, 3) + QStringLiteral("/7/clip.mp4"), {}, 404, {}},
      {"no web address", relay->Serve(QStringLiteral("file:///etc/passwd"), false), {}, 404, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWebFetch fetch;
    if (!c.range.isEmpty())
      fetch.SetHeaders({{QStringLiteral("Range"), c.range}});
    QByteArray body;
    const int result = fetch.Get(c.address, 1 << 24, body);
    EXPECT_EQ(fetch.StatusCode(), c.status);
    // The fetch reports a status of 400 or more as a failed connection, so the status is checked
    // apart from the result.
    EXPECT_EQ(result, c.status < 400 ? CWebFetch::kOk : CWebFetch::kConnectFailed);
    if (c.status < 400) {
      EXPECT_EQ(body.size(), c.body.size());
      // Compared inside EXPECT_TRUE so that a mismatch does not print the whole media file.
      EXPECT_TRUE(body == c.body);
    }
  }
  // Every request the relay made carried the cookie.
  for (const CLoopbackHttpServer::Request& request : server.Requests())
    EXPECT_EQ(request.headers.value("cookie"), "session=r3lay") << request.target.toStdString();
  // Destroying the relay must end its service: the address that answered 200 above now has to
  // fail.
  relay.reset();
  CWebFetch fetch;
  QByteArray body;
  EXPECT_NE(fetch.Get(relayed, 1 << 20, body), CWebFetch::kOk);
}

// Checks the rewriting of playlist text alone; no relay is started and nothing is fetched.
TEST(WebRelayPlaylist, EveryAddressAPlaylistNamesIsRelayed)
{
  // Stands in for the relay and writes its two arguments into the text, so the expected strings
  // show both the resolved address and whether it was taken for a playlist.
  const auto serve = [](const QString& address, bool playlist) {
    return QStringLiteral("R[%1%2]").arg(address, playlist ? QStringLiteral(" playlist") : QString());
  };
  // Relative addresses resolve against the folder /v/ and lose the query: "s0.ts" becomes /v/s0.ts
  // and "../keys/k.bin" becomes /keys/k.bin.
  const QString base = QStringLiteral("http://a.example/v/list.m3u8?t=1");
  const struct Case {
    const char* name;
    QByteArray text;
    // Only addresses change; other attributes and line ends stay. Renditions and variants are
    // marked as playlists, while segments, keys and initialisation segments are not.
    QByteArray relayed;
  } cases[] = {
      {"a segment beside the list", "#EXTINF:1.0,\ns0.ts\n", "#EXTINF:1.0,\nR[http://a.example/v/s0.ts]\n"},
      {"a segment elsewhere, CRLF kept", "#EXTINF:1.0,\r\nhttps://b.example/s1.ts?k=2\r\n",
       "#EXTINF:1.0,\r\nR[https://b.example/s1.ts?k=2]\r\n"},
      {"a key and an initialisation segment",
       "#EXT-X-KEY:METHOD=AES-128,URI=\"../keys/k.bin\",IV=0x1\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\n",
       "#EXT-X-KEY:METHOD=AES-128,URI=\"R[http://a.example/keys/k.bin]\",IV=0x1\n"
       "#EXT-X-MAP:URI=\"R[http://a.example/v/init.mp4]\",BYTERANGE=\"720@0\"\n"},
      {"a byte range of a file", "#EXT-X-BYTERANGE:1000@720\nall.ts\n",
       "#EXT-X-BYTERANGE:1000@720\nR[http://a.example/v/all.ts]\n"},
      {"a variant and a rendition of a master playlist",
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"audio.m3u8\"\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhi.m3u8\n",
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"R[http://a.example/v/audio.m3u8 playlist]\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1\nR[http://a.example/v/hi.m3u8 playlist]\n"},
      {"another scheme, passed on to be refused", "#EXTINF:1.0,\nfile:///etc/passwd\n",
       "#EXTINF:1.0,\nR[file:///etc/passwd]\n"},
      {"tags and blank lines untouched", "#EXTM3U\n\n#EXT-X-ENDLIST\n", "#EXTM3U\n\n#EXT-X-ENDLIST\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CWebRelay::RewritePlaylist(c.text, base, serve), c.relayed);
  }
}

}  // namespace
}  // namespace tessaly::test
