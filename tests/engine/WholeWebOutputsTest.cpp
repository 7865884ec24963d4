// Streams read over the network never end "Completed" with a hole: a segment
// answered with status 200 but damaged, on every path that reads it, and
// servers that stall or trickle, within the bounds a run keeps.
#include "RunnerFixture.h"
#include "engine/process/BuiltInCopy.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/MediaTools.h"
#include "engine/web/WebFetch.h"
#include "media/WebAddress.h"
#include "support/FileBytes.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

namespace tessaly::test {
namespace {

const RequestHeaders kCookie{{QStringLiteral("Cookie"), QStringLiteral("session=whole")}};
constexpr int kSegments = 6;

QByteArray SegmentBytes(int n)
{
  QFile file(QDir(WebSegmentFolder(120)).filePath(QStringLiteral("s%1.ts").arg(n)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Packets in the right places and nothing in them.
QByteArray SyncedNoise(qsizetype size)
{
  QByteArray bytes(size, '\0');
  uint32_t state = 99;
  for (qsizetype n = 0; n < size; ++n) {
    state = state * 1103515245 + 12345;
    bytes[n] = n % 188 == 0 ? '\x47' : static_cast<char>(state >> 16);
  }
  return bytes;
}

QByteArray Noise(qsizetype size)
{
  QByteArray bytes = SyncedNoise(size);
  for (qsizetype n = 0; n < size; n += 188)
    bytes[n] = '\x12';
  return bytes;
}

// How a run reads the stream.
struct ReadPath {
  const char* name;
  bool headers;  // with a cookie: the run fetches the segments itself for the encoder
  bool builtIn;  // the built-in copy reads the stream (else the encoder)
  bool copy;     // the streams are copied, not encoded
};

class WholeWebOutputs : public RunnerTest {
 protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    ASSERT_FALSE(WebSegmentFolder(120).isEmpty());
    m_savedTools = GetMediaTools();
    MediaTools tools = m_savedTools;
    tools.copyHelperPath = RemuxPath();
    SetMediaTools(tools);
  }
  void TearDown() override
  {
    SetMediaTools(m_savedTools);
    CWebFetch::SetDefaultStallLimits(CWebFetch::kStallSeconds, CWebFetch::kSlowBytesPerSecond,
                                     CWebFetch::kSlowWindowSeconds);
  }

  // The stream under `root`, its segment 3 (the fourth) answered by `damaged`.
  void Serve(const QString& root, bool headers, const CLoopbackHttpServer::Reply& damaged)
  {
    CLoopbackHttpServer::Reply model = headers ? CookieRequired("session=whole") : CLoopbackHttpServer::Reply();
    ServeSegments(server, root, 120, model);
    CLoopbackHttpServer::Reply bad = damaged;
    bad.requiredHeader = model.requiredHeader;
    bad.requiredValue = model.requiredValue;
    server.SetReply(root + QStringLiteral("s3.ts"), bad);
    model.body = MediaPlaylist(0, kSegments, true);
    server.SetReply(root + QStringLiteral("show.m3u8"), model);
  }

  RunOutcome RunPath(const QString& root, const ReadPath& path, CConvertTask& task)
  {
    task.inputPath = server.Url(root + QStringLiteral("show.m3u8"));
    task.requestHeaders = path.headers ? kCookie : RequestHeaders();
    task.options.outputFolder = out;
    task.options.formatKey = QStringLiteral("VF_mp4");
    task.options.streamCopy = path.copy;
    RunEnvironment environment = Environment();
    environment.builtInCopy = [builtIn = path.builtIn] { return builtIn; };
    environment.networkSilenceMs = networkSilenceMs;
    CConvertRunner runner(task, &observer, environment, nullptr);
    return runner.Run();
  }

  CLoopbackHttpServer server;
  int networkSilenceMs = 75'000;

 private:
  MediaTools m_savedTools;
};

const ReadPath kPaths[] = {
    {"fed to the encoder, copied", true, false, true},   {"fed to the encoder, encoded", true, false, false},
    {"read by the encoder, copied", false, false, true}, {"read by the encoder, encoded", false, false, false},
    {"read by the built-in copy", false, true, true},
};

TEST_F(WholeWebOutputs, ADamagedSegmentFailsTheFileOnEveryPath)
{
  const QByteArray whole = SegmentBytes(3);
  ASSERT_FALSE(whole.isEmpty());
  struct Damage {
    const char* name;
    QByteArray body;
  } damages[] = {
      {"an error page", "<html><head><title>Error</title></head><body>Try again later</body></html>\n"},
      {"an empty body", ""},
      {"a body cut short", whole.left(whole.size() * 4 / 10)},
      {"random bytes", Noise(whole.size())},
      {"packets without timestamps", SyncedNoise(whole.size())},
  };
  int n = 0;
  for (const ReadPath& path : kPaths) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(path.name) + ", " + damage.name);
      const QString root = QStringLiteral("/d%1/").arg(n++);
      CLoopbackHttpServer::Reply reply;
      reply.body = damage.body;
      Serve(root, path.headers, reply);
      CConvertTask task;
      EXPECT_EQ(RunPath(root, path, task), RunOutcome::Failed) << task.FailureDetail().toStdString();
      EXPECT_FALSE(task.FailureDetail().isEmpty());
      // Tessaly's own reading names the segment; after another reader, the output names the hole.
      if (path.headers) {
        EXPECT_TRUE(task.FailureDetail().contains(QStringLiteral("segment 4 of 6")))
            << task.FailureDetail().toStdString();
      }
      EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty())
          << QDir(out).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    }
  }
}

TEST_F(WholeWebOutputs, StalledAndTricklingSegmentsFailWithinTheBounds)
{
  // Shortened bounds: the same rules, sooner.
  CWebFetch::SetDefaultStallLimits(1, 2048, 2);
  networkSilenceMs = 3000;
  CLoopbackHttpServer::Reply silent;
  silent.silent = true;
  CLoopbackHttpServer::Reply trickling;
  trickling.body = SegmentBytes(3);
  trickling.trickleMs = 50;
  struct Case {
    const char* name;
    const CLoopbackHttpServer::Reply* reply;
    const ReadPath* path;
  } cases[] = {
      {"silent, fed", &silent, &kPaths[0]},
      {"trickling, fed", &trickling, &kPaths[0]},
      {"silent, read by the encoder", &silent, &kPaths[2]},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString root = QStringLiteral("/s%1/").arg(n++);
    Serve(root, c.path->headers, *c.reply);
    CConvertTask task;
    EXPECT_EQ(RunPath(root, *c.path, task), RunOutcome::Failed);
    EXPECT_TRUE(task.FailureDetail().startsWith(QStringLiteral("segment 4 of 6 stalled: http://127.0.0.1:")))
        << task.FailureDetail().toStdString();
    // Asked again on its own connection, twice at most, where Tessaly fetches it.
    int asked = 0;
    for (const CLoopbackHttpServer::Request& request : server.Requests())
      asked += request.target == (root + QStringLiteral("s3.ts")).toUtf8();
    if (c.path->headers)
      EXPECT_EQ(asked, 3);
    else
      EXPECT_GE(asked, 1);
  }
}

// A stream the probe cannot read is read again as the run would read it, to
// say why: its key, its initialisation segment, a redirection refused.
TEST_F(WholeWebOutputs, AnUnreadableStreamNamesItsCause)
{
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Aes128).isEmpty());
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Fragments).isEmpty());
  CLoopbackHttpServer::Reply toFile;
  toFile.status = 302;
  toFile.headers = {{"Location", "file:///etc/hostname"}};
  CLoopbackHttpServer::Reply loop;
  loop.status = 302;
  loop.headers = {{"Location", "/loop/s2.ts"}};
  loop.contentLength = false;
  struct Case {
    const char* root;
    SegmentKind kind;
    std::function<void(const QString& root)> damage;
    QString expected;  // the start of the reason; the address follows
  } cases[] = {
      {"/short/", SegmentKind::Aes128,
       [&](const QString& root) { server.SetReply(root + QStringLiteral("key.bin"), 200, "0123456789abcde"); },
       QStringLiteral("the stream's key cannot be read: the key is 15 bytes, not 16: http://")},
      {"/wrong/", SegmentKind::Aes128,
       [&](const QString& root) { server.SetReply(root + QStringLiteral("key.bin"), 200, "fedcba9876543210"); },
       QStringLiteral("a segment cannot be decrypted with the stream's key: http://")},
      {"/init/", SegmentKind::Fragments,
       [&](const QString& root) { server.SetReply(root + QStringLiteral("init.mp4"), 200, Noise(800)); },
       QStringLiteral("the initialisation segment is damaged (not MP4 data): http://")},
      {"/file/", SegmentKind::MpegTs,
       [&](const QString& root) { server.SetReply(root + QStringLiteral("s1.ts"), toFile); },
       QStringLiteral("segment 2 of 4 failed: redirected to a file: address, refused: http://")},
      {"/loop/", SegmentKind::MpegTs,
       [&](const QString& root) { server.SetReply(root + QStringLiteral("s2.ts"), loop); },
       QStringLiteral("segment 3 of 4 failed: too many redirections: http://")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const QString root = QString::fromLatin1(c.root);
    ServeSegments(server, root, c.kind);
    server.SetReply(root + QStringLiteral("show.m3u8"), 200, MediaPlaylist(0, 4, true, {}, c.kind));
    c.damage(root);
    CConvertTask task;
    EXPECT_EQ(RunPath(root, kPaths[2], task), RunOutcome::Failed);
    EXPECT_TRUE(task.FailureDetail().startsWith(c.expected)) << task.FailureDetail().toStdString();
  }
}

// A helper stopped (SIGSTOP) while its input waits fails its own task only,
// with the cause named, and the batch goes on.
TEST_F(WholeWebOutputs, AStoppedBuiltInCopyIsEndedAndTheNextTaskRuns)
{
  CBuiltInCopy::SetDefaultSilenceLimitMs(1500);
  // The helper under a name of its own: it tells its process number, then becomes the helper.
  const QString pidFile = dir.filePath(QStringLiteral("helper.pid"));
  const QString script = dir.filePath(QStringLiteral("helper.sh"));
  WriteBytes(script, "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec '" + RemuxPath().toUtf8() + "'\n");
  QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  MediaTools tools = GetMediaTools();
  tools.copyHelperPath = script;
  SetMediaTools(tools);

  // A segment past what the probe reads keeps the copy waiting; it is stopped there.
  ServeSegments(server, QStringLiteral("/stop/"), 120);
  server.SetReply(QStringLiteral("/stop/show.m3u8"), 200, MediaPlaylist(0, kWebSegmentCount, true));
  CLoopbackHttpServer::Reply held;
  held.silent = true;
  server.SetReply(QStringLiteral("/stop/s15.ts"), held);
  const QByteArray waited = "/stop/s15.ts";
  std::thread stopper([&, waited] {
    const auto asked = [&] {
      const QList<CLoopbackHttpServer::Request> requests = server.Requests();
      return std::count_if(requests.begin(), requests.end(),
                           [&](const CLoopbackHttpServer::Request& r) { return r.target == waited; }) >= 1;
    };
    for (int n = 0; n < 6000 && !asked(); ++n)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t pid = ReadBytes(pidFile).trimmed().toInt();
    if (asked() && pid > 0)
      ::kill(pid, SIGSTOP);
  });
  CConvertTask stopped;
  EXPECT_EQ(RunPath(QStringLiteral("/stop/"), kPaths[4], stopped), RunOutcome::Failed);
  stopper.join();
  EXPECT_EQ(stopped.FailureDetail(), QStringLiteral("the built-in copy stopped answering"));

  CLoopbackHttpServer::Reply sound;
  sound.body = SegmentBytes(3);
  Serve(QStringLiteral("/next/"), false, sound);
  CConvertTask next;
  EXPECT_EQ(RunPath(QStringLiteral("/next/"), kPaths[4], next), RunOutcome::Completed)
      << next.FailureDetail().toStdString();
  CBuiltInCopy::SetDefaultSilenceLimitMs(60000);
  CopyHelperPool::Clear();
}

}  // namespace
}  // namespace tessaly::test
