// Inputs given by their web address, against a server on 127.0.0.1 only:
// playlists read and converted over the network, variants, failures that
// name their segment, a lost connection fetched again, required headers,
// live recordings stopped with the file kept, and playlists that try to
// reach a local file.
#include "RunnerFixture.h"
#include "engine/container/SegmentCipher.h"
#include "engine/process/MediaProbe.h"
#include "engine/web/WebPlaylist.h"
#include "media/MediaInfo.h"
#include "media/WebAddress.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"
#include "support/ToolArgumentLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tessaly::test {
namespace {

// Sorted by name, so that a test can compare the whole list at once. A folder that does not exist
// gives an empty list too, which the tests take as "no output kept".
QStringList Files(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The length of a file in milliseconds as the probe reports it, or -1 when it cannot be probed,
// which none of the ranges expected below accepts. On failure the caller's width and stream count
// keep their values.
int64_t ProbedDurationMs(const QString& path, int* width = nullptr, int* videoStreams = nullptr)
{
  CMediaInfo info;
  if (ProbeMedia(info, path, nullptr) != 0)
    return -1;
  // A file of sound alone has no first video stream, so its width is given as 0.
  if (width)
    *width = info.videoStreams.empty() ? 0 : info.videoStreams.front()->width;
  if (videoStreams)
    *videoStreams = static_cast<int>(info.videoStreams.size());
  // The probe counts in microseconds.
  return info.duration / 1000;
}

// Joins the runner of RunnerTest with a web server on this machine. A test puts playlists and
// segments on the server, makes a task for the address with WebTask, lets Run carry it out, and
// then looks at the outcome, the file in the output folder and the requests the server saw.
class WebInput : public RunnerTest {
 protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests use the plain
    // segments of height 120 without asking again. Other kinds of segments are checked by the
    // tests that need them.
    ASSERT_FALSE(WebSegmentFolder(120).isEmpty());
  }

  // A task for an address, probed on this thread as the front ends do off theirs.
  std::unique_ptr<CConvertTask> WebTask(const QString& address, const char* format, const RequestHeaders& headers = {},
                                        int variant = -1)
  {
    auto task = std::make_unique<CConvertTask>();
    task->inputPath = address;
    task->requestHeaders = headers;
    // -1 leaves the choice to the run; 0 and above is an index into the master playlist's variants
    // in the order listed.
    task->variantChoice = variant;
    task->options.outputFolder = out;
    task->options.formatKey = QString::fromLatin1(format);
    return task;
  }

  // A member of the fixture, so it outlives the tasks, growing playlists and recordings that the
  // tests hold as local variables.
  CLoopbackHttpServer server;
};

TEST_F(WebInput, FinishedPlaylistConvertsToVideoAndToSound)
{
  ServeSegments(server, QStringLiteral("/vod/"), 120);
  // Six segments of one second each, marked as finished, give the 6000 ms expected below.
  server.SetReply(QStringLiteral("/vod/show.m3u8"), 200, MediaPlaylist(0, 6, true));
  // The same address is run once for a video and once for sound alone; the stream count shows that
  // the picture was really left out of the second.
  struct Case {
    const char* format;
    const char* file;
    int videoStreams;
  } cases[] = {{"VF_mp4", "show.mp4", 1}, {"AF_mp3", "show.mp3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto task = WebTask(server.Url(QStringLiteral("/vod/show.m3u8")), c.format);
    // Reset for each format, or the progress of the first run would satisfy the check for the
    // second.
    observer.progress = 0;
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
    EXPECT_EQ(task->result.load(), kResultCompleted);
    EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QString::fromLatin1(c.file)));
    int videoStreams = -1;
    const int64_t ms = ProbedDurationMs(task->OutputPath(), nullptr, &videoStreams);
    EXPECT_NEAR(ms, 6000, 500);
    EXPECT_EQ(videoStreams, c.videoStreams);
    // Progress measures against the playlist's length.
    EXPECT_GT(observer.progress.load(), 0);
    // totalDuration is in microseconds, so dividing by 1000 gives milliseconds.
    EXPECT_NEAR(task->GetEncoderProgress().totalDuration / 1000, 6000, 500);
    EXPECT_TRUE(task->inputInfo.playlist.isWeb);
    EXPECT_FALSE(task->inputInfo.playlist.isLive);
  }
  // The whole list is compared, so a partial or temporary file left beside the two outputs would
  // be noticed.
  EXPECT_EQ(Files(out), (QStringList{QStringLiteral("show.mp3"), QStringLiteral("show.mp4")}));
}

TEST_F(WebInput, MasterPlaylistTakesTheHighestBandwidthOrTheChosenVariant)
{
  ASSERT_FALSE(WebSegmentFolder(240).isEmpty());
  // The two variants differ in height, so the width of the output tells which one was read: 160
  // for low and 320 for high.
  ServeSegments(server, QStringLiteral("/m/low/"), 120);
  ServeSegments(server, QStringLiteral("/m/high/"), 240);
  server.SetReply(QStringLiteral("/m/low/index.m3u8"), 200, MediaPlaylist(0, 4, true));
  server.SetReply(QStringLiteral("/m/high/index.m3u8"), 200, MediaPlaylist(0, 4, true));
  // The better variant is listed first and the larger one second: bandwidth decides.
  server.SetReply(QStringLiteral("/m/master.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "high/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "low/index.m3u8\n");
  // -1 and 0 both lead to the first entry, 1 to the second. Neighbouring rows expect different
  // widths, so a master.mp4 left over from the run before cannot pass for a new one.
  struct Case {
    int variant;
    int width;
  } cases[] = {{-1, 320}, {1, 160}, {0, 320}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    auto task = WebTask(server.Url(QStringLiteral("/m/master.m3u8")), "VF_mp4", {}, c.variant);
    // Each round writes master.mp4, so from the second on the run asks what to do with the
    // existing file. The answer is set again for every run.
    answers = {{OVERWRITE_REPLACE, {}}};
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
    int width = 0;
    EXPECT_NEAR(ProbedDurationMs(task->OutputPath(), &width), 4000, 500);
    EXPECT_EQ(width, c.width);
    ASSERT_EQ(task->inputInfo.playlist.variants.size(), 2u);
    EXPECT_EQ(task->inputInfo.playlist.variants[0].codecs, QStringLiteral("avc1.42c00d,mp4a.40.2"));
    // With -1 the run settles on index 0, the entry with 900000 against 300000, and has to mark it
    // as chosen just as if the user had picked it.
    EXPECT_EQ(task->inputInfo.playlist.variants[c.variant < 0 ? 0 : c.variant].chosen, true);
    EXPECT_EQ(QFileInfo(task->OutputPath()).fileName(), QStringLiteral("master.mp4"));
  }
  // Audio the playlist names beside the variant is read from there.
  server.SetReply(QStringLiteral("/m/split.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,"
                  "URI=\"low/index.m3u8\"\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240,AUDIO=\"aud\"\n"
                  "high/index.m3u8\n");
  auto split = WebTask(server.Url(QStringLiteral("/m/split.m3u8")), "VF_mp4");
  // The runs above have fetched segments from low/ already, so the count below starts from here.
  const int before = server.Requests().size();
  ASSERT_EQ(Run(*split), RunOutcome::Completed) << split->FailureDetail().toStdString();
  int width = 0;
  EXPECT_NEAR(ProbedDurationMs(split->OutputPath(), &width), 4000, 500);
  EXPECT_EQ(width, 320);
  ASSERT_EQ(split->inputInfo.playlist.audioRenditions.size(), 1u);
  EXPECT_EQ(split->inputInfo.playlist.audioRenditions[0].language, QStringLiteral("en"));
  int audioSegments = 0;
  for (const auto& request : server.Requests().mid(before))
    audioSegments += request.target.startsWith("/m/low/s");
  // The picture comes from high/, so requests for low/s... show that the sound was taken from the
  // rendition. There are four segments, and a segment may be asked for more than once, hence "at
  // least".
  EXPECT_GE(audioSegments, 4);
  // The rendition belongs to the playlist; it is not entered as a second input of the task.
  EXPECT_TRUE(split->secondInputPath.isEmpty());

  // The list has indexes 0 and 1, so 2 is one too many. The message counts from 1 and therefore
  // says 3.
  auto beyond = WebTask(server.Url(QStringLiteral("/m/master.m3u8")), "VF_mp4", {}, 2);
  EXPECT_EQ(Run(*beyond), RunOutcome::Failed);
  EXPECT_EQ(beyond->FailureDetail(), QStringLiteral("the playlist has 2 variants, not 3"));
}

TEST_F(WebInput, OutputIsNamedAfterThePlaylistsTitleMadeSafe)
{
  ServeSegments(server, QStringLiteral("/t/"), 120);
  server.SetReply(QStringLiteral("/t/index.m3u8"), 200, MediaPlaylist(0, 2, true));
  // The backslash row traced: "..\..\passwd" becomes ".._.._passwd" when the separators are
  // replaced, and "_.._passwd" once the leading dots are dropped. A title of dots alone leaves
  // nothing, and a DATA-ID that names no title is ignored; both fall back to the playlist's own
  // name, master.
  struct Case {
    const char* sessionData;
    const char* file;
  } cases[] = {
      {"DATA-ID=\"com.apple.hls.title\",VALUE=\"Evening News: 12/03\"", "Evening News_ 12_03.mp4"},
      {"DATA-ID=\"com.example.title\",VALUE=\"..\\..\\passwd\"", "_.._passwd.mp4"},
      {"DATA-ID=\"com.example.title\",VALUE=\"...\"", "master.mp4"},
      {"DATA-ID=\"com.example.rating\",VALUE=\"PG\"", "master.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sessionData);
    server.SetReply(QStringLiteral("/t/master.m3u8"), 200,
                    "#EXTM3U\n#EXT-X-SESSION-DATA:" + QByteArray(c.sessionData) +
                        "\n#EXT-X-STREAM-INF:BANDWIDTH=300000\nindex.m3u8\n");
    auto task = WebTask(server.Url(QStringLiteral("/t/master.m3u8")), "VF_mp4");
    // Three of the rows do not depend on the title for a unique name in the folder, or share
    // master.mp4, so an existing file is answered with "replace".
    answers = {{OVERWRITE_REPLACE, {}}};
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
    // The full path is compared, not just the name: the output has to lie directly in the chosen
    // folder whatever the title holds.
    EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QString::fromUtf8(c.file)));
  }
}

TEST(WebTitle, TitleIsMadeFitToNameAFile)
{
  // Nine characters that file systems reserve become "_". A line break or tab becomes a space,
  // while other control characters and the direction override U+202E vanish. Dots and spaces are
  // cut from both ends, so " . .name. " gives "name" and "..." gives nothing, which leaves the
  // caller to find another name. Long titles are cut to kMaxTitleLength.
  const struct {
    QString title;
    QString name;
  } cases[] = {
      {QStringLiteral("Evening News"), QStringLiteral("Evening News")},
      {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
      {QStringLiteral("..hidden"), QStringLiteral("hidden")},
      {QStringLiteral(" . .name. "), QStringLiteral("name")},
      {QStringLiteral("line\nbreak\tand\x01"
                      "control"),
       QStringLiteral("line break andcontrol")},
      {QStringLiteral("\u202Egnp.exe"), QStringLiteral("gnp.exe")},
      {QStringLiteral("..."), QString()},
      {QString(200, QLatin1Char('x')), QString(kMaxTitleLength, QLatin1Char('x'))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TitleAsFileName(c.title), c.name) << c.title.toStdString();
}

TEST_F(WebInput, SegmentThatCannotBeFetchedFailsNamingItAndItsStatus)
{
  ServeSegments(server, QStringLiteral("/vod/"), 120);
  // Set after ServeSegments, because a later reply for the same path replaces the earlier one.
  server.SetReply(QStringLiteral("/vod/s3.ts"), 404, "gone");
  server.SetReply(QStringLiteral("/vod/show.m3u8"), 200, MediaPlaylist(0, 6, true));
  auto task = WebTask(server.Url(QStringLiteral("/vod/show.m3u8")), "VF_mp4");
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  EXPECT_EQ(task->result.load(), kResultFailed);
  // Segment names count from 0 and the message from 1, so s3.ts is segment 4. The text has the
  // position and status first and the address last.
  EXPECT_TRUE(task->FailureDetail().startsWith(QStringLiteral("segment 4 of 6 failed: 404")))
      << task->FailureDetail().toStdString();
  EXPECT_TRUE(task->FailureDetail().endsWith(server.Url(QStringLiteral("/vod/s3.ts"))));
  // A finished stream with a hole in it leaves no output, not even the part before the missing
  // segment.
  EXPECT_TRUE(Files(out).isEmpty()) << Files(out).join(QLatin1Char(' ')).toStdString();
}

TEST_F(WebInput, ConnectionLostOnceIsFetchedAgainAndCompletes)
{
  ServeSegments(server, QStringLiteral("/vod/"), 120);
  // The last segment: the probe before the run reads only the first seconds.
  CLoopbackHttpServer::Reply model;
  // The first request for this segment is dropped without its answer; the ones after it get the
  // body.
  model.dropFirst = 1;
  QFile last(QDir(WebSegmentFolder(120)).filePath(QStringLiteral("s7.ts")));
  ASSERT_TRUE(last.open(QIODevice::ReadOnly));
  model.body = last.readAll();
  server.SetReply(QStringLiteral("/vod/s7.ts"), model);
  server.SetReply(QStringLiteral("/vod/show.m3u8"), 200, MediaPlaylist(0, 8, true));
  auto task = WebTask(server.Url(QStringLiteral("/vod/show.m3u8")), "VF_mp4");
  ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
  // The tolerance is half a segment, so a recording that skipped the lost second would be too
  // short to pass.
  EXPECT_NEAR(ProbedDurationMs(task->OutputPath()), 8000, 500);
  int asked = 0;
  for (const auto& request : server.Requests())
    asked += request.target == "/vod/s7.ts";
  // One request that was lost and at least one that was answered.
  EXPECT_GE(asked, 2);
}

TEST_F(WebInput, HeaderTheServerRequiresIsSentWithEveryRequest)
{
  // The model answers 403 unless the cookie is there. The segments and the playlist are all served
  // from it, so a single request without the cookie would show up as a failure.
  CLoopbackHttpServer::Reply model = CookieRequired("session=s3cr3t");
  ServeSegments(server, QStringLiteral("/p/"), 120, model);
  model.body = MediaPlaylist(0, 4, true);
  server.SetReply(QStringLiteral("/p/show.m3u8"), model);
  const QString address = server.Url(QStringLiteral("/p/show.m3u8"));

  auto without = WebTask(address, "VF_mp4");
  EXPECT_EQ(Run(*without), RunOutcome::Failed);
  // The playlist itself is refused, so the message gives its address and names no segment.
  EXPECT_EQ(without->FailureDetail(), QStringLiteral("403 Forbidden: %1").arg(address));

  const RequestHeaders headers{{QStringLiteral("Cookie"), QStringLiteral("session=s3cr3t")},
                               {QStringLiteral("User-Agent"), QStringLiteral("TestAgent/1")}};
  auto with = WebTask(address, "VF_mp4", headers);
  ASSERT_EQ(Run(*with), RunOutcome::Completed) << with->FailureDetail().toStdString();
  EXPECT_NEAR(ProbedDurationMs(with->OutputPath()), 4000, 500);
  int segments = 0;
  for (const auto& request : server.Requests()) {
    // The first task's requests carry no cookie and are passed over. Those that carry one must
    // have the user agent as well, so the headers travel together whichever part of the program
    // sends them.
    if (!request.headers.contains("cookie"))
      continue;
    EXPECT_EQ(request.headers.value("cookie"), "session=s3cr3t");
    EXPECT_EQ(request.headers.value("user-agent"), "TestAgent/1") << request.target.toStdString();
    segments += request.target.endsWith(".ts");
  }
  // Segments are counted among the requests with a cookie, which shows that the headers go beyond
  // the playlist.
  EXPECT_GE(segments, 4);
}

TEST_F(WebInput, PlaylistNamingALocalFileIsRefusedBeforeAnythingIsRead)
{
  ServeSegments(server, QStringLiteral("/x/"), 120);
  QByteArray playlist = MediaPlaylist(0, 4, true);
  // s2.ts is the third of the four entries, hence "segment 3 of 4" in the message.
  playlist.replace("s2.ts", "file:///etc/passwd");
  server.SetReply(QStringLiteral("/x/show.m3u8"), 200, playlist);
  auto task = WebTask(server.Url(QStringLiteral("/x/show.m3u8")), "VF_mp4");
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  EXPECT_EQ(task->FailureDetail(), QStringLiteral("segment 3 of 4 is not a web address: file:///etc/passwd"));
  EXPECT_TRUE(Files(out).isEmpty());
  // Only the playlist was asked for: no tool ran.
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(server.Requests().front().target, "/x/show.m3u8");

  // A master whose variant is a local file is refused the same way.
  server.SetReply(QStringLiteral("/x/master.m3u8"), 200,
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfile:///etc/passwd\n");
  auto master = WebTask(server.Url(QStringLiteral("/x/master.m3u8")), "VF_mp4");
  EXPECT_EQ(Run(*master), RunOutcome::Failed);
  EXPECT_EQ(master->FailureDetail(), QStringLiteral("the playlist names a playlist that is not a web address: "
                                                    "file:///etc/passwd"));
}

TEST_F(WebInput, PlaylistThatChangesAfterTheCheckStillReachesNoLocalFile)
{
  // The first read passes the check; what the tools read next names a local
  // segment, which they must not open.
  const QString local = QDir(WebSegmentFolder(120)).filePath(QStringLiteral("s0.ts"));
  ServeSegments(server, QStringLiteral("/x/"), 120);
  // body answers the first request for the playlist and laterBody the ones after it, so the check
  // and the tools see different contents.
  CLoopbackHttpServer::Reply reply;
  reply.body = MediaPlaylist(0, 2, true);
  reply.laterBody = MediaPlaylist(0, 2, true).replace("s0.ts", QUrl::fromLocalFile(local).toEncoded());
  // Both entries name a local file that exists and can be decoded. A tool that opened it would
  // succeed and leave an output, which the checks below would find.
  reply.laterBody.replace("s1.ts", QUrl::fromLocalFile(local).toEncoded());
  server.SetReply(QStringLiteral("/x/turning.m3u8"), reply);
  auto task = WebTask(server.Url(QStringLiteral("/x/turning.m3u8")), "VF_mp4");
  EXPECT_EQ(Run(*task), RunOutcome::Failed);
  EXPECT_EQ(task->result.load(), kResultFailed);
  EXPECT_TRUE(Files(out).isEmpty());
  // The tools read no segment; the run's own look at why the stream cannot be
  // read fetches the checked playlist's segments over the network only.
  for (const auto& request : server.Requests())
    EXPECT_FALSE(request.target.endsWith(".ts") && request.headers.value("user-agent").startsWith("Lavf"))
        << request.target.toStdString();
  // The tools are told so on every command line they get.
  const QStringList options = WebInputOptions({});
  // "file" is missing from the list, and that keeps the tool from opening a local path named by a
  // playlist it reads itself. "crypto" is needed for encrypted segments.
  ASSERT_EQ(options.mid(0, 2),
            (QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("http,https,tls,tcp,crypto")}));
}

TEST_F(WebInput, LiveStreamIsRecordedUntilStoppedAndTheFileKept)
{
  ServeSegments(server, QStringLiteral("/live/"), 120);
  // Keeps the playlist at this path growing while the recording runs. It is declared before the
  // worker starts and outlives it.
  CGrowingPlaylist live(server, QStringLiteral("/live/stream.m3u8"));
  auto task = WebTask(server.Url(QStringLiteral("/live/stream.m3u8")), "VF_mp4");
  std::atomic<int> stop{0};
  RunOutcome result = RunOutcome::Failed;
  // Taken before the thread starts, so that the measured time covers the whole recording.
  const auto start = std::chrono::steady_clock::now();
  // result is a plain variable written by the worker, so it is read only after the join.
  std::thread worker([&] { result = Run(*task, &stop); });
  // Stop once a few seconds are recorded (or after a long while on a slow machine).
  for (int waited = 0; waited < 600; ++waited) {
    // 600 rounds of 100 ms wait for a minute at most. currentTime is in microseconds, so 3'000'000
    // is three seconds.
    if (task->recording.load() && task->GetEncoderProgress().currentTime >= 3'000'000)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(task->recording.load());
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Recording"));
  // 2 is the same value the Stop button sets. For a live stream it asks for the file to be
  // finished, not thrown away.
  stop = 2;
  const auto stopped = std::chrono::steady_clock::now();
  worker.join();
  ASSERT_EQ(result, RunOutcome::Completed) << task->FailureDetail().toStdString();
  EXPECT_EQ(task->result.load(), kResultCompleted);
  EXPECT_TRUE(task->GetStatus().text.startsWith(QStringLiteral("Completed (recorded 0:")))
      << task->GetStatus().text.toStdString();
  ASSERT_EQ(Files(out), QStringList{QStringLiteral("stream.mp4")});
  const int64_t ms = ProbedDurationMs(task->OutputPath());
  EXPECT_GT(ms, 0);
  // The tool starts three segments back from the live edge: allow for them.
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(stopped - start).count();
  // A recording cannot hold more than the time it ran plus the part it began behind the live edge:
  // three segments of one second, and one second to spare, make 4000.
  EXPECT_LE(ms, wall + 4000);
  EXPECT_GT(task->recordedUs.load(), 0);
}

// A recording running on a worker thread, stopped by the test or ended by itself.
struct Recording {
  // Run gets a pointer to this flag and watches it, so it must live until the worker has ended.
  std::atomic<int> stop{0};
  // Atomic, because the test reads it while the worker may be setting it.
  std::atomic<bool> done{false};
  // Starts as Failed, so a run that never stored its outcome does not look completed. Read it
  // after joining the worker or after seeing done.
  RunOutcome result = RunOutcome::Failed;
  std::thread worker;

  // Runs the task on a thread of its own until it ends or is stopped.
  template <typename RunFn>
  void Start(RunFn run)
  {
    // The thread keeps a pointer to this object, so a Recording must stay in place until the
    // worker is joined. Start is meant to be called once for each object.
    worker = std::thread([this, run] {
      // result is stored before done is set, so whoever sees done as true also sees the final
      // result.
      result = run(&stop);
      done = true;
    });
  }
  // Stops the recording as the Stop button does and waits for its end.
  RunOutcome Stop()
  {
    stop = 2;
    // The worker may have been joined already; joining a second time would throw.
    if (worker.joinable())
      worker.join();
    return result;
  }

  // Waits until the condition holds or the run has ended; false after a long while.
  template <typename Condition>
  bool WaitUntil(Condition condition, int seconds = 120)
  {
    // Ten rounds of 100 ms make a second, so the default of 120 seconds is 1200 rounds.
    for (int waited = 0; waited < seconds * 10; ++waited) {
      // The end of the run cuts the wait short. The condition is then asked once more, so a run
      // that ended too early gives false and not a success.
      if (condition() || done.load())
        return condition();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // A failed ASSERT leaves the test early. Destroying a std::thread that is still joinable ends
  // the program, so the run is stopped and joined here. The tests declare the Recording after the
  // task and the playlists it uses, so it goes first and the worker never outlives them.
  ~Recording()
  {
    stop = 2;
    if (worker.joinable())
      worker.join();
  }
};

TEST_F(WebInput, StalledLiveStreamStoppedKeepsWhatWasRecorded)
{
  // Eight segments, then the stream stops growing: the encoder would wait for
  // more in the playlist's reload and not answer a stop.
  ServeSegments(server, QStringLiteral("/stall/"), 120);
  // The playlist stops growing at eight segments but is never marked as finished, so to a reader
  // it still looks live.
  CGrowingPlaylist live(server, QStringLiteral("/stall/stream.m3u8"), 8);
  auto task = WebTask(server.Url(QStringLiteral("/stall/stream.m3u8")), "VF_mp4");
  Recording recording;
  recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  // The stall alone is not enough: the encoder must also have got three seconds into the stream,
  // or there would be little to keep.
  ASSERT_TRUE(recording.WaitUntil([&] {
    return live.Stalled() && task->GetEncoderProgress().currentTime >= 3'000'000;
  })) << task->FailureDetail().toStdString();
  // Well into the stall, the row still says how much was recorded: the time stands, it does not fall back.
  int64_t shown = -1;
  // Repeats until the time is the same before and after three more playlist requests, which means
  // the encoder has worked through what it was fed. The start value of -1 makes sure of a first
  // round, and 30 rounds are the limit.
  for (int tries = 0; tries < 30 && shown != task->GetEncoderProgress().currentTime; ++tries) {
    shown = task->GetEncoderProgress().currentTime;
    // The feed asks for the standing playlist again meanwhile, a few times.
    const QByteArray playlist = "/stall/stream.m3u8";
    // Counts requests for this one path, so segment requests do not shorten the wait. 60000 is the
    // limit in milliseconds.
    ASSERT_TRUE(server.WaitForRequestsTo(playlist, server.RequestsTo(playlist) + 3, 60000));
  }
  EXPECT_FALSE(recording.done.load());
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Recording"));
  EXPECT_GE(shown, 3'000'000);
  ASSERT_EQ(recording.Stop(), RunOutcome::Completed) << task->FailureDetail().toStdString();
  // The last digit is left open: eight segments of one second stay below ten seconds, but how many
  // were recorded depends on when the run joined the stream.
  EXPECT_TRUE(task->GetStatus().text.startsWith(QStringLiteral("Completed (recorded 0:0")))
      << task->GetStatus().text.toStdString();
  ASSERT_EQ(Files(out), QStringList{QStringLiteral("stream.mp4")});
  int videoStreams = 0;
  // The file has to hold as much as the status last showed, so the stop neither loses the end nor
  // adds to it. shown is in microseconds.
  EXPECT_NEAR(ProbedDurationMs(task->OutputPath(), nullptr, &videoStreams), shown / 1000, 700);
  EXPECT_EQ(videoStreams, 1);
}

TEST_F(WebInput, StalledFragmentedOrEncryptedStreamStoppedKeepsWhatWasRecorded)
{
  // fMP4 fragments after their initialisation segment, and AES-128 segments
  // the run decrypts itself: both fed to the encoder, so a stop during the stall ends the file well.
  const struct Case {
    SegmentKind kind;
    const char* name;
  } cases[] = {{SegmentKind::Fragments, "fragments"}, {SegmentKind::Aes128, "aes"}};
  // Both rounds follow the same path: let the stream stall, check that the run is still recording,
  // stop it, and look at the file and the requests.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp vouches for the plain segments only, so this kind is checked here.
    ASSERT_FALSE(WebSegmentFolder(120, c.kind).isEmpty());
    const QString folder = QStringLiteral("/%1/").arg(QLatin1String(c.name));
    ServeSegments(server, folder, c.kind);
    CGrowingPlaylist live(server, folder + QStringLiteral("stream.m3u8"), 8, c.kind);
    auto task = WebTask(server.Url(folder + QStringLiteral("stream.m3u8")), "VF_mp4");
    // The server keeps the requests of both rounds, so the counts at the end start from this
    // point.
    const int before = server.Requests().size();
    Recording recording;
    recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
    ASSERT_TRUE(recording.WaitUntil([&] {
      return live.Stalled() && task->GetEncoderProgress().currentTime >= 3'000'000;
    })) << task->FailureDetail().toStdString();
    // Past every segment there is: nothing more comes, and the stop must still be answered.
    // The feed asks for the playlist a few more times in vain meanwhile.
    ASSERT_TRUE(server.WaitForRequests(int(server.Requests().size()) + 3, 60000));
    // A stall is no end: the run must still be waiting for segments when the stop comes.
    EXPECT_FALSE(recording.done.load());
    EXPECT_EQ(task->GetStatus().text, QStringLiteral("Recording"));
    ASSERT_EQ(recording.Stop(), RunOutcome::Completed) << task->FailureDetail().toStdString();
    EXPECT_TRUE(task->GetStatus().text.startsWith(QStringLiteral("Completed (recorded 0:0")))
        << task->GetStatus().text.toStdString();
    const QString output = task->OutputPath();
    ASSERT_TRUE(QFileInfo::exists(output));
    int videoStreams = 0;
    const int64_t ms = ProbedDurationMs(output, nullptr, &videoStreams);
    // At least three seconds had been encoded and the stream holds eight, with half a second
    // allowed either way.
    EXPECT_GE(ms, 2500);
    EXPECT_LE(ms, 8500);
    EXPECT_EQ(videoStreams, 1);
    // The initialisation segment and the key are read once by the probe and once by the run's
    // reader, however often the playlist is.
    const QList<CLoopbackHttpServer::Request> requests = server.Requests().mid(before);
    // Matched by the end of the path, since the folder differs between the rounds.
    const auto count = [&](const QByteArray& end) {
      return std::count_if(requests.begin(), requests.end(),
                           [&](const CLoopbackHttpServer::Request& r) { return r.target.endsWith(end); });
    };
    EXPECT_LE(count(c.kind == SegmentKind::Fragments ? "init.mp4" : "key.bin"), 2);
    EXPECT_GE(count("stream.m3u8"), 5);
    // Both rounds write stream.mp4. Without this the second would meet the existing file and ask
    // about it.
    QFile::remove(output);
  }
}

TEST_F(WebInput, StalledStreamWithSeparateAudioStoppedKeepsPictureAndSound)
{
  // The picture without sound, and the sound as a rendition of its own: both fed by the run.
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::VideoOnly).isEmpty());
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::AudioOnly).isEmpty());
  ServeSegments(server, QStringLiteral("/two/video/"), SegmentKind::VideoOnly);
  ServeSegments(server, QStringLiteral("/two/audio/"), SegmentKind::AudioOnly);
  // The addresses in the master are relative, so they lead to the two playlists below /two/. The
  // variant has no sound of its own and points to the group "aud".
  server.SetReply(QStringLiteral("/two/master.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/stream.m3u8\"\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
                  "video/stream.m3u8\n");
  // Picture and sound each have a playlist that stops at eight segments, so the run has to notice
  // the stop in two feeds.
  CGrowingPlaylist video(server, QStringLiteral("/two/video/stream.m3u8"), 8, SegmentKind::VideoOnly);
  CGrowingPlaylist audio(server, QStringLiteral("/two/audio/stream.m3u8"), 8, SegmentKind::AudioOnly);
  auto task = WebTask(server.Url(QStringLiteral("/two/master.m3u8")), "VF_mp4");
  Recording recording;
  recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  ASSERT_TRUE(recording.WaitUntil([&] {
    // Both have to stall first. While one still grew, the encoder could be woken by new input and
    // the stop would not be put to the test.
    return video.Stalled() && audio.Stalled() && task->GetEncoderProgress().currentTime >= 3'000'000;
  })) << task->FailureDetail().toStdString();
  // Both playlists are asked for again in vain a few times; the recording goes on.
  ASSERT_TRUE(server.WaitForRequests(int(server.Requests().size()) + 4, 60000));
  EXPECT_FALSE(recording.done.load());
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Recording"));
  ASSERT_EQ(recording.Stop(), RunOutcome::Completed) << task->FailureDetail().toStdString();
  EXPECT_TRUE(task->GetStatus().text.startsWith(QStringLiteral("Completed (recorded 0:0")))
      << task->GetStatus().text.toStdString();
  // One file with the master's name: the two feeds are joined and not saved apart.
  ASSERT_EQ(Files(out), QStringList{QStringLiteral("master.mp4")});
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, task->OutputPath(), nullptr), 0);
  EXPECT_EQ(info.videoStreams.size(), 1u);
  ASSERT_EQ(info.audioStreams.size(), 1u);
  EXPECT_GE(info.duration, 2'500'000);
  // The sound is measured by itself, because the picture alone could give the file its length even
  // if the sound broke off early.
  EXPECT_GE(info.audioStreams.front()->duration, 2'000'000);
}

TEST_F(WebInput, InitialisationSegmentThatChangesEndsTheRecordingWithTheFileKept)
{
  // Fragments after another initialisation segment would not fit the file:
  // the recording ends there, and says so beside "Completed".
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Fragments).isEmpty());
  ServeSegments(server, QStringLiteral("/remap/"), SegmentKind::Fragments);
  QFile init(QDir(WebSegmentFolder(120, SegmentKind::Fragments)).filePath(QStringLiteral("init.mp4")));
  ASSERT_TRUE(init.open(QIODevice::ReadOnly));
  // The same bytes under another name: it is the address in the playlist that counts as a change,
  // not the content.
  server.SetReply(QStringLiteral("/remap/other.mp4"), 200, init.readAll());
  QByteArray playlist = MediaPlaylist(0, 8, false, {}, SegmentKind::Fragments);
  // The new tag goes in front of the entry for s6, so s6 and s7 belong to other.mp4 and the
  // segments before them to init.mp4.
  playlist.replace("#EXTINF:1.000000,\ns6.m4s", "#EXT-X-MAP:URI=\"other.mp4\"\n#EXTINF:1.000000,\ns6.m4s");
  server.SetReply(QStringLiteral("/remap/stream.m3u8"), 200, playlist);
  auto task = WebTask(server.Url(QStringLiteral("/remap/stream.m3u8")), "VF_mp4");
  Recording recording;
  recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  // No stop is sent. The condition is the end of the run itself, so this gives false only when the
  // time runs out.
  ASSERT_TRUE(recording.WaitUntil([&] { return recording.done.load(); })) << "the recording did not end by itself";
  // Joined directly and not through Stop(), which would set the flag and blur who ended the
  // recording.
  recording.worker.join();
  ASSERT_EQ(recording.result, RunOutcome::Completed) << task->FailureDetail().toStdString();
  // It starts three segments back from the live end: s5, then s6 names the other initialisation segment.
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Completed (recorded 0:01)"));
  // The outcome is still Completed, so the note is where the user learns why the recording is
  // short.
  EXPECT_EQ(task->ResultNote(),
            QStringLiteral("the recording ended where the stream changed its initialisation segment"));
  ASSERT_EQ(Files(out), QStringList{QStringLiteral("stream.mp4")});
  EXPECT_NEAR(ProbedDurationMs(task->OutputPath()), 1000, 300);
}

TEST_F(WebInput, LiveStreamKeyThatCannotBeUsedEndsTheRecordingNamingIt)
{
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Aes128).isEmpty());
  QFile key(QDir(WebSegmentFolder(120, SegmentKind::Aes128)).filePath(QStringLiteral("key.bin")));
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  // The real key, so that in the first two cases the probe passes and the recording starts before
  // the bad key turns up.
  const QByteArray goodKey = key.readAll();
  // The probe before the recording gets the first answer; the recording's own reader what follows.
  // A key that is bad from the first answer on fails the probe at once, naming the key.
  const struct Case {
    int status;
    QByteArray first;
    QByteArray later;
    const char* said;
  } cases[] = {{200, goodKey, QByteArray(20, 'k'), "the key is 20 bytes, not 16"},
               {200, goodKey, QByteArray(5000, 'k'), "the answer is no 16-byte key"},
               {200, QByteArray(20, 'k'), QByteArray(20, 'k'), "the key is 20 bytes, not 16"},
               {404, "gone", "gone", "404 Not Found"}};
  int folder = 0;
  // The first two cases fail in the recording's reader and the last two already in the probe, yet
  // the message has the same form. A 20-byte answer is reported with its length, while one of 5000
  // bytes is simply called no key.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // A folder each: the server counts the key's requests by path.
    const QString site = QStringLiteral("/key%1/").arg(++folder);
    ServeSegments(server, site, SegmentKind::Aes128);
    CLoopbackHttpServer::Reply reply;
    reply.status = c.status;
    reply.body = c.first;
    reply.laterBody = c.later;
    // Replaces the good key that ServeSegments put there, so it has to come second.
    server.SetReply(site + QStringLiteral("key.bin"), reply);
    // Four segments and no end mark, so the stream is treated as live.
    server.SetReply(site + QStringLiteral("stream.m3u8"), 200, MediaPlaylist(0, 4, false, {}, SegmentKind::Aes128));
    auto task = WebTask(server.Url(site + QStringLiteral("stream.m3u8")), "VF_mp4");
    Recording recording;
    recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
    ASSERT_TRUE(recording.WaitUntil([&] { return recording.done.load(); })) << "the recording did not end by itself";
    recording.worker.join();
    EXPECT_EQ(recording.result, RunOutcome::Failed);
    // The message gives the reason first and the key's address after it, so a bad key is not
    // mistaken for a segment that cannot be fetched.
    EXPECT_TRUE(
        task->FailureDetail().startsWith(QStringLiteral("the stream's key cannot be read: %1: %2")
                                             .arg(QLatin1String(c.said), server.Url(site + QStringLiteral("key.bin")))))
        << task->FailureDetail().toStdString();
    // A round may leave a file behind or none. Clearing the folder gives the next round, which
    // uses the same output name, a fresh start.
    for (const QString& file : Files(out))
      QFile::remove(QDir(out).filePath(file));
  }
}

TEST(SegmentCipher, IvIsTheTagsOrTheSequenceNumber)
{
  // Without an attribute the IV is the sequence number as 16 bytes, highest byte first: 258 is
  // 0x0102, so the result ends in 0102. A given value is filled up with zeros on the left, so 0X1F
  // ends in 1f and the sequence number plays no part. Refused are a prefix without digits, 17
  // bytes, a digit that is not hexadecimal, and a value without 0x.
  const struct Case {
    const char* attribute;
    int64_t sequence;
    const char* iv;  // hex; empty: refused
  } cases[] = {
      {"", 0, "00000000000000000000000000000000"},
      {"", 258, "00000000000000000000000000000102"},
      {"", 0x0102030405060708, "00000000000000000102030405060708"},
      {"0x000102030405060708090a0b0c0d0e0f", 7, "000102030405060708090a0b0c0d0e0f"},
      {"0X1F", 7, "0000000000000000000000000000001f"},
      {"0x", 7, ""},
      {"0x000102030405060708090a0b0c0d0e0f00", 7, ""},
      {"0xg0", 7, ""},
      {"1234", 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    // A refused attribute gives an empty array, whose hex text is empty too and so equals the last
    // four rows.
    EXPECT_EQ(SegmentCipher::SegmentIv(QLatin1String(c.attribute), c.sequence).toHex(), QByteArray(c.iv));
  }
}

TEST(SegmentCipher, SegmentTheWriterEncryptedDecryptsToMpegTs)
{
  const QString folder = WebSegmentFolder(120, SegmentKind::Aes128);
  ASSERT_FALSE(folder.isEmpty());
  QFile key(QDir(folder).filePath(QStringLiteral("key.bin")));
  QFile segment(QDir(folder).filePath(QStringLiteral("s3.ts")));
  ASSERT_TRUE(key.open(QIODevice::ReadOnly) && segment.open(QIODevice::ReadOnly));
  const QByteArray encrypted = segment.readAll();
  QByteArray plain;
  // SegmentIv gets no attribute and the sequence number 0 here, so the IV comes from the number
  // alone.
  ASSERT_TRUE(SegmentCipher::DecryptAes128(key.readAll(), SegmentCipher::SegmentIv({}, 0), encrypted, plain));
  // MPEG-TS consists of 188-byte packets that each begin with 0x47. Padding left at the end would
  // break the multiple of 188, and a wrong key would garble the sync bytes.
  ASSERT_EQ(plain.size() % 188, 0);
  for (qsizetype at = 0; at < plain.size(); at += 188)
    ASSERT_EQ(plain[at], '\x47') << at;
  // A segment cut short is not decrypted at all.
  EXPECT_FALSE(SegmentCipher::DecryptAes128(QByteArray(16, 'k'), QByteArray(16, '\0'), encrypted.left(100), plain));
  // AES-128 takes a key of exactly 16 bytes, so 15 are refused although the data is whole. The 100
  // bytes above fail for another reason: 100 = 6 * 16 + 4 is no whole number of blocks.
  EXPECT_FALSE(SegmentCipher::DecryptAes128(QByteArray(15, 'k'), QByteArray(16, '\0'), encrypted, plain));
}

TEST(StatedVariant, VariantIsShownAsTheMasterStatesItOrLeftToTheProbe)
{
  // The probe of the variant chosen first: 320 x 240 H.264 with AAC.
  CMediaInfo probed;
  // Makes the probe's result by hand, one video and one sound stream, so the test needs neither a
  // server nor a tool.
  for (int type : {kStreamVideo, kStreamAudio}) {
    auto stream = std::make_unique<CMediaStreamInfo>();
    stream->type = type;
    stream->codecName = type == kStreamVideo ? QStringLiteral("h264") : QStringLiteral("aac");
    stream->profile = QStringLiteral("Main");
    stream->width = type == kStreamVideo ? 320 : 0;
    stream->height = type == kStreamVideo ? 240 : 0;
    probed.streams.push_back(std::move(stream));
  }
  // Called once the streams are in place, because the checks below reach them through
  // videoStreams.
  probed.BuildTypeLists();
  // shown says whether the master's entry is enough to describe the variant without another probe.
  // It takes a resolution, a bandwidth, codecs that are all known, and streams of the same kinds
  // as the probe found. If one of these is missing, the probed values must stand untouched.
  const struct Case {
    const char* name;
    int width;
    int64_t bandwidth;
    const char* codecs;
    bool separateAudio;
    bool shown;
    const char* videoCodec;
  } cases[] = {
      {"stated in full", 160, 300000, "avc1.42c00c,mp4a.40.2", false, true, "h264"},
      {"another codec", 160, 300000, "hvc1.1.6.L93.B0, mp4a.40.2", false, true, "hevc"},
      {"no codecs", 160, 300000, "", false, false, "h264"},
      {"no resolution", 0, 300000, "avc1.42c00c,mp4a.40.2", false, false, "h264"},
      {"no bandwidth", 160, 0, "avc1.42c00c,mp4a.40.2", false, false, "h264"},
      {"a codec not known here", 160, 300000, "avc1.42c00c,zzzz", false, false, "h264"},
      {"audio only, where the probe saw video", 0, 64000, "mp4a.40.2", false, false, "h264"},
      {"audio of its own", 160, 300000, "avc1.42c00c,mp4a.40.2", true, false, "h264"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row works on its own copy, since a row that is shown changes the video stream's size
    // and codec.
    CMediaInfo info = probed;
    PlaylistVariantInfo low;
    low.width = c.width;
    // A 4:3 picture: 160 gives 120, and a width of 0 gives 0, which stands for "no resolution".
    low.height = c.width * 3 / 4;
    low.bandwidth = c.bandwidth;
    low.codecs = QLatin1String(c.codecs);
    low.hasSeparateAudio = c.separateAudio;
    PlaylistVariantInfo high;
    high.width = 320;
    high.height = 240;
    high.bandwidth = 900000;
    // The probe looked at this variant, so the call for index 0 asks about one that was not
    // probed.
    high.chosen = true;
    info.playlist.variants = {low, high};
    EXPECT_EQ(ShowStatedVariant(info, 0), c.shown);
    const CMediaStreamInfo& video = *info.videoStreams.front();
    EXPECT_EQ(video.width, c.shown ? 160 : 320);
    EXPECT_EQ(video.height, c.shown ? 120 : 240);
    EXPECT_EQ(video.codecName, QLatin1String(c.videoCodec));
    // The hand-made probe result has no bit rate, so 0 here means the value was left alone.
    EXPECT_EQ(info.bitRate, c.shown ? 300000 : 0);
    // The mark moves to the asked variant only when it can be shown. Otherwise the variant stays
    // unchosen until it is probed.
    EXPECT_EQ(info.playlist.variants[0].chosen, c.shown);
  }
  CMediaInfo info = probed;
  EXPECT_FALSE(ShowStatedVariant(info, 0));  // a playlist of no variants
}

TEST_F(WebInput, RecordingLimitEndsAStalledStreamWithTheFileKept)
{
  // A live playlist that never grows: the limit is reached by the clock, not by the stream.
  ServeSegments(server, QStringLiteral("/still/"), 120);
  // A fixed reply in place of a growing playlist: four segments, no end mark, and the same answer
  // at each reload.
  server.SetReply(QStringLiteral("/still/stream.m3u8"), 200, MediaPlaylist(0, 4, false));
  auto task = WebTask(server.Url(QStringLiteral("/still/stream.m3u8")), "VF_mp4");
  // Twice what the stream can give: starting three segments back from the end of four leaves s1 to
  // s3, or three seconds. A limit measured by recorded time alone would never be reached.
  task->recordForMs = 6000;
  Recording recording;
  recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  // The test sends no stop, so the limit has to end the run.
  ASSERT_TRUE(recording.WaitUntil([&] { return recording.done.load(); })) << "the recording did not end by itself";
  recording.worker.join();
  ASSERT_EQ(recording.result, RunOutcome::Completed) << task->FailureDetail().toStdString();
  // It starts three segments back from the live end, as players do.
  EXPECT_EQ(task->GetStatus().text, QStringLiteral("Completed (recorded 0:03)"));
  ASSERT_EQ(Files(out), QStringList{QStringLiteral("stream.mp4")});
  EXPECT_NEAR(ProbedDurationMs(task->OutputPath()), 3000, 500);
}

TEST_F(WebInput, LiveSegmentThatCannotBeFetchedEndsTheRecordingNamingIt)
{
  ServeSegments(server, QStringLiteral("/gap/"), 120);
  // The hole lies in the middle of the eight segments, so there is something to keep before it.
  server.SetReply(QStringLiteral("/gap/s4.ts"), 404, "gone");
  CGrowingPlaylist live(server, QStringLiteral("/gap/stream.m3u8"), 8);
  auto task = WebTask(server.Url(QStringLiteral("/gap/stream.m3u8")), "VF_mp4");
  Recording recording;
  recording.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  ASSERT_TRUE(recording.WaitUntil([&] { return recording.done.load(); }));
  recording.worker.join();
  // The outcome is Failed even though a file is kept. A finished stream with a missing segment
  // leaves none, but what was live may not be there to fetch again.
  EXPECT_EQ(recording.result, RunOutcome::Failed);
  const QString detail = task->FailureDetail();
  EXPECT_TRUE(detail.startsWith(QStringLiteral("a segment failed: 404 Not Found: %1; the recording is kept as")
                                    .arg(server.Url(QStringLiteral("/gap/s4.ts")))))
      << detail.toStdString();
  // What came before the missing segment is there to keep.
  const QStringList files = Files(out);
  // Asserted because front() below needs an entry.
  ASSERT_EQ(files.size(), 1);
  // The recording starts up to three segments before s4, however late the run read the playlist.
  const int64_t ms = ProbedDurationMs(QDir(out).filePath(files.front()));
  EXPECT_GE(ms, 1500);
  // Everything before the gap, s0 to s3, is four seconds, so a file longer than this would hold
  // something from beyond it.
  EXPECT_LE(ms, 4500);
}

using EncoderArgumentLog = ToolArgumentLog;

// The picture of the first frame, decoded: two outputs that start at the same frame give the same.
QByteArray FirstFrame(const QString& encoder, const QString& path)
{
  // Takes one frame of the first video stream and has the encoder write its hash to standard
  // output. The framemd5 output has header lines that begin with "#", then one line of
  // comma-separated fields for each frame.
  QProcess process;
  process.start(encoder, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                          QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-frames:v"),
                          QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
  // A tool that fails or takes over a minute gives an empty result, which the caller has to check,
  // since two empty results would compare as equal.
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    return {};
  const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
  // If the last line is a header line, no frame was decoded. Otherwise the hash is the last field:
  // "0, 0, 0, 1, 28800, 5d41" gives "5d41". The fields before it are dropped, so that timing does
  // not enter the comparison.
  return lines.isEmpty() || lines.back().startsWith('#') ? QByteArray() : lines.back().split(',').back().trimmed();
}

// Both values contain the same word, so a single search of a command line finds either of them.
const RequestHeaders kSecretHeaders{{QStringLiteral("Cookie"), QStringLiteral("session=s3cr3t")},
                                    {QStringLiteral("Referer"), QStringLiteral("http://127.0.0.1/s3cr3t-page")}};

// A site whose every file wants the cookie of kSecretHeaders.
CLoopbackHttpServer::Reply CookieRequired()
{
  // The qualified name is needed: inside this unnamed namespace the function without arguments
  // hides the one of the same name outside it.
  return tessaly::test::CookieRequired("session=s3cr3t");
}

TEST_F(WebInput, FinishedStreamWithHeadersIsEncodedWithoutThemOnAnyCommandLine)
{
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::VideoOnly).isEmpty());
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::AudioOnly).isEmpty());
  CLoopbackHttpServer::Reply model = CookieRequired();
  ServeSegments(server, QStringLiteral("/p/"), 120, model);
  // The model keeps its demand for the cookie. From here on only its body changes from one
  // playlist to the next.
  model.body = MediaPlaylist(0, 6, true);
  server.SetReply(QStringLiteral("/p/show.m3u8"), model);
  // The picture and its sound as renditions of their own: both fed.
  ServeSegments(server, QStringLiteral("/two/video/"), SegmentKind::VideoOnly, CookieRequired());
  ServeSegments(server, QStringLiteral("/two/audio/"), SegmentKind::AudioOnly, CookieRequired());
  model.body = MediaPlaylist(0, 6, true, {}, SegmentKind::VideoOnly);
  server.SetReply(QStringLiteral("/two/video/stream.m3u8"), model);
  model.body = MediaPlaylist(0, 6, true, {}, SegmentKind::AudioOnly);
  server.SetReply(QStringLiteral("/two/audio/stream.m3u8"), model);
  model.body =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/stream.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
      "video/stream.m3u8\n";
  server.SetReply(QStringLiteral("/two/master.m3u8"), model);
  // The sound's last segment comes at the third try, seconds later: the picture's feed has ended by then.
  CLoopbackHttpServer::Reply late = CookieRequired();
  // Two dropped requests mean that the third one gets the body. The encoder must go on waiting for
  // sound after the picture's input has closed.
  late.dropFirst = 2;
  QFile lastSound(QDir(WebSegmentFolder(120, SegmentKind::AudioOnly)).filePath(QStringLiteral("s5.ts")));
  ASSERT_TRUE(lastSound.open(QIODevice::ReadOnly));
  late.body = lastSound.readAll();
  // Put in place after the audio folder was served, so that it replaces the plain answer for
  // s5.ts.
  server.SetReply(QStringLiteral("/two/audio/s5.ts"), late);
  // fMP4 fragments after their initialisation segment, and MPEG-TS under an AES-128 key.
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Fragments).isEmpty());
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Aes128).isEmpty());
  ServeSegments(server, QStringLiteral("/f/"), SegmentKind::Fragments, CookieRequired());
  model.body = MediaPlaylist(0, 6, true, {}, SegmentKind::Fragments);
  server.SetReply(QStringLiteral("/f/frag.m3u8"), model);
  ServeSegments(server, QStringLiteral("/k/"), SegmentKind::Aes128, CookieRequired());
  model.body = MediaPlaylist(0, 6, true, {}, SegmentKind::Aes128);
  server.SetReply(QStringLiteral("/k/locked.m3u8"), model);
  // Collects the encoder's command lines. Each TakeRuns() below is expected to give the ones of
  // the current round and no others.
  EncoderArgumentLog arguments;
  struct Case {
    const char* address;
    const char* format;
    const char* file;
    int runs;  // a GIF takes two: its palette, then the picture
    bool video;
    bool audio;
  } cases[] = {
      {"/p/show.m3u8", "AF_mp3", "show.mp3", 1, false, true},
      {"/p/show.m3u8", "VF_gif", "show.gif", 2, true, false},
      {"/two/master.m3u8", "VF_mp4", "master.mp4", 1, true, true},
      {"/f/frag.m3u8", "AF_mp3", "frag.mp3", 1, false, true},
      {"/k/locked.m3u8", "AF_mp3", "locked.mp3", 1, false, true},
  };
  // The cases cover sound alone, a format that takes two passes, separate picture and sound,
  // fragments, and encrypted segments. The checks on the command lines are the same for all of
  // them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto task = WebTask(server.Url(QString::fromLatin1(c.address)), c.format, kSecretHeaders);
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
    EXPECT_EQ(task->OutputPath(), QDir(out).filePath(QString::fromLatin1(c.file)));
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, task->OutputPath(), nullptr), 0);
    EXPECT_NEAR(info.duration / 1000, 6000, 500);
    EXPECT_EQ(info.videoStreams.size(), c.video ? 1u : 0u);
    EXPECT_EQ(info.audioStreams.size(), c.audio ? 1u : 0u);
    // With separate sound the file's length could come from the picture alone, so the late last
    // sound segment is checked through the sound stream's own length.
    if (c.audio && c.video) {
      EXPECT_NEAR(info.audioStreams.front()->duration / 1000, 6000, 500);
    }
    // Progress still measures against the playlist's length.
    EXPECT_NEAR(task->GetEncoderProgress().totalDuration / 1000, 6000, 500);
    const QStringList runs = arguments.TakeRuns();
    // For the GIF this means the stream is fed twice, once for each pass, as input from a pipe
    // cannot be rewound.
    ASSERT_EQ(runs.size(), c.runs) << runs.join(QLatin1Char('\n')).toStdString();
    for (const QString& run : runs) {
      // Command lines can be read by other processes on the machine, so neither the header values
      // nor the addresses may appear there. The run fetches the segments itself and hands them to
      // the encoder.
      EXPECT_FALSE(run.contains(QStringLiteral("s3cr3t"))) << run.toStdString();
      EXPECT_FALSE(run.contains(QStringLiteral("-headers"))) << run.toStdString();
      EXPECT_FALSE(run.contains(QStringLiteral("http"))) << run.toStdString();
      // pipe:0 is the encoder's standard input. The tabs are the log's separators, so whole
      // arguments are matched.
      EXPECT_TRUE(run.contains(QStringLiteral("\t-i\tpipe:0\t"))) << run.toStdString();
    }
  }
  // Every segment was asked for with the headers, and none was refused.
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.headers.value("cookie"), "session=s3cr3t") << request.target.toStdString();
    EXPECT_EQ(request.headers.value("referer"), "http://127.0.0.1/s3cr3t-page") << request.target.toStdString();
  }
}

TEST_F(WebInput, FedSegmentThatCannotBeFetchedFailsNamingItAndItsStatus)
{
  CLoopbackHttpServer::Reply model = CookieRequired();
  ServeSegments(server, QStringLiteral("/p/"), 120, model);
  model.body = MediaPlaylist(0, 6, true);
  server.SetReply(QStringLiteral("/p/show.m3u8"), model);
  // This one path answers 404 with or without the cookie, while its neighbours still demand it.
  server.SetReply(QStringLiteral("/p/s3.ts"), 404, "gone");
  EncoderArgumentLog arguments;
  for (const char* format : {"AF_mp3", "VF_mp4"}) {
    SCOPED_TRACE(format);
    auto task = WebTask(server.Url(QStringLiteral("/p/show.m3u8")), format, kSecretHeaders);
    EXPECT_EQ(Run(*task), RunOutcome::Failed);
    EXPECT_EQ(task->result.load(), kResultFailed);
    // The same wording as when the encoder reads the stream itself, so the user sees no difference
    // between the two ways.
    EXPECT_EQ(task->FailureDetail(),
              QStringLiteral("segment 4 of 6 failed: 404 Not Found: %1").arg(server.Url(QStringLiteral("/p/s3.ts"))));
    // The encoder read the stream's first three segments and ended well: no "Completed" with a hole.
    const QStringList runs = arguments.TakeRuns();
    // Asserted first because front() follows; the pipe in the arguments shows that the failure
    // happened on the way of feeding.
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_TRUE(runs.front().contains(QStringLiteral("pipe:0"))) << runs.front().toStdString();
    // To the encoder its input simply ended, so the run itself has to take the short output away.
    EXPECT_TRUE(Files(out).isEmpty()) << Files(out).join(QLatin1Char(' ')).toStdString();
  }
}

TEST_F(WebInput, CutOfAFedStreamStartsAtTheFrameTheEncodersOwnReaderStartsAt)
{
  // The same stream twice: once where the encoder reads it itself, once behind a cookie, fed.
  ServeSegments(server, QStringLiteral("/open/"), 120);
  server.SetReply(QStringLiteral("/open/show.m3u8"), 200, MediaPlaylist(0, kWebSegmentCount, true));
  CLoopbackHttpServer::Reply model = CookieRequired();
  ServeSegments(server, QStringLiteral("/p/"), 120, model);
  model.body = MediaPlaylist(0, kWebSegmentCount, true);
  server.SetReply(QStringLiteral("/p/show.m3u8"), model);
  EncoderArgumentLog arguments;
  // Inside a segment, on a segment's start, and inside the first.
  for (const int cutMs : {7500, 12000, 400}) {
    SCOPED_TRACE(cutMs);
    auto own = WebTask(server.Url(QStringLiteral("/open/show.m3u8")), "VF_mp4");
    // Both tasks would name their output show.mp4, so each gets a folder of its own.
    own->options.outputFolder = QDir(out).filePath(QStringLiteral("own"));
    own->options.cutStart = cutMs;
    ASSERT_EQ(Run(*own), RunOutcome::Completed) << own->FailureDetail().toStdString();
    QStringList runs = arguments.TakeRuns();
    ASSERT_EQ(runs.size(), 1);
    // The comparison means something only if the two runs differ: here the encoder must read the
    // address itself, and in the run with headers it must read the pipe.
    ASSERT_FALSE(runs.front().contains(QStringLiteral("pipe:0"))) << runs.front().toStdString();

    auto fed = WebTask(server.Url(QStringLiteral("/p/show.m3u8")), "VF_mp4", kSecretHeaders);
    fed->options.outputFolder = QDir(out).filePath(QStringLiteral("fed"));
    fed->options.cutStart = cutMs;
    ASSERT_EQ(Run(*fed), RunOutcome::Completed) << fed->FailureDetail().toStdString();
    runs = arguments.TakeRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs.front().contains(QStringLiteral("pipe:0"))) << runs.front().toStdString();

    // The stream has kWebSegmentCount segments of one second, and the output begins at the cut.
    const int64_t expectedMs = kWebSegmentCount * 1000 - cutMs;
    EXPECT_NEAR(ProbedDurationMs(fed->OutputPath()), expectedMs, 300);
    // Tighter than the 300 above: the two ways have to agree with each other more closely than
    // with the nominal length.
    EXPECT_NEAR(ProbedDurationMs(fed->OutputPath()), ProbedDurationMs(own->OutputPath()), 100);
    EXPECT_NEAR(fed->GetEncoderProgress().totalDuration / 1000, expectedMs, 300);
    // The real tool is called directly, so that decoding does not add to the logged runs, which
    // the next round expects to be exactly one.
    const QByteArray first = FirstFrame(arguments.RealTool(), fed->OutputPath());
    EXPECT_FALSE(first.isEmpty());
    // The lengths could agree within their tolerance while the first frames differ, so the picture
    // itself is compared.
    EXPECT_EQ(first, FirstFrame(arguments.RealTool(), own->OutputPath()));
    // The next cut writes to the same two names and would otherwise be asked about the existing
    // files.
    QFile::remove(own->OutputPath());
    QFile::remove(fed->OutputPath());
  }
  // Fragments: the feed sends the initialisation segment before the one that holds the cut.
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::Fragments).isEmpty());
  ServeSegments(server, QStringLiteral("/f/"), SegmentKind::Fragments, CookieRequired());
  model.body = MediaPlaylist(0, kWebSegmentCount, true, {}, SegmentKind::Fragments);
  server.SetReply(QStringLiteral("/f/frag.m3u8"), model);
  auto fragments = WebTask(server.Url(QStringLiteral("/f/frag.m3u8")), "VF_mp4", kSecretHeaders);
  // 7500 ms lies in the middle of the eighth segment, s7. A fragment cannot be decoded without its
  // initialisation segment, so a feed that began with s7 alone would give nothing.
  fragments->options.cutStart = 7500;
  ASSERT_EQ(Run(*fragments), RunOutcome::Completed) << fragments->FailureDetail().toStdString();
  EXPECT_TRUE(arguments.TakeRuns().join(QLatin1Char('\n')).contains(QStringLiteral("pipe:0")));
  EXPECT_NEAR(ProbedDurationMs(fragments->OutputPath()), kWebSegmentCount * 1000 - 7500, 300);
}

// A cut applies to a stream's separate sound as to its picture, whether the
// encoder reads the stream or is fed it: the sound starts where the picture
// does, not at the start of the stream.
TEST_F(WebInput, CutOfAStreamWithSeparateSoundCutsTheSoundToo)
{
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::VideoOnly).isEmpty());
  ASSERT_FALSE(WebSegmentFolder(120, SegmentKind::AudioOnly).isEmpty());
  EncoderArgumentLog arguments;
  for (const bool fed : {false, true}) {
    SCOPED_TRACE(fed ? "fed" : "read by the encoder");
    // The two rounds use separate roots, so one round's replies do not replace the other's on the
    // shared server.
    const QString root = fed ? QStringLiteral("/fed/") : QStringLiteral("/own/");
    // In the fed round the server demands the cookie and the task carries it; in the other round
    // there is neither.
    const CLoopbackHttpServer::Reply model = fed ? CookieRequired() : CLoopbackHttpServer::Reply();
    ServeSegments(server, root + QStringLiteral("video/"), SegmentKind::VideoOnly, model);
    ServeSegments(server, root + QStringLiteral("audio/"), SegmentKind::AudioOnly, model);
    // A copy of the model, so the demand for the cookie stays while the body is exchanged for each
    // of the three playlists.
    CLoopbackHttpServer::Reply playlist = model;
    playlist.body = MediaPlaylist(0, kWebSegmentCount, true, {}, SegmentKind::VideoOnly);
    server.SetReply(root + QStringLiteral("video/stream.m3u8"), playlist);
    playlist.body = MediaPlaylist(0, kWebSegmentCount, true, {}, SegmentKind::AudioOnly);
    server.SetReply(root + QStringLiteral("audio/stream.m3u8"), playlist);
    playlist.body =
        "#EXTM3U\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"audio/stream.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
        "video/stream.m3u8\n";
    server.SetReply(root + QStringLiteral("master.m3u8"), playlist);

    auto task =
        WebTask(server.Url(root + QStringLiteral("master.m3u8")), "VF_mp4", fed ? kSecretHeaders : RequestHeaders());
    task->options.cutStart = 7500;
    ASSERT_EQ(Run(*task), RunOutcome::Completed) << task->FailureDetail().toStdString();
    const QStringList runs = arguments.TakeRuns();
    ASSERT_EQ(runs.size(), 1);
    // Makes sure that each round really took the way it is named after.
    EXPECT_EQ(runs.front().contains(QStringLiteral("pipe:0")), fed) << runs.front().toStdString();
    CMediaInfo info;
    ASSERT_EQ(ProbeMedia(info, task->OutputPath(), nullptr), 0);
    ASSERT_EQ(info.videoStreams.size(), 1u);
    ASSERT_EQ(info.audioStreams.size(), 1u);
    const int64_t expectedMs = kWebSegmentCount * 1000 - 7500;
    EXPECT_NEAR(info.videoStreams.front()->duration / 1000, expectedMs, 500);
    // Picture and sound are measured apart. Sound that was left uncut would be 7500 ms too long,
    // far outside the tolerance, while the picture would still look right.
    EXPECT_NEAR(info.audioStreams.front()->duration / 1000, expectedMs, 500);
    // Both rounds write master.mp4.
    QFile::remove(task->OutputPath());
  }
}

TEST_F(WebInput, StopOfAFedFinishedStreamCancelsAndKeepsNothing)
{
  CLoopbackHttpServer::Reply model = CookieRequired();
  ServeSegments(server, QStringLiteral("/p/"), 120, model);
  model.body = MediaPlaylist(0, kWebSegmentCount, true);
  server.SetReply(QStringLiteral("/p/show.m3u8"), model);
  // A segment whose server goes quiet holds the encoder halfway, waiting for input.
  CLoopbackHttpServer::Reply quiet = CookieRequired();
  QFile segment(QDir(WebSegmentFolder(120)).filePath(QStringLiteral("s12.ts")));
  ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
  quiet.body = segment.readAll();
  // The answer is never completed, so the run waits for the rest of this segment and the encoder
  // waits for the run.
  quiet.stall = true;
  server.SetReply(QStringLiteral("/p/s12.ts"), quiet);
  auto task = WebTask(server.Url(QStringLiteral("/p/show.m3u8")), "VF_mp4", kSecretHeaders);
  Recording run;
  run.Start([&](std::atomic<int>* stop) { return Run(*task, stop); });
  // Once this request has arrived the run has reached the quiet segment, and nothing but the stop
  // can end it.
  ASSERT_TRUE(run.WaitUntil([&] {
    for (const auto& request : server.Requests()) {
      if (request.target == "/p/s12.ts")
        return true;
    }
    return false;
  })) << task->FailureDetail().toStdString();
  EXPECT_FALSE(run.done.load());
  // The flag gets the same 2 as for a live recording, but the outcome differs: a finished stream
  // that is stopped counts as cancelled and its partial file is removed.
  EXPECT_EQ(run.Stop(), RunOutcome::Canceled) << task->FailureDetail().toStdString();
  EXPECT_EQ(task->result.load(), kResultCanceled);
  EXPECT_TRUE(Files(out).isEmpty()) << Files(out).join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace tessaly::test
