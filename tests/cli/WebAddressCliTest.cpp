// tessaly-cli with web addresses, against a server on 127.0.0.1 only: what
// is refused, what the shown command lines hide, secrets given outside the
// command line, cookies sent only where they match, and live recordings that
// end by their limit or by Ctrl+C with the file kept.
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/CliRun.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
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

// Puts the subcommand in front, so the tests list just options and inputs. It runs with the
// default run options; a test that needs its own environment calls RunCli directly, and one that
// must watch the processes goes through RunWatched.
CliRun Convert(const QStringList& args)
{
  return tessaly::test::RunCli(QStringList{QStringLiteral("convert")} + args);
}

// The division by 1000 turns the probe's microseconds into milliseconds. A file that is missing or
// can't be probed gives -1, which falls outside every range the tests check, so an unreadable
// output fails the same check as one of the wrong length.
int64_t DurationMs(const QString& path)
{
  CMediaInfo info;
  return ProbeMedia(info, path, nullptr) == 0 ? info.duration / 1000 : -1;
}

// Returns the path it was given, so a call can stand where the path is needed, or an empty string
// when the file can't be opened or is written short. Tests that need the file for a successful run
// check for the empty string first.
QString WriteFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    return {};
  file.close();
  file.setPermissions(permissions);
  return path;
}

// Mode 0600. A header file that others can read makes the program print a notice, so files that
// should pass without one are written with this.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The arguments, space-separated, of the process and of every process below it as they are now.
QStringList CommandLinesBelow(qint64 root)
{
  // Maps each process id to its parent's id. It is a snapshot: a process that ends between the
  // listing and the opening of its stat file is just left out.
  QMap<qint64, qint64> parents;
  // /proc also holds folders that are no processes, such as "sys"; their names don't parse as a
  // number and are skipped below.
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!number || !stat.open(QIODevice::ReadOnly))
      continue;
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const QByteArray line = stat.readAll();
    // Skipping the parenthesis and the space after it leaves the state as field 0 and the parent
    // as field 1. For "42 (a) b) S 7 1" the rest is "S 7 1", so the parent is 7. A stat file that
    // reads as empty splits into a single field and is dropped by the size check.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1)
      parents.insert(pid, fields[1].toLongLong());
  }
  // The root comes first and stays first, so its command line leads the result whenever it can be
  // read.
  QList<qint64> below{root};
  // The list grows while it is walked, which is why it goes by index and asks for the size on each
  // turn: appending could invalidate an iterator. With root 10 and the parents 11 to 10 and 12 to
  // 11, it becomes 10, then 10 11, then 10 11 12, so tools started by tools are found too.
  for (qsizetype i = 0; i < below.size(); ++i) {
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
      if (it.value() == below[i])
        below << it.key();
    }
  }
  QStringList lines;
  for (const qint64 pid : below) {
    // The kernel separates the arguments with NUL bytes. Turning them into spaces lets a test
    // search for text that spans two arguments, such as "convert --output". A process that has
    // gone by now can't be opened and adds nothing.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly))
      lines << QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' '));
  }
  return lines;
}

// A conversion run to its end, with the command lines of the program and of
// the tools it started looked at each time it prints or every 50 ms.
struct WatchedRun {
  tessaly::test::CliResult result;
  // One snapshot is appended per look, so the same process shows up many times. The lines are
  // never merged or cleared, since an argument visible for just one look still counts.
  QStringList commandLines;
};

// Starts the session, collects command lines while it runs, then takes its result. If the program
// could not be started or had already ended, both fields stay empty, so callers assert that
// commandLines is not empty before they rely on it.
WatchedRun RunWatched(const QStringList& args, const tessaly::test::CliRunOptions& options)
{
  WatchedRun watched;
  tessaly::test::CCliSession run(QStringList{QStringLiteral("convert")} + args, options);
  // Taken while it runs: the session says 0 once it has ended.
  const qint64 pid = run.Pid();
  // Pid 0 must not reach CommandLinesBelow: it is recorded as the parent of the system's first
  // process, so the walk from there would gather unrelated processes.
  if (!run.Started() || pid <= 0)
    return watched;
  // The condition is used for its side effect. It answers false each time so that the wait is not
  // cut short by a look that went well, and looking goes on until the program ends or the time is
  // up.
  run.WaitFor(
      [&] {
        watched.commandLines += CommandLinesBelow(pid);
        return false;
      },
      options.timeoutMs);
  watched.result = run.Finish();
  return watched;
}

// All cases share one output folder that nobody creates, and no server is started: each address
// has to be turned down from the arguments alone, with exit code 2. The last check shows that no
// refusal came after the folder had been made.
TEST(WebAddressCli, AddressesThatAreNotTakenAreRefusedWithTheReason)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  // Fields in a cookies.txt are separated by tabs, and this line has spaces. It carries a secret
  // value, so the message may give the line's number but not its text.
  const QString badCookies =
      WriteFile(dir.filePath(QStringLiteral("cookies.txt")), "example.com TRUE / FALSE 0 id s3cr3t\n", kOwnerOnly);
  const QString badHeaders =
      WriteFile(dir.filePath(QStringLiteral("headers.txt")), "Cookie: a=1\nsecret s3cr3t\n", kOwnerOnly);
  struct Case {
    QStringList args;
    // A part of the expected error text, searched for in standard error; it also labels the case
    // in a failure.
    const char* reason;
  } cases[] = {
      {{QStringLiteral("--header"), QLatin1Char('@') + dir.filePath(QStringLiteral("none.txt")),
        QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "none.txt: No such file or directory"},
      {{QStringLiteral("--header"), QLatin1Char('@') + badHeaders, QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "headers.txt line 2: a header is written \"Name: value\""},
      {{QStringLiteral("--header"), QStringLiteral("@-"), QStringLiteral("--header"), QStringLiteral("@-"),
        QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "--header @- reads standard input once"},
      {{QStringLiteral("--cookies"), badCookies, QStringLiteral("http://127.0.0.1:9/a.m3u8")},
       "cookies.txt: line 1 is not a cookie"},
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
    // Code 2 stands for arguments that are not accepted. An address that is fine but can't be read
    // gives 1, as the test for the missing network module expects.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("s3cr3t")));
  }
  // Kept out of the table because the loop gives --output to each case, and this refusal is about
  // having no output folder to fall back on.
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
  // A path in a fresh temporary folder where nothing is ever put, so loading the module from it
  // has to fail. The message must repeat this very path.
  const QString missing = dir.filePath(QStringLiteral("libtessaly-net.so"));
  options.environment.insert(QStringLiteral("TESSALY_NETWORK_MODULE"), missing);
  // Even a dry run has to read the address, so it already needs the module. The arguments are
  // valid, hence 1 and not 2.
  const CliRun address =
      tessaly::test::RunCli({QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                             dir.path(), QStringLiteral("http://127.0.0.1:9/a.m3u8")},
                            options);
  EXPECT_EQ(address.exitCode, 1);
  EXPECT_TRUE(address.err.contains(QStringLiteral("the network module is missing (looked for %1)").arg(missing)))
      << address.err.toStdString();
  // The same options, with the module still missing: a local playlist must get through without the
  // module being looked for.
  const CliRun file =
      tessaly::test::RunCli({QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--output"),
                             dir.path(), tessaly::test::FixturePath(QStringLiteral("hls/playlist.m3u8"))},
                            options);
  EXPECT_EQ(file.exitCode, 0) << file.err.toStdString();
}

// The address is read for real even in a dry run, so the server must be up and the cookie must be
// sent; just the conversion is left out. The command line shown afterwards has to keep the
// header's name and hide its value.
TEST(WebAddressCli, DryRunShowsTheNetworkOnlyReaderAndMasksHeaderValues)
{
  // Without the segments nothing below could be served, so the test stops here rather than fail
  // later for a reason that is harder to read.
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("token=s3cr3t");
  ServeSegments(server, QStringLiteral("/v/"), 120, model);
  // The reply that carried the cookie rule for the segments now carries the playlist too, so both
  // ask for the same cookie. The last argument makes it a finished stream; a live one is built
  // with false.
  model.body = MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  QTemporaryDir dir;
  const CliRun run =
      Convert({QStringLiteral("--dry-run"), QStringLiteral("--output"), dir.path(), QStringLiteral("--header"),
               QStringLiteral("Cookie: token=s3cr3t"), server.Url(QStringLiteral("/v/clip.m3u8"))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The space at the end is part of the check: it pins the end of the list, so one that went on
  // with ",file" would not match.
  EXPECT_TRUE(run.out.contains(QStringLiteral("-protocol_whitelist http,https,tls,tcp,crypto ")))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("-reconnect 1 -reconnect_streamed 1 -reconnect_delay_max ")));
  // The name stays readable so that a user can tell which header is meant.
  EXPECT_TRUE(run.out.contains(QStringLiteral("-headers \"Cookie: ***\"")));
  // Both channels are joined, because the value could slip out in a message as easily as in the
  // command line.
  EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("clip.mp4\"")));
}

// In both cases the encoder gets its data from Tessaly and not from the address. Its command line
// therefore names a pipe or a local port, and no header option may appear in it, masked or not.
TEST(WebAddressCli, DryRunShowsTheInputsTessalyFeedsTheEncoder)
{
  using tessaly::test::SegmentKind;
  // Picture and sound come from separate segment sets here, so both have to be there.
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
  // The two playlists are given false for their end, which makes the streams live, and the segment
  // kind must match the folder each one sits in.
  server.SetReply(QStringLiteral("/two/video/stream.m3u8"), 200,
                  MediaPlaylist(0, 3, false, {}, SegmentKind::VideoOnly));
  server.SetReply(QStringLiteral("/two/audio/stream.m3u8"), 200,
                  MediaPlaylist(0, 3, false, {}, SegmentKind::AudioOnly));
  // The two addresses are relative to the master playlist and lead to /two/audio/stream.m3u8 and
  // /two/video/stream.m3u8. The group "aud" ties the sound to the single variant.
  server.SetReply(QStringLiteral("/two/master.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/stream.m3u8\"\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
                  "video/stream.m3u8\n");
  QTemporaryDir dir;
  struct Case {
    QStringList args;
    // The part of the shown command line that tells how the input reaches the encoder.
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
    // No port is known in a dry run. A 0 printed in its place would look like a real address, so
    // the placeholder "<port>" is wanted instead.
    EXPECT_FALSE(run.out.contains(QStringLiteral("127.0.0.1:0"))) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr3t")));
  }
}

// A secret from a file, standard input, the environment or a cookies.txt
// reaches every request the site wants it on, and shows nowhere: not in the
// process list of the program or of a tool it starts, not in what it prints.
TEST(WebAddressCli, SecretsGivenOffTheCommandLineReachTheSiteUnseen)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("token=s3cr3t");
  ServeSegments(server, QStringLiteral("/v/"), 120, model);
  model.body = MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  QTemporaryDir dir;
  // Readable by others: said, and still used.
  const QString headerFile =
      WriteFile(dir.filePath(QStringLiteral("headers.txt")), "# the site's login\n\n  Cookie: token=s3cr3t  \n",
                kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // The seven fields are domain, subdomain flag, path, secure flag, expiry, name and value. An
  // expiry of 0 marks a session cookie, which has no end date, and the path /v covers the playlist
  // as well as the segments beside it.
  const QString cookieFile =
      WriteFile(dir.filePath(QStringLiteral("cookies.txt")),
                "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/v\tFALSE\t0\ttoken\ts3cr3t\n", kOwnerOnly);
  // WriteFile gives an empty path on failure, and the cases below would then test something else,
  // such as a bare "@".
  ASSERT_FALSE(headerFile.isEmpty() || cookieFile.isEmpty());
  // Each case hands over the same cookie by one way only; the ways it does not use stay empty.
  struct Case {
    const char* name;
    QStringList args;
    QByteArray input;
    QString variable;
    // True just for the header file that the group and others can read.
    bool warned;
  } cases[] = {
      {"--header @FILE", {QStringLiteral("--header"), QLatin1Char('@') + headerFile}, {}, {}, true},
      {"--header @-", {QStringLiteral("--header"), QStringLiteral("@-")}, "Cookie: token=s3cr3t\n", {}, false},
      {"TESSALY_HEADERS", {}, {}, QStringLiteral("Referer: http://127.0.0.1/\nCookie: token=s3cr3t\n"), false},
      {"--cookies", {QStringLiteral("--cookies"), cookieFile}, {}, {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tessaly::test::CliRunOptions options;
    // Removed first, so that a value already set where the tests run can't supply the cookie in
    // the cases that are about another way.
    options.environment.remove(QStringLiteral("TESSALY_HEADERS"));
    if (!c.variable.isEmpty())
      options.environment.insert(QStringLiteral("TESSALY_HEADERS"), c.variable);
    options.standardInput = c.input;
    // A folder for each case, out1 to out4: a clip.mp4 left by an earlier case can't make a later
    // one look successful.
    const QString out = dir.filePath(QStringLiteral("out%1").arg(++n));
    const WatchedRun run = RunWatched(
        QStringList{QStringLiteral("--output"), out} + c.args + QStringList{server.Url(QStringLiteral("/v/clip.m3u8"))},
        options);
    const QString printed = run.result.out + run.result.err;
    EXPECT_EQ(run.result.exitCode, 0) << printed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("clip.mp4")))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("s3cr3t")));
    // With no lines collected, the loop below would pass without having looked at anything.
    ASSERT_FALSE(run.commandLines.isEmpty());
    // Shows that the snapshots really caught the program's own arguments, which gives the absence
    // of the secret its meaning.
    EXPECT_TRUE(run.commandLines.front().contains(QStringLiteral("convert --output")));
    for (const QString& line : run.commandLines)
      EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
    // Compared with the flag in both directions: the notice has to appear for the readable file
    // and must stay away for the other three.
    EXPECT_EQ(run.result.err.contains(QStringLiteral("headers.txt can be read by other users")), c.warned)
        << run.result.err.toStdString();
  }
  // The server keeps the requests of all four cases, so one look at the end covers them all,
  // playlist and segments alike.
  const QList<CLoopbackHttpServer::Request> requests = server.Requests();
  ASSERT_FALSE(requests.isEmpty());
  // Equality also catches a cookie that is sent twice or joined with another one.
  for (const CLoopbackHttpServer::Request& request : requests)
    EXPECT_EQ(request.headers.value("cookie"), "token=s3cr3t") << request.target.toStdString();
}

// A single media file at an address, encoded: the encoder reads it through
// the run's relay, which sends the cookie, and seeks in it there.
TEST(WebAddressCli, AFileAtAnAddressIsEncodedWithItsCookieOffEveryCommandLine)
{
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("token=s3cr3t");
  // Lets the server answer requests for a part of the file, which seeking in it over HTTP depends
  // on.
  model.ranges = true;
  QFile clip(tessaly::test::FixturePath(QStringLiteral("clip.mp4")));
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  model.body = clip.readAll();
  server.SetReply(QStringLiteral("/f/clip.mp4"), model);
  QTemporaryDir dir;
  const QString headerFile =
      WriteFile(dir.filePath(QStringLiteral("headers.txt")), "Cookie: token=s3cr3t\n", kOwnerOnly);
  ASSERT_FALSE(headerFile.isEmpty());
  const QString out = dir.filePath(QStringLiteral("out"));
  // --no-copy asks for an encode, so that the encoder itself has to read the input. The header
  // comes from a file, so the secret is not on the command line the test itself builds.
  const WatchedRun run =
      RunWatched({QStringLiteral("--output"), out, QStringLiteral("--no-copy"), QStringLiteral("--header"),
                  QLatin1Char('@') + headerFile, server.Url(QStringLiteral("/f/clip.mp4"))},
                 tessaly::test::CliRunOptions());
  const QString printed = run.result.out + run.result.err;
  EXPECT_EQ(run.result.exitCode, 0) << printed.toStdString();
  CMediaInfo info;
  // Probing shows more than that the file exists: it has to open as media. The test stops if it
  // doesn't, as the duration would then mean nothing.
  ASSERT_EQ(ProbeMedia(info, QDir(out).filePath(QStringLiteral("clip.mp4")), nullptr), 0) << printed.toStdString();
  EXPECT_GT(info.duration, 0);
  EXPECT_FALSE(printed.contains(QStringLiteral("s3cr3t")));
  ASSERT_FALSE(run.commandLines.isEmpty());
  for (const QString& line : run.commandLines)
    EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
  for (const CLoopbackHttpServer::Request& request : server.Requests())
    EXPECT_EQ(request.headers.value("cookie"), "token=s3cr3t") << request.target.toStdString();
}

// The playlist and its segments live under paths that want cookies of their
// own: each request gets only its own, never one of another site, a secure
// one over http, or an expired one. The run reads such a stream itself.
TEST(WebAddressCli, CookiesGoOnlyWhereTheirDomainPathSecureFlagAndExpiryMatch)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  // The segments want one cookie and the playlist two others, so a single fixed Cookie header for
  // the whole run could not satisfy both exactly.
  ServeSegments(server, QStringLiteral("/seg/"), 120, tessaly::test::CookieRequired("seg=s3g"));
  CLoopbackHttpServer::Reply list = tessaly::test::CookieRequired("token=s3cr3t; ho=h77");
  // The prefix is resolved against /v/clip.m3u8, so the segments are fetched from /seg/, outside
  // the playlist's own path.
  list.body = MediaPlaylist(0, 3, true, QStringLiteral("../seg/"));
  server.SetReply(QStringLiteral("/v/clip.m3u8"), list);
  QTemporaryDir dir;
  // One day, 86400 seconds, from now: a cookie with an end date that has not passed.
  const QByteArray later = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 86400);
  // The first two cookies match the playlist; the one with the longer path, /v/, goes first, which
  // fixes the order "token" then "ho". The prefix #HttpOnly_ marks a cookie and not a comment. The
  // third matches the segments. The others each miss for a single reason: another path, another
  // domain, the secure flag over plain http, and an expiry of 1000000000, which lies in 2001.
  const QString cookieFile = WriteFile(dir.filePath(QStringLiteral("cookies.txt")),
                                       "# Netscape HTTP Cookie File\n"
                                       "127.0.0.1\tFALSE\t/v/\tFALSE\t0\ttoken\ts3cr3t\n"
                                       "#HttpOnly_127.0.0.1\tFALSE\t/v\tFALSE\t" +
                                           later +
                                           "\tho\th77\n"
                                           "127.0.0.1\tFALSE\t/seg\tFALSE\t0\tseg\ts3g\n"
                                           "127.0.0.1\tFALSE\t/other\tFALSE\t0\tother\t0th3r\n"
                                           ".example.com\tTRUE\t/\tFALSE\t0\tfar\tf4r\n"
                                           "127.0.0.1\tFALSE\t/\tTRUE\t0\ttls\tt1s\n"
                                           "127.0.0.1\tFALSE\t/\tFALSE\t1000000000\told\t0ld\n",
                                       kOwnerOnly);
  ASSERT_FALSE(cookieFile.isEmpty());
  // All seven values, the ones that are sent and the ones that are not: none of them may be
  // printed.
  const QStringList values{QStringLiteral("s3cr3t"), QStringLiteral("h77"), QStringLiteral("s3g"),
                           QStringLiteral("0th3r"),  QStringLiteral("f4r"), QStringLiteral("t1s"),
                           QStringLiteral("0ld")};
  const QString out = dir.filePath(QStringLiteral("out"));
  const QStringList args{QStringLiteral("--output"), out, QStringLiteral("--cookies"), cookieFile,
                         server.Url(QStringLiteral("/v/clip.m3u8"))};

  // The dry run and the real one share their arguments, so the command line that is checked is the
  // one for the conversion that follows.
  const CliRun dry = Convert(QStringList{QStringLiteral("--dry-run")} + args);
  ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  // No tool could send each request its own cookies: the run feeds ffmpeg.
  EXPECT_TRUE(dry.out.contains(QStringLiteral("-protocol_whitelist pipe -i \"pipe:0\""))) << dry.out.toStdString();
  EXPECT_FALSE(dry.out.contains(QStringLiteral("# runs built in")));
  const CliRun run = Convert(args);
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  // Three segments of about a second each; 2500 to 3500 ms is accepted.
  EXPECT_NEAR(DurationMs(QDir(out).filePath(QStringLiteral("clip.mp4"))), 3000, 500);
  for (const QString& value : values)
    EXPECT_FALSE((dry.out + dry.err + run.out + run.err).contains(value)) << value.toStdString();

  const QList<CLoopbackHttpServer::Request> requests = server.Requests();
  int segments = 0;
  for (const CLoopbackHttpServer::Request& request : requests) {
    // The path decides which cookies are due. The comparison is exact, so a cookie that doesn't
    // belong there fails it just as a missing one does.
    const bool segment = request.target.startsWith("/seg/");
    segments += segment ? 1 : 0;
    EXPECT_EQ(request.headers.value("cookie"), segment ? "seg=s3g" : "token=s3cr3t; ho=h77")
        << request.target.toStdString();
  }
  // A lower bound, because the dry run's requests are in the list as well. It also makes sure that
  // the segment branch above was reached.
  EXPECT_GE(segments, 3);
}

// Both recordings go into one folder, each from a playlist that grows only within its own block.
// The first has a limit of 3 seconds and the second has none, so just the signal can end it.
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
    // The text stops before the last digit, as the recorded time may be a second more or less than
    // the limit.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Completed (recorded 0:0"))) << run.out.toStdString();
    const int64_t ms = DurationMs(QDir(out).filePath(QStringLiteral("limited.mp4")));
    // The length may miss the 3 seconds somewhat, from just over 2000 up to 3600 ms.
    EXPECT_GT(ms, 2000);
    EXPECT_LE(ms, 3600);
  }
  {
    CGrowingPlaylist live(server, QStringLiteral("/live/open.m3u8"));
    tessaly::test::CCliSession run(
        {QStringLiteral("convert"), QStringLiteral("--output"), out, server.Url(QStringLiteral("/live/open.m3u8"))});
    // The signal must not come before recording has begun, when there would be nothing to keep.
    ASSERT_TRUE(run.WaitForOutput(QStringLiteral("Recording"), 120000)) << run.Out().toStdString();
    QElapsedTimer recording;
    recording.start();
    // A few segments in, as a user stopping a recording would.
    const qsizetype asked = server.Requests().size();
    // Counts from the requests already made, so these are three new ones; reloads of the playlist
    // count as well as segments.
    ASSERT_TRUE(server.WaitForRequests(int(asked) + 3, 60000));
    run.Signal(SIGINT);
    const tessaly::test::CliResult result = run.Finish(60000);
    const QString& seen = result.out;
    // Ending an open recording by Ctrl+C is its normal end, so the code is 0 and not that of a
    // canceled run.
    EXPECT_EQ(result.exitCode, 0) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Completed (recorded 0:"))) << seen.toStdString();
    const int64_t ms = DurationMs(QDir(out).filePath(QStringLiteral("open.mp4")));
    EXPECT_GT(ms, 0);
    // The tool starts three segments back from the live edge.
    EXPECT_LE(ms, recording.elapsed() + 5000);
  }
  // The exact list also shows that no file under a temporary name was left beside the two.
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{QStringLiteral("limited.mp4"), QStringLiteral("open.mp4")}));
}

// The program killed mid-recording (as a power cut would; its tools go with
// it): what was recorded into Matroska plays, and the next run in that folder
// keeps it as "<name> (partial).mkv" instead of clearing it away.
TEST(WebAddressCli, ARecordingKilledWithTheProgramIsKeptPlayableAsPartial)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
  CLoopbackHttpServer server;
  ServeSegments(server, QStringLiteral("/live/"), 120);
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  // The name a run writes under until it is done: the final name with "[converting] " in front.
  const QString temporary = QDir(out).filePath(QStringLiteral("[converting] crash.mkv"));
  {
    CGrowingPlaylist live(server, QStringLiteral("/live/crash.m3u8"));
    tessaly::test::CCliSession run({QStringLiteral("convert"), QStringLiteral("--format"), QStringLiteral("VF_mkv"),
                                    QStringLiteral("--output"), out, server.Url(QStringLiteral("/live/crash.m3u8"))});
    ASSERT_TRUE(run.WaitForOutput(QStringLiteral("Recording"), 120000)) << run.Out().toStdString();
    // Fragments on disk: the file has grown past its first boxes.
    QElapsedTimer hang;
    hang.start();
    // A new QFileInfo on each turn reads the size afresh, and a file that is not there yet counts
    // as 0 bytes. The clock ends the wait after two minutes if nothing is written.
    while (QFileInfo(temporary).size() < 4096 && hang.elapsed() < 120000)
      QThread::msleep(20);
    ASSERT_GE(QFileInfo(temporary).size(), 4096);
    // SIGKILL can't be caught, so the program gets no chance to finish or rename the file.
    run.Signal(SIGKILL);
    // Waits until the process is gone before the file is probed. The result is not looked at,
    // since being killed is the point here.
    run.Finish(60000);
  }
  // Cut short, Matroska lacks only its duration field: the pictures are there.
  CMediaInfo cut;
  ASSERT_EQ(ProbeMedia(cut, temporary, nullptr), 0);
  EXPECT_FALSE(cut.videoStreams.empty());

  // The next run writing there keeps it.
  const CliRun next =
      Convert({QStringLiteral("--output"), out, tessaly::test::FixturePath(QStringLiteral("clip.mp4"))});
  EXPECT_EQ(next.exitCode, 0) << next.out.toStdString() << next.err.toStdString();
  EXPECT_TRUE(next.out.contains(QStringLiteral("was kept as \"crash (partial).mkv\""))) << next.out.toStdString();
  // Both names and nothing else: the recording was renamed, not copied, and the new output stands
  // beside it.
  EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("crash (partial).mkv")}));
  // Probed again under its new name, to show that keeping the file did not harm it.
  CMediaInfo kept;
  ASSERT_EQ(ProbeMedia(kept, QDir(out).filePath(QStringLiteral("crash (partial).mkv")), nullptr), 0);
  EXPECT_FALSE(kept.videoStreams.empty());
}

}  // namespace
