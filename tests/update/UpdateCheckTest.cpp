/*
 * Covers the update check from its rules to its background run: when a check is due, how versions
 * are parsed and compared, what an update document must contain, and how a fetched document turns
 * into a result. The first four tests feed tables of plain values to free functions. The later
 * ones serve documents from a loopback server, first to RunUpdateCheck directly and then to
 * CUpdateWorker, whose signal reaches the test only while it processes Qt events. Those last tests
 * therefore need a QCoreApplication to exist.
 */
#include "support/LoopbackHttpServer.h"
#include "update/UpdateCheck.h"
#include "update/UpdateWorker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using tessaly::test::CLoopbackHttpServer;

namespace {

// Read in the machine's own time zone, because the one-day interval is judged by local calendar
// dates: the cases must fall on the intended side of local midnight wherever the tests run.
qint64 Local(int year, int month, int day, int hour, int minute)
{
  return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

// The smallest document that ReadUpdateDocument accepts. The quotes around the version are split
// between the two raw strings, and the version goes in unescaped, so it must not hold XML special
// characters.
QByteArray Document(const char* version)
{
  return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<Updates><Application Version=")") +
         version + R"("><DownloadURL>https://elsewhere.test/get</DownloadURL></Application></Updates>)";
}

}  // namespace

// An interval of 1 compares calendar dates: 23:59 to 00:01 is due after two minutes, 8:00 to 23:59
// is not, and a clock set back to another date is due too. Longer intervals compare elapsed
// seconds, so 2 days are due from 172800 s on, and a clock set back is not due. 0 is due at any
// time. A last check of 0 means never checked and is due, unless the interval is negative, which
// turns checking off.
TEST(UpdateCheck, IsUpdateCheckDue)
{
  const qint64 morning = Local(2026, 3, 10, 8, 0);
  const qint64 lateEvening = Local(2026, 3, 10, 23, 59);
  const qint64 afterMidnight = Local(2026, 3, 11, 0, 1);
  const struct {
    const char* label;
    qint64 now;
    qint64 last;
    int days;
    bool due;
  } cases[] = {
      {"1 day, earlier the same day", lateEvening, morning, 1, false},
      {"1 day, same moment", morning, morning, 1, false},
      {"1 day, a minute after midnight", afterMidnight, lateEvening, 1, true},
      {"1 day, clock set back a day", morning, afterMidnight, 1, true},
      {"7 days, 6 days 23 hours", morning + 6 * kDay + 23 * kHour, morning, 7, false},
      {"7 days, 7 days", morning + 7 * kDay, morning, 7, true},
      {"7 days, clock set back", morning - 8 * kDay, morning, 7, false},
      {"2 days, one second short", morning + 2 * kDay - 1, morning, 2, false},
      {"0 days, just checked", morning, morning, 0, true},
      {"0 days, last in the future", morning, morning + kDay, 0, true},
      {"never checked, 1 day", morning, 0, 1, true},
      {"never checked, 7 days", morning, 0, 7, true},
      {"negative, never checked", morning, 0, -1, false},
      {"negative, long ago", morning + 400 * kDay, morning, -3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUpdateCheckDue(c.now, c.last, c.days), c.due) << c.label;
}

// Text is split at the dots: missing or empty parts become 0, a fourth part is ignored, and blanks
// around a number do not matter. Digits count up to the first other character, so "7a" is 7 and
// "beta" is 0. A lower-case "x" gives -1, which sorts below 0; a capital "X" gives 0.
TEST(UpdateCheck, ParseVersion)
{
  const struct {
    const char* text;
    VersionParts parts;
  } cases[] = {
      {"7.1.0", {7, 1, 0}},    {" 7 . 1.1", {7, 1, 1}}, {"\t7.2 \n", {7, 2, 0}}, {"7", {7, 0, 0}},
      {"7.1.0.99", {7, 1, 0}}, {"x.1", {-1, 1, 0}},     {"7.x.3", {7, -1, 3}},   {"X.1", {0, 1, 0}},
      {"7a.1b.2c", {7, 1, 2}}, {"beta", {0, 0, 0}},     {"", {0, 0, 0}},         {"..5", {0, 0, 5}},
  };
  for (const auto& c : cases) {
    const VersionParts parts = ParseVersion(QString::fromLatin1(c.text));
    EXPECT_EQ(parts, c.parts) << c.text << " gave " << parts.major << "." << parts.minor << "." << parts.patch;
  }
}

TEST(UpdateCheck, CompareVersions)
{
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"7.10", "7.9", 1},
      {"7.1", "7.1.0", 0},
      {"8", "7.9.9", 1},
      {"7.2", "7.1.0", 1},
      {"7.1.0", "7.2", -1},
      {"x.9.9", "0", -1},
      {"not a version", "7.1.0", -1},
      {"7.1.1", "7.1.0", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(ParseVersion(QString::fromLatin1(c.a)), ParseVersion(QString::fromLatin1(c.b))), c.order)
        << c.a << " vs " << c.b;
  }
}

// A document needs Updates as its root, an Application directly in it with a non-empty Version,
// and a DownloadURL or URL element, which may be empty. The first Application wins, and a missing
// Level reads as 0. In these raw strings \n is a backslash and an n, as a server would send it;
// the description turns the pair into a carriage return and line feed, inside CDATA as well.
TEST(UpdateCheck, ReadUpdateDocument)
{
  const struct {
    const char* label;
    const char* xml;
    int result;
    const char* version;
    const char* url;
    const char* description;
    int level;
  } cases[] = {
      {"complete",
       R"(<Updates><Application Version="7.2" Level="3"><DownloadURL>https://a.test/dl</DownloadURL>)"
       R"(<Description>Faster.\nSmaller &amp; better.</Description></Application></Updates>)",
       0, "7.2", "https://a.test/dl", "Faster.\r\nSmaller & better.", 3},
      {"URL instead of DownloadURL",
       R"(<Updates><Application Version="7.2"><URL>https://a.test/url</URL></Application></Updates>)", 0, "7.2",
       "https://a.test/url", "", 0},
      {"CDATA, first Application, other items ignored",
       R"(<Updates><Other/><Application Version="7.3" Extra="1"><DownloadURL><![CDATA[https://a.test/?a=1&b=2]]>)"
       R"(</DownloadURL><Description><![CDATA[One\nTwo]]></Description></Application>)"
       R"(<Application Version="9.9"><URL>x</URL></Application></Updates>)",
       0, "7.3", "https://a.test/?a=1&b=2", "One\r\nTwo", 0},
      {"empty DownloadURL is still there",
       R"(<Updates><Application Version="7.2"><DownloadURL/></Application></Updates>)", 0, "7.2", "", "", 0},
      {"neither DownloadURL nor URL", R"(<Updates><Application Version="7.2"/></Updates>)", -1, "", "", "", 0},
      {"empty Version", R"(<Updates><Application Version=""><URL>x</URL></Application></Updates>)", -1, "", "", "", 0},
      {"no Version", R"(<Updates><Application><URL>x</URL></Application></Updates>)", -1, "", "", "", 0},
      {"no Application", R"(<Updates><Program Version="7.2"><URL>x</URL></Program></Updates>)", -1, "", "", "", 0},
      {"Application not under Updates", R"(<Application Version="7.2"><URL>x</URL></Application>)", -1, "", "", "", 0},
      {"Updates not at the top",
       R"(<Feed><Updates><Application Version="7.2"><URL>x</URL></Application></Updates>)"
       R"(</Feed>)",
       -1, "", "", "", 0},
      {"not XML", "<html><body>Not found", -1, "", "", "", 0},
      {"empty", "", -1, "", "", "", 0},
  };
  for (const auto& c : cases) {
    CUpdateInfo info;
    EXPECT_EQ(ReadUpdateDocument(QString::fromUtf8(c.xml), info), c.result) << c.label;
    // The out values of a refused document are left unchecked.
    if (c.result != 0)
      continue;
    EXPECT_EQ(info.latestVersion, QString::fromUtf8(c.version)) << c.label;
    EXPECT_EQ(info.downloadUrl, QString::fromUtf8(c.url)) << c.label;
    EXPECT_EQ(info.description, QString::fromUtf8(c.description)) << c.label;
    EXPECT_EQ(info.level, c.level) << c.label;
  }
}

TEST(UpdateCheck, RunUpdateCheckAgainstALocalServer)
{
  CLoopbackHttpServer server;
  server.SetReply(QStringLiteral("/same.xml"), 200, Document("7.1.0"));
  server.SetReply(QStringLiteral("/newer.xml"), 200, Document("7.2"));
  server.SetReply(QStringLiteral("/older.xml"), 200, Document("7.0.9"));
  // Parses as -1.9.0, below 7.1.0, so an odd version from the server is reported as older and
  // never offered as new.
  server.SetReply(QStringLiteral("/odd.xml"), 200, Document("x.9"));
  server.SetReply(QStringLiteral("/broken.xml"), 200, "<Updates><Application Version=");
  const struct {
    const char* path;
    int result;
    int error;
  } cases[] = {
      {"/same.xml", CUpdateInfo::kSameVersion, 0},  {"/newer.xml", CUpdateInfo::kNewerVersion, 0},
      {"/older.xml", CUpdateInfo::kServerOlder, 0}, {"/odd.xml", CUpdateInfo::kServerOlder, 0},
      {"/broken.xml", CUpdateInfo::kNone, -1},      {"/missing.xml", CUpdateInfo::kNone, -1},
  };
  // A broken document and a missing one end alike, with error -1 and kNone, so a caller cannot
  // tell them apart by these two fields. Each row starts from a new CUpdateInfo so that no result
  // carries over.
  for (const auto& c : cases) {
    CUpdateInfo info;
    info.url = server.Url(QString::fromLatin1(c.path));
    info.currentVersion = QStringLiteral("7.1.0");
    RunUpdateCheck(info, nullptr);
    EXPECT_EQ(info.result, c.result) << c.path;
    EXPECT_EQ(info.error, c.error) << c.path;
  }
  // The document is always asked for afresh.
  for (const CLoopbackHttpServer::Request& request : server.Requests()) {
    EXPECT_EQ(request.headers.value("pragma"), QByteArray("no-cache"));
    EXPECT_EQ(request.headers.value("cache-control"), QByteArray("no-cache"));
  }
}

TEST(UpdateCheck, WorkerReportsOnItsOwnersThread)
{
  CLoopbackHttpServer server;
  server.SetReply(QStringLiteral("/update.xml"), 200, Document("7.2"));
  CUpdateWorker worker;
  CUpdateInfo info;
  info.url = server.Url(QStringLiteral("/update.xml"));
  info.currentVersion = QStringLiteral("7.1.0");
  bool done = false;
  CUpdateInfo reported;
  // Passing the worker as context makes Qt run the lambda on the thread the worker object lives
  // on, wherever the signal is emitted. That is why done and reported need no lock.
  QObject::connect(&worker, &CUpdateWorker::finished, &worker, [&](const CUpdateInfo& checked) {
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    reported = checked;
    done = true;
  });
  worker.Start(info);
  // No events have been processed since Start, so finished cannot have been delivered through the
  // event loop yet.
  EXPECT_TRUE(worker.IsRunning());
  QElapsedTimer clock;
  clock.start();
  // A plain wait would never see the signal: it arrives as an event on this thread. The 20 s bound
  // turns a lost signal into a failure instead of a hang.
  while (!done && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Ends the test here if nothing came, since reported would still hold its default values.
  ASSERT_TRUE(done);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(reported.result, CUpdateInfo::kNewerVersion);
  EXPECT_EQ(reported.latestVersion, QStringLiteral("7.2"));
  EXPECT_EQ(reported.downloadUrl, QStringLiteral("https://elsewhere.test/get"));
}

TEST(UpdateCheck, DestroyingTheWorkerCancelsAStalledFetch)
{
  // Declared before the worker's scope, so the server is still there while the worker's destructor
  // cancels the fetch.
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply quiet;
  quiet.body = "<Updates>";
  // The reply never completes, so the destructor can return only if it cancels the fetch.
  quiet.stall = true;
  server.SetReply(QStringLiteral("/update.xml"), quiet);
  bool reported = false;
  {
    CUpdateWorker worker;
    // Without a context object the lambda runs directly on the emitting thread, so a signal sent
    // during destruction would be noticed too. The flag lives outside the scope because it is read
    // after the worker is gone.
    QObject::connect(&worker, &CUpdateWorker::finished, [&] { reported = true; });
    CUpdateInfo info;
    info.url = server.Url(QStringLiteral("/update.xml"));
    worker.Start(info);
    // Makes sure that the fetch is under way when the scope ends; otherwise the worker might be
    // destroyed before it had sent anything.
    ASSERT_TRUE(server.WaitForRequests(1));
  }
  // The worker returned (or the destructor would not have); nothing is
  // reported after its owner is gone.
  QCoreApplication::processEvents();
  EXPECT_FALSE(reported);
}
