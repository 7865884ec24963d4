// The run's own fetch of a finished stream while its batch is paused: it
// fetches nothing, abandons the segment it was fetching, and once resumed
// fetches that segment again and feeds the stream whole.
#include "engine/web/LiveSegmentFeed.h"
#include "engine/web/WebFetch.h"
#include "engine/web/WebPlaylist.h"
#include "support/FileBytes.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QDir>

#include <chrono>
#include <thread>

namespace tessaly::test {
namespace {

// Limits so long that a fetch left waiting on a quiet server never ends within the test.
class NoStallLimits final {
 public:
  NoStallLimits() { CWebFetch::SetDefaultStallLimits(3600, 0, 3600); }
  ~NoStallLimits()
  {
    CWebFetch::SetDefaultStallLimits(CWebFetch::kStallSeconds, CWebFetch::kSlowBytesPerSecond,
                                     CWebFetch::kSlowWindowSeconds);
  }
  NoStallLimits(const NoStallLimits&) = delete;
  NoStallLimits& operator=(const NoStallLimits&) = delete;
};

int RequestsFor(const CLoopbackHttpServer& server, const QByteArray& target)
{
  int count = 0;
  for (const CLoopbackHttpServer::Request& request : server.Requests())
    count += request.target == target ? 1 : 0;
  return count;
}

}  // namespace

TEST(SegmentFeedPause, APausedFeedFetchesNothingAndResumesWhereItStopped)
{
  const QString folder = WebSegmentFolder(120);
  ASSERT_FALSE(folder.isEmpty());
  NoStallLimits limits;
  CLoopbackHttpServer server;
  ServeSegments(server, QStringLiteral("/f/"), 120);
  server.SetReply(QStringLiteral("/f/list.m3u8"), 200, MediaPlaylist(0, kWebSegmentCount, true));
  // The server of the sixth segment goes quiet part way through it.
  CLoopbackHttpServer::Reply whole;
  whole.body = ReadBytes(QDir(folder).filePath(QStringLiteral("s5.ts")));
  CLoopbackHttpServer::Reply quiet = whole;
  quiet.stall = true;
  server.SetReply(QStringLiteral("/f/s5.ts"), quiet);
  CWebPlaylist playlist;
  ASSERT_EQ(playlist.Load(server.Url(QStringLiteral("/f/list.m3u8")), {}, -1, -1, nullptr), 0);
  QByteArray expected;
  for (int i = 0; i < kWebSegmentCount; ++i)
    expected += ReadBytes(QDir(folder).filePath(QStringLiteral("s%1.ts").arg(i)));

  CLiveSegmentFeed feed(playlist, {}, 0);
  feed.SetPaused(true);
  feed.Start();
  const qsizetype before = server.Requests().size();
  // Not a bound: a paused feed would never ask, however long this waited.
  EXPECT_FALSE(server.WaitForRequests(int(before) + 1, 300)) << "paused before it began, it fetches nothing";
  feed.SetPaused(false);
  ASSERT_TRUE(WaitFor([&] { return RequestsFor(server, "/f/s5.ts") == 1; }));

  // Paused in the middle of the quiet segment: that fetch is given up, and
  // the segment is fetched again once resumed, now from a server that answers.
  feed.SetPaused(true);
  server.SetReply(QStringLiteral("/f/s5.ts"), whole);
  feed.SetPaused(false);
  QByteArray fed;
  ASSERT_TRUE(WaitFor(
      [&] {
        fed += feed.Take(1024 * 1024);
        return feed.Finished();
      },
      120000))
      << fed.size();
  EXPECT_FALSE(feed.Failed()) << feed.Failure().toStdString() << feed.FailedStatus().toStdString();
  EXPECT_EQ(RequestsFor(server, "/f/s5.ts"), 2);
  EXPECT_EQ(RequestsFor(server, "/f/s6.ts"), 1);
  EXPECT_EQ(fed.size(), expected.size());
  EXPECT_TRUE(fed == expected) << "the stream is fed whole, each segment once";
}

}  // namespace tessaly::test
