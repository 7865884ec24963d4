/*
 * Runs one thread that fetches a playlist's segments in order, decrypts and checks them, and
 * queues their bytes for a consumer that drains them with Take. Loop drives it: a step that fails
 * leaves its reason through Fail and ends the loop, unless the segment may become a gap. The mutex
 * guards the queue and the texts, while atomics carry the end, the pause and the progress between
 * threads. Options such as SetAllowGaps and StartAtSegment must be set before Start, because the
 * thread reads them without a lock.
 */
#include "engine/web/LiveSegmentFeed.h"

#include "engine/container/SegmentCipher.h"
#include "engine/hls/PlaylistSegmentCheck.h"
#include "engine/web/WebFetch.h"
#include "media/WebAddress.h"

#include <algorithm>

namespace {

// Segments a live playlist lists before the recording starts at its end, as the tools' own reader does.
constexpr int kLiveStartSegments = 3;
constexpr int64_t kDefaultTargetUs = 2'000'000;
constexpr int kSegmentTimeoutSeconds = 120;
// A key is 16 bytes: anything much larger is no key, and is not read whole.
constexpr qint64 kMaxKeyBytes = 1024;

bool FeedableKey(const WebSegmentKey& key)
{
  // An empty method means the segment is not encrypted. AES-128 counts only with a key address and
  // the plain "identity" format, because FetchKey expects the raw key bytes as the answer.
  return key.method.isEmpty() || (key.method == QLatin1String("AES-128") && !key.address.isEmpty() &&
                                  (key.format.isEmpty() || key.format == QLatin1String("identity")));
}

}  // namespace

CLiveSegmentFeed::CLiveSegmentFeed(const CWebPlaylist& playlist, const RequestHeaders& headers, int64_t limitUs)
    : m_playlist(playlist), m_headers(headers), m_limitUs(limitUs), m_live(playlist.IsLive())
{
}

CLiveSegmentFeed::~CLiveSegmentFeed()
{
  // End has to come before the join, which would otherwise wait for as long as the stream goes on.
  End();
  if (m_thread.joinable())
    m_thread.join();
}

bool CLiveSegmentFeed::CanFeed(const CWebPlaylist& playlist, bool withAudio)
{
  return playlist.IsLive() && CanRead(playlist, withAudio);
}

bool CLiveSegmentFeed::CanRead(const CWebPlaylist& playlist, bool withAudio)
{
  // Separate audio is refused unless the caller feeds it too: this feed reads one playlist, so the
  // sound would be missing.
  if (playlist.IsPlainMedia() || playlist.HasByteRange() || (!withAudio && !playlist.AudioAddress().isEmpty()))
    return false;
  return std::all_of(
      playlist.SegmentSources().begin(), playlist.SegmentSources().end(),
      [](const WebSegmentSource& source) { return FeedableKey(source.key) && FeedableKey(source.mapKey); });
}

QString CLiveSegmentFeed::InputFormat(const CWebPlaylist& playlist)
{
  // The fragments' container cannot be told from the first bytes of a pipe as reliably as named.
  return playlist.IsFragmented() ? QStringLiteral("mp4") : QString();
}

void CLiveSegmentFeed::Start()
{
  // The thread stays joinable after its loop has ended, so a feed runs once; assigning over a
  // joinable thread would terminate the program.
  if (m_thread.joinable())
    return;
  // Set before the thread exists, since TimeUp reads it there without a lock.
  m_started = std::chrono::steady_clock::now();
  m_thread = std::thread([this] {
    Loop();
    m_done = true;
  });
}

void CLiveSegmentFeed::End()
{
  // ReadyToFetch tests m_end and clears m_fetchCancel under this same mutex. Without it, the
  // clearing could land just after these two stores, and the next fetch would run on with nothing
  // to cancel it.
  const std::lock_guard lock(m_mutex);
  m_end = 1;
  m_fetchCancel = 1;
}

void CLiveSegmentFeed::SetPaused(bool paused)
{
  if (m_live)
    return;
  const std::lock_guard lock(m_mutex);
  // A repeated call must change nothing: a second pause would move m_pausedAt forward, and a
  // second resume would add the same pause again.
  if (paused == m_paused.load())
    return;
  const auto now = std::chrono::steady_clock::now();
  m_paused = paused;
  if (paused) {
    m_pausedAt = now;
    // Abandoned even when the pause is over before the fetch looks: ReadyToFetch arms the next.
    m_fetchCancel = 1;
  } else {
    m_pausedUs += std::chrono::duration_cast<std::chrono::microseconds>(now - m_pausedAt).count();
  }
}

bool CLiveSegmentFeed::ReadyToFetch()
{
  for (;;) {
    // Waits without the mutex, so that SetPaused and End can take it to change the state.
    while (m_paused.load() && m_end.load() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The state is looked at again under the lock, as a new pause may have begun since the wait
    // ended; in that case the outer loop waits once more.
    const std::lock_guard lock(m_mutex);
    if (m_end.load() != 0)
      return false;
    if (!m_paused.load()) {
      m_fetchCancel = 0;
      return true;
    }
  }
}

QByteArray CLiveSegmentFeed::Take(qsizetype maxBytes)
{
  QByteArray taken;
  const std::lock_guard lock(m_mutex);
  // Joins queue entries up to the limit and splits the last one. With entries of 300 and 900 bytes
  // and a limit of 1000, it takes 300 and then 700, and leaves 200 at the front. An empty result
  // only says that nothing is queued now; Finished tells whether more can come.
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
  // The order matters: nothing is queued after m_done is set, so an empty queue seen afterwards is
  // final. Looking at the queue first could miss a segment queued in between.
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

QString CLiveSegmentFeed::EndNote() const
{
  const std::lock_guard lock(m_mutex);
  return m_endNote;
}

void CLiveSegmentFeed::Fail(const QString& segment, const QString& status, const QString& failure)
{
  // All three texts are replaced together, so no part of an earlier cause is left beside the new
  // one.
  const std::lock_guard lock(m_mutex);
  m_failedSegment = segment;
  m_failedStatus = status;
  m_failure = failure;
}

QStringList CLiveSegmentFeed::Gaps() const
{
  const std::lock_guard lock(m_mutex);
  return m_gaps;
}

void CLiveSegmentFeed::NoteGap(const QString& text, int64_t missingUs)
{
  const std::lock_guard lock(m_mutex);
  // The feed goes on after a gap, so the failure that FetchSegment set must go, or Failed would
  // stay true to the end.
  m_failedSegment.clear();
  m_failedStatus.clear();
  m_failure.clear();
  m_gaps << text;
  m_gapsUs += missingUs;
}

bool CLiveSegmentFeed::TimeUp() const
{
  // Finished pauses push the limit back: with a limit of 60 s and 15 s spent paused, the time is
  // up 75 s after Start. A limit of 0 never runs out.
  return m_limitUs > 0 &&
         std::chrono::steady_clock::now() - m_started >= std::chrono::microseconds(m_limitUs + m_pausedUs.load());
}

bool CLiveSegmentFeed::Sleep(int64_t us)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  while (std::chrono::steady_clock::now() < until) {
    if (m_end.load() != 0 || TimeUp())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Asked once more because the end or the limit may have come during the last step.
  return m_end.load() == 0 && !TimeUp();
}

int CLiveSegmentFeed::FetchSegment(const QString& address, QByteArray& bytes)
{
  QString status;
  // The wait grows with each try: 1 s after the first failure, 2 s after the second, and the third
  // gives up without waiting. Answers from 400 to 499 and refused redirections give up at once,
  // while a 503 is tried again.
  for (int attempt = 1;; ++attempt) {
    if (!ReadyToFetch())
      return 1;
    // Watches m_fetchCancel rather than m_end, so that a pause abandons the fetch as well as the
    // end.
    CWebFetch fetch(&m_fetchCancel);
    fetch.SetTimeoutSeconds(kSegmentTimeoutSeconds);
    fetch.SetHeaders(m_headers);
    fetch.SetCookies(m_playlist.Cookies());
    QByteArray body;
    const int result = fetch.Get(address, kMaxSegmentBytes, body);
    // Has to come before the test for a cancelled fetch: End sets the cancel flag too, and would
    // be taken for a pause.
    if (m_end.load() != 0)
      return 1;
    if (result == CWebFetch::kCancelled) {
      // Paused: the same try again once resumed.
      --attempt;
      continue;
    }
    // A complete answer still counts as a failed try when a redirection led away from a web
    // address. With no effective address reported, the requested one is tested.
    if (result == CWebFetch::kOk && IsWebAddress(fetch.EffectiveUrl().isEmpty() ? address : fetch.EffectiveUrl())) {
      bytes = std::move(body);
      return 0;
    }
    const unsigned code = fetch.StatusCode();
    status = code >= 400                  ? HttpStatusText(code)
             : !fetch.Refusal().isEmpty() ? fetch.Refusal()
             : fetch.TimedOut()           ? QLatin1String(kStalledStatus)
                                          : QString();
    // An answer such as 404 or 403 will not change, nor a refused redirection; a
    // lost connection or a busy server may.
    if ((code >= 400 && code < 500) || !fetch.Refusal().isEmpty() || attempt >= kSegmentTries ||
        !Sleep(1'000'000LL * attempt))
      break;
  }
  // End also cuts the wait between tries short; that is an ending, not a failure, so no cause is
  // set.
  if (m_end.load() != 0)
    return 1;
  Fail(address, status, {});
  return -1;
}

int CLiveSegmentFeed::FetchKey(const QString& address, QByteArray& key)
{
  // Only the last key is kept, which spares a request per segment while the key's address stays
  // the same.
  if (address == m_keyAddress && !m_key.isEmpty()) {
    key = m_key;
    return 0;
  }
  QString problem;
  for (int attempt = 1;; ++attempt) {
    if (!ReadyToFetch())
      return 1;
    CWebFetch fetch(&m_fetchCancel);
    fetch.SetTimeoutSeconds(kSegmentTimeoutSeconds);
    fetch.SetHeaders(m_headers);
    fetch.SetCookies(m_playlist.Cookies());
    QByteArray body;
    const int result = fetch.Get(address, kMaxKeyBytes, body);
    if (m_end.load() != 0)
      return 1;
    // The decrement offsets the loop's own increment, so that a pause uses up no try.
    if (result == CWebFetch::kCancelled) {
      --attempt;
      continue;
    }
    const unsigned code = fetch.StatusCode();
    if (result == CWebFetch::kOk) {
      if (!IsWebAddress(fetch.EffectiveUrl().isEmpty() ? address : fetch.EffectiveUrl())) {
        problem = QStringLiteral("redirected to an address that is not http or https");
        break;
      }
      // A complete answer of any other size is not asked for again: it ends the tries with its
      // size in the message.
      if (body.size() == SegmentCipher::kKeyBytes) {
        m_keyAddress = address;
        m_key = body;
        key = m_key;
        return 0;
      }
      problem = QStringLiteral("the key is %1 bytes, not %2").arg(body.size()).arg(SegmentCipher::kKeyBytes);
      break;
    }
    // A server that answered but whose answer was refused: far too large for a key.
    if (code >= 200 && code < 300) {
      problem = QStringLiteral("the answer is no %1-byte key").arg(SegmentCipher::kKeyBytes);
      break;
    }
    problem = code >= 400                  ? HttpStatusText(code)
              : !fetch.Refusal().isEmpty() ? fetch.Refusal()
                                           : QStringLiteral("no answer");
    if ((code >= 400 && code < 500) || !fetch.Refusal().isEmpty() || attempt >= kSegmentTries ||
        !Sleep(1'000'000LL * attempt))
      break;
  }
  if (m_end.load() != 0)
    return 1;
  Fail({}, {}, QStringLiteral("the stream's key cannot be read: %1: %2").arg(problem, ShownAddress(address)));
  return -1;
}

int CLiveSegmentFeed::Decrypt(const WebSegmentKey& key, int64_t sequence, const QString& address, QByteArray& bytes)
{
  if (key.method.isEmpty())
    return 0;
  // Asked again although CanRead has tested the first playlist: a reload can list segments under
  // another kind of key.
  if (!FeedableKey(key)) {
    Fail({}, {},
         QStringLiteral("the stream turned to %1 encryption, which cannot be recorded: %2")
             .arg(key.method, ShownAddress(address)));
    return -1;
  }
  QByteArray secret;
  if (const int fetched = FetchKey(key.address, secret); fetched != 0)
    return fetched;
  // In HLS a key without an IV uses the segment's media sequence number, so the caller must pass
  // that number and not the index in the list.
  const QByteArray iv = SegmentCipher::SegmentIv(key.iv, sequence);
  QByteArray plain;
  if (iv.isEmpty() || !SegmentCipher::DecryptAes128(secret, iv, bytes, plain)) {
    Fail({}, {},
         iv.isEmpty()
             ? QStringLiteral("the stream's key gives an IV that is no 128-bit number: %1").arg(key.iv)
             : QStringLiteral("a segment cannot be decrypted with the stream's key: %1").arg(ShownAddress(address)));
    return -1;
  }
  // The caller's bytes are replaced only after success; on a failure they are still encrypted.
  bytes = std::move(plain);
  return 0;
}

QString CLiveSegmentFeed::SegmentName(const QString& address) const
{
  const QString which = m_playlist.DescribeSegment(address);
  return QStringLiteral("%1 (%2)").arg(which.isEmpty() ? QStringLiteral("a segment") : which, ShownAddress(address));
}

void CLiveSegmentFeed::Queue(QByteArray bytes)
{
  const std::lock_guard lock(m_mutex);
  // Counted before the move, which may leave nothing to count.
  m_queuedBytes += bytes.size();
  m_queue.push_back(std::move(bytes));
}

void CLiveSegmentFeed::Loop()
{
  // Holds a media sequence number, not an index, so it stays right when a reload shifts the list.
  // A live playlist that starts at 100 with 8 segments begins at 105, and one with 2 segments
  // begins at 100. A finished one starts at the chosen index, held within the list; an index equal
  // to its size feeds nothing.
  int64_t next =
      m_playlist.MediaSequence() + (m_live ? std::max<int64_t>(0, m_playlist.Segments().size() - kLiveStartSegments)
                                           : std::clamp<int64_t>(m_firstSegment, 0, m_playlist.Segments().size()));
  int failedReloads = 0;
  for (;;) {
    const QStringList segments = m_playlist.Segments();
    const std::vector<int64_t> durations = m_playlist.SegmentDurationsUs();
    const std::vector<WebSegmentSource> sources = m_playlist.SegmentSources();
    const int64_t sequence = m_playlist.MediaSequence();
    // With 105 due and a playlist that now starts at 108, three segments are lost.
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
    // Turns the sequence number into an index of this round's list: with 108 due, a list of 8
    // segments from 103 is read from index 5. When nothing new is listed, the body does not run
    // and grew stays false.
    for (int64_t i = next - sequence; i < segments.size(); ++i) {
      if (m_end.load() != 0 || TimeUp())
        return;
      // The encoder is behind: wait for it rather than hold the whole stream in memory.
      for (;;) {
        {
          // The lock is released before the sleep, or Take could not drain the queue. The test
          // comes before the fetch, so the queue can pass the limit by what is added next.
          const std::lock_guard lock(m_mutex);
          if (m_queuedBytes < kMaxQueuedBytes)
            break;
        }
        if (!Sleep(100'000))
          return;
      }
      const WebSegmentSource source = i < static_cast<int64_t>(sources.size()) ? sources[i] : WebSegmentSource();
      // m_sentMap starts empty, so segments without an initialisation segment skip this block. A
      // change is accepted only while no segment has been queued; later it ends the feed with a
      // note, not a failure.
      if (source.mapAddress != m_sentMap) {
        if (m_sentSegments > 0) {
          // Fragments after another initialisation segment would not fit the file written so far.
          const std::lock_guard lock(m_mutex);
          m_endNote = QStringLiteral("the recording ended where the stream changed its initialisation segment");
          return;
        }
        QByteArray init;
        if (FetchSegment(source.mapAddress, init) != 0)
          return;
        if (!source.mapKey.method.isEmpty() && source.mapKey.iv.isEmpty()) {
          // No sequence number belongs to an initialisation segment: its IV must be stated.
          Fail({}, {},
               QStringLiteral("the initialisation segment is encrypted without an IV: %1")
                   .arg(ShownAddress(source.mapAddress)));
          return;
        }
        // The 0 stands in for a sequence number and is not needed for the IV, as a key without one
        // was turned away above.
        if (Decrypt(source.mapKey, 0, source.mapAddress, init) != 0)
          return;
        if (const QString damage = CheckInitSegment(init); !damage.isEmpty()) {
          Fail({}, {},
               QStringLiteral("the initialisation segment %1: %2").arg(damage, ShownAddress(source.mapAddress)));
          return;
        }
        // Remembered only once fetched, decrypted and checked, so that later segments with the
        // same address do not send it again.
        m_sentMap = source.mapAddress;
        Queue(std::move(init));
      }
      const int64_t listedUs = i < static_cast<int64_t>(durations.size()) ? durations[i] : 0;
      // Where the segment starts on the playlist's clock, for the gap it may leave.
      int64_t atUs = 0;
      // Adds up the listed lengths before this segment, from the start of the list even when the
      // feed began later: index 3 after three segments of 4 s gives 12 s.
      for (int64_t before = 0; before < i && before < static_cast<int64_t>(durations.size()); ++before)
        atUs += durations[before];
      const QString which = m_playlist.DescribeSegment(segments[i]);
      QByteArray bytes;
      if (const int fetched = FetchSegment(segments[i], bytes); fetched != 0) {
        if (fetched < 0)
          m_segmentFault = true;
        // A positive result means the feed was ended, which is no gap. Without gaps allowed, the
        // cause that FetchSegment set stays for the caller.
        if (fetched > 0 || !m_allowGaps)
          return;
        // Has to be read before NoteGap, which clears it.
        const QString status = FailedStatus().isEmpty() ? QStringLiteral("no answer") : FailedStatus();
        NoteGap(DescribeSegmentGap(which.isEmpty() ? QStringLiteral("a segment") : which, status, listedUs / 1e6,
                                   atUs / 1e6),
                listedUs);
        // The next segment does not continue the last one fed, so its check must not hold the jump
        // against it. The sequence number due is not advanced here; gaps are allowed only for a
        // finished playlist, which is passed through once.
        m_afterGap = true;
        continue;
      }
      // A failure here ends the feed even where gaps are allowed; only a failed fetch or a failed
      // check becomes a gap.
      if (Decrypt(source.key, sequence + i, segments[i], bytes) != 0)
        return;
      // Checked before the encoder sees it: a status 200 can still carry an
      // error page, nothing, or a body cut short. A live stream's joins are
      // left alone: its edge may jump where a finished list may not.
      const double listed = listedUs > 0 ? listedUs / 1e6 : -1;
      // A gap's text names the segment by its place; the address is in the failure of a run without gaps.
      const QString name = m_allowGaps && !which.isEmpty() ? which : SegmentName(segments[i]);
      if (const QString damage = m_check.Check(bytes, !source.mapAddress.isEmpty(), listed, source.exactDuration,
                                               m_live || source.discontinuity || m_afterGap,
                                               !m_live && i + 1 == segments.size(), name, m_previousName);
          !damage.isEmpty()) {
        if (!m_allowGaps) {
          m_segmentFault = true;
          Fail({}, {}, damage);
          return;
        }
        // A segment cut short is fed for what it holds; a damaged one is left out.
        const double shortfall = m_check.Shortfall();
        // For a segment listed at 4 s, a shortfall of 1.5 s notes 1.5 s missing and the segment is
        // still queued. A shortfall of 0 notes the whole 4 s, and the segment is skipped.
        NoteGap(DescribeSegmentGap(damage, {}, shortfall > 0 ? shortfall : listed, atUs / 1e6),
                shortfall > 0 ? static_cast<int64_t>(shortfall * 1e6) : listedUs);
        if (shortfall <= 0) {
          m_afterGap = true;
          continue;
        }
      }
      m_afterGap = false;
      m_previousName = name;
      Queue(std::move(bytes));
      ++m_sentSegments;
      m_fedUs += i < static_cast<int64_t>(durations.size()) ? durations[i] : 0;
      next = sequence + i + 1;
      grew = true;
      // The segment that reaches the limit is fed whole: a limit of 10 s with segments of 4 s ends
      // after three of them, at 12 s.
      if (m_limitUs > 0 && m_fedUs.load() >= m_limitUs)
        return;
    }
    // A finished playlist ends with its last segment; a live stream once it says it has ended.
    if (!m_playlist.IsLive())
      return;
    // As players do: a target duration after the playlist changed, half of it while it does not.
    const int64_t target = m_playlist.TargetDurationUs() > 0 ? m_playlist.TargetDurationUs() : kDefaultTargetUs;
    // With a target of 6 s, the next reload comes after 6 s when segments were queued in this
    // round and after 3 s when none were.
    if (!Sleep(grew ? target : target / 2))
      return;
    // Watches m_end directly, since only a live stream gets this far and its feed is never paused.
    const int reloaded = m_playlist.Reload(&m_end);
    if (reloaded > 0)
      return;
    if (reloaded < 0) {
      // Counts failures in a row: the fifth ends the feed with the playlist's own error, and a
      // good reload sets the count back to 0. After an earlier failure the loop goes round again,
      // so the wait above comes before the next try.
      if (++failedReloads >= kPlaylistTries) {
        Fail({}, {}, m_playlist.Error());
        return;
      }
      continue;
    }
    failedReloads = 0;
  }
}
