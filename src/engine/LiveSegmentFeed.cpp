/*
 * Downloads the segments of a live playlist on a thread of its own and queues their bytes, in
 * order, for a reader that collects them with Take. Start launches Loop, which fetches what is
 * new, waits while the queue is full and reloads the playlist until the stream ends, a limit is
 * reached, End is called or something fails. The mutex guards the queue, its byte count and the
 * failure texts, while the stop and done flags are atomic. The reader is through once Finished
 * returns true.
 */
#include "LiveSegmentFeed.h"

#include "services/HttpClient.h"
#include "services/MemoryStream.h"

#include <algorithm>

namespace {

// Segments a live playlist lists before the recording starts at its end, as the tools' own reader does.
constexpr int kLiveStartSegments = 3;
// The reload pace for a playlist that gives no target duration.
constexpr int64_t kDefaultTargetUs = 2'000'000;
constexpr int kSegmentTimeoutSeconds = 120;

}  // namespace

CLiveSegmentFeed::CLiveSegmentFeed(const CWebPlaylist& playlist, const RequestHeaders& headers, int64_t limitUs)
    : m_playlist(playlist), m_headers(headers), m_limitUs(limitUs)
{
}

// The thread uses the members, so it has to be over before they go. Without End first, the join
// would last until the stream stopped by itself.
CLiveSegmentFeed::~CLiveSegmentFeed()
{
  End();
  if (m_thread.joinable())
    m_thread.join();
}

// Segments are handed on byte for byte, one after another, with no decryption and no second source
// for audio, so playlists that need either are turned down.
bool CLiveSegmentFeed::CanFeed(const CWebPlaylist& playlist)
{
  return playlist.IsLive() && !playlist.IsPlainMedia() && !playlist.IsEncrypted() && !playlist.IsFragmented() &&
         playlist.AudioAddress().isEmpty();
}

void CLiveSegmentFeed::Start()
{
  // The thread stays joinable after Loop returns, so a feed runs once and a second Start does
  // nothing.
  if (m_thread.joinable())
    return;
  m_started = std::chrono::steady_clock::now();
  m_thread = std::thread([this] {
    Loop();
    // Set after Loop has returned by whichever path, when nothing more can be queued.
    m_done = true;
  });
}

void CLiveSegmentFeed::End()
{
  // Only raises the flag. The thread notices it at its next check, and bytes already queued can
  // still be taken.
  m_end = 1;
}

// Joins and splits segments as needed: with 300 and 500 bytes queued, Take(400) returns 400 and
// leaves 400 of the second. An empty result means nothing is queued right now, not that the stream
// is over.
QByteArray CLiveSegmentFeed::Take(qsizetype maxBytes)
{
  QByteArray taken;
  const std::lock_guard lock(m_mutex);
  while (!m_queue.empty() && taken.size() < maxBytes) {
    QByteArray& front = m_queue.front();
    const qsizetype part = std::min(front.size(), maxBytes - taken.size());
    taken += front.left(part);
    if (part == front.size())
      m_queue.pop_front();
    else
      front.remove(0, part);
  }
  m_queuedBytes -= taken.size();
  return taken;
}

bool CLiveSegmentFeed::Finished() const
{
  // The flag is read before the queue: once it is set the queue can only shrink, so an empty queue
  // then really is the end.
  if (!m_done.load())
    return false;
  const std::lock_guard lock(m_mutex);
  return m_queue.empty();
}

QString CLiveSegmentFeed::FailedSegment() const
{
  const std::lock_guard lock(m_mutex);
  return m_failedSegment;
}

QString CLiveSegmentFeed::FailedStatus() const
{
  const std::lock_guard lock(m_mutex);
  return m_failedStatus;
}

QString CLiveSegmentFeed::Failure() const
{
  const std::lock_guard lock(m_mutex);
  return m_failure;
}

void CLiveSegmentFeed::Fail(const QString& segment, const QString& status, const QString& failure)
{
  const std::lock_guard lock(m_mutex);
  m_failedSegment = segment;
  m_failedStatus = status;
  m_failure = failure;
}

bool CLiveSegmentFeed::TimeUp() const
{
  // Measures real time since Start; Loop compares the same limit with the playing time fed. Zero
  // or less means no limit.
  return m_limitUs > 0 && std::chrono::steady_clock::now() - m_started >= std::chrono::microseconds(m_limitUs);
}

bool CLiveSegmentFeed::Sleep(int64_t us)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  // Sleeps in 50 ms slices so that End or the time limit cuts a long wait short. False tells the
  // caller to give up.
  while (std::chrono::steady_clock::now() < until) {
    if (m_end.load() != 0 || TimeUp())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return m_end.load() == 0 && !TimeUp();
}

// Returns 0 with the bytes, 1 when stopped, or -1 after recording the failure. Each attempt gets a
// new client and buffer, so a broken download leaves nothing behind in the next.
int CLiveSegmentFeed::FetchSegment(const QString& address, QByteArray& bytes)
{
  QString status;
  for (int attempt = 1;; ++attempt) {
    CHttpClient client(&m_end);
    client.Config().timeoutSeconds = kSegmentTimeoutSeconds;
    client.Config().url = address;
    ApplyRequestHeaders(client, m_headers);
    CMemoryStream stream(256 * 1024, kMaxSegmentBytes);
    const int result = client.Send(&stream);
    if (result == CHttpClient::kCancelled || m_end.load() != 0)
      return 1;
    if (result == CHttpClient::kOk && IsWebAddress(client.EffectiveUrl().isEmpty() ? address : client.EffectiveUrl())) {
      bytes = stream.Data();
      return 0;
    }
    const unsigned code = client.StatusCode();
    // Waits 1 s after the first failed attempt, 2 s after the second, and so on. Sleep stands last
    // in the condition, so no time is lost when there will be no further attempt.
    status = code >= 400 ? HttpStatusText(code) : QString();
    // An answer such as 404 or 403 will not change; a lost connection or a busy server may.
    if ((code >= 400 && code < 500) || attempt >= kSegmentTries || !Sleep(1'000'000LL * attempt))
      break;
  }
  if (m_end.load() != 0)
    return 1;
  Fail(address, status, {});
  return -1;
}

void CLiveSegmentFeed::Loop()
{
  // An absolute sequence number, so it stays valid across reloads. With media sequence 100 and ten
  // segments the feed starts at 107; with only two it starts at 100.
  int64_t next = m_playlist.MediaSequence() + std::max<int64_t>(0, m_playlist.Segments().size() - kLiveStartSegments);
  int failedReloads = 0;
  for (;;) {
    const QStringList segments = m_playlist.Segments();
    const std::vector<int64_t> durations = m_playlist.SegmentDurationsUs();
    const int64_t sequence = m_playlist.MediaSequence();
    if (next < sequence) {
      // The server dropped segments before they were read: the recording would have a hole.
      Fail({}, {},
           QStringLiteral("%1 segment%2 of the stream left its playlist before %3 read")
               .arg(sequence - next)
               .arg(sequence - next == 1 ? QString() : QStringLiteral("s"))
               .arg(sequence - next == 1 ? QStringLiteral("it was") : QStringLiteral("they were")));
      return;
    }
    bool grew = false;
    // Turns the sequence number into an index of the current list: next 107 with sequence 104
    // starts at index 3. If nothing is new, the loop body is skipped.
    for (int64_t i = next - sequence; i < segments.size(); ++i) {
      if (m_end.load() != 0 || TimeUp())
        return;
      // The encoder is behind: wait for it rather than hold the whole stream in memory.
      for (;;) {
        {
          // The lock ends with this block, before the sleep, so Take can drain the queue
          // meanwhile. The check precedes the download, so the queue can pass the limit by one
          // segment.
          const std::lock_guard lock(m_mutex);
          if (m_queuedBytes < kMaxQueuedBytes)
            break;
        }
        if (!Sleep(100'000))
          return;
      }
      QByteArray bytes;
      if (FetchSegment(segments[i], bytes) != 0)
        return;
      {
        const std::lock_guard lock(m_mutex);
        m_queuedBytes += bytes.size();
        m_queue.push_back(std::move(bytes));
      }
      m_fedUs += i < static_cast<int64_t>(durations.size()) ? durations[i] : 0;
      next = sequence + i + 1;
      grew = true;
      // Segments are not cut: a 10 s limit with 4 s segments ends after the third, at 12 s.
      if (m_limitUs > 0 && m_fedUs.load() >= m_limitUs)
        return;
    }
    // The stream has ended by itself.
    if (!m_playlist.IsLive())
      return;
    // As players do: a target duration after the playlist changed, half of it while it does not.
    const int64_t target = m_playlist.TargetDurationUs() > 0 ? m_playlist.TargetDurationUs() : kDefaultTargetUs;
    if (!Sleep(grew ? target : target / 2))
      return;
    const int reloaded = m_playlist.Reload(&m_end);
    if (reloaded > 0)
      return;
    if (reloaded < 0) {
      // Counts failures in a row, since a good reload sets it back to zero.
      if (++failedReloads >= kPlaylistTries) {
        Fail({}, {}, m_playlist.Error());
        return;
      }
      continue;
    }
    failedReloads = 0;
  }
}
