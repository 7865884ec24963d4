// The web input of a run: its playlist, its audio rendition and its failed segments.
#include "engine/run/ConvertRunner.h"

#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/hls/PreparedPlaylist.h"
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "engine/web/LiveSegmentFeed.h"
#include "engine/web/WebFetch.h"
#include "engine/web/WebPlaylist.h"
#include "engine/web/WebRelay.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "media/WebAddress.h"
#include "media/WebCookies.h"

RunOutcome CConvertRunner::ReadWebInput()
{
  m_web = std::make_unique<CWebPlaylist>();
  m_web->SetCookies(m_task.requestCookies);
  const int loaded =
      m_web->Load(m_task.inputPath, m_task.requestHeaders, m_task.variantChoice, m_task.audioChoice, m_stopFlag);
  if (loaded > 0 || Stopped())
    return RunOutcome::Canceled;
  if (loaded < 0 || m_task.ProbeWebInput(*m_web, m_stopFlag) != 0) {
    if (Stopped())
      return RunOutcome::Canceled;
    m_task.SetFailureDetail(loaded < 0 ? m_web->Error() : m_task.inputInfo.failureDetail);
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  if (m_task.HasRequestSecrets()) {
    m_relay = std::make_unique<CWebRelay>(m_task.requestHeaders, m_task.requestCookies);
    QString failure;
    if (!m_relay->Start(&failure)) {
      m_task.SetFailureDetail(failure);
      SetError(kErrorInputUnsupported);
      return RunOutcome::Failed;
    }
  }
  m_webAudio = CMediaInfo();
  m_webAudioList.reset();
  m_webAudioHeaders = m_task.requestHeaders;
  m_webCookiesDiffer = m_web->CookiesDifferByRequest();
  if (m_web->AudioAddress().isEmpty()) {
    m_task.recording = m_web->IsLive();
    return RunOutcome::Completed;
  }
  // The audio of a live stream, or of one whose headers must stay off the
  // encoder's command line, is read by the run where it can be; its
  // addresses tell the cookies a tool reading it itself may send.
  std::unique_ptr<CWebPlaylist> audio;
  if (m_web->IsLive() || m_task.HasRequestSecrets()) {
    audio = std::make_unique<CWebPlaylist>();
    audio->SetCookies(m_task.requestCookies);
    if (audio->Load(m_web->AudioAddress(), m_task.requestHeaders, -1, -1, m_stopFlag) != 0)
      audio.reset();
    if (Stopped())
      return RunOutcome::Canceled;
  }
  if (audio) {
    m_webAudioHeaders = audio->ToolHeaders(m_task.requestHeaders);
    m_webCookiesDiffer = m_webCookiesDiffer || audio->CookiesDifferByRequest();
  } else if (!m_task.requestCookies.isEmpty()) {
    m_webAudioHeaders =
        WithCookieHeader(m_task.requestHeaders,
                         CookieHeaderValue(CookiesForAll(m_task.requestCookies, QStringList{m_web->AudioAddress()})));
  }
  CProbeRequest request;
  request.timeoutMs = kWebProbeTimeoutMs;
  const QString audioInput = m_relay ? m_relay->Serve(m_web->AudioAddress(), true) : m_web->AudioAddress();
  if (RunProbe(m_webAudio, audioInput, request, m_stopFlag,
               WebInputOptions(m_relay ? RequestHeaders() : m_webAudioHeaders)) != 0) {
    if (Stopped())
      return RunOutcome::Canceled;
    m_task.SetFailureDetail(
        QStringLiteral("the audio of the stream cannot be read: %1").arg(ShownAddress(m_web->AudioAddress())));
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  // Not readable here: the encoder's own reader takes the audio as before.
  if (audio && CLiveSegmentFeed::CanRead(*audio) && audio->IsLive() == m_web->IsLive() &&
      CLiveSegmentFeed::InputFormat(*audio).isEmpty())
    m_webAudioList = std::move(audio);
  m_task.recording = m_web->IsLive();
  return RunOutcome::Completed;
}

bool CConvertRunner::FeedsWebInput() const
{
  return m_web && CLiveSegmentFeed::CanFeed(*m_web, true) && (m_web->AudioAddress().isEmpty() || m_webAudioList);
}

bool CConvertRunner::FeedsFinishedWebInput() const
{
  // A run that leaves out what it cannot fetch must fetch each segment itself.
  return m_web && !m_web->IsLive() && (m_task.HasRequestSecrets() || m_task.allowGaps) &&
         !m_web->Segments().isEmpty() && CLiveSegmentFeed::CanRead(*m_web, true) &&
         (m_web->AudioAddress().isEmpty() || m_webAudioList);
}

namespace {

// Where the feed of a finished playlist starts for a cut at `seekMs`: the
// segment that holds it, and the seek the encoder is given instead, on the
// clock of what it is fed. A pipe cannot seek: the encoder drops what comes
// before the cut. The cut is the stream's own time where the probe found when
// the stream starts (`startUs`), so that it falls on the very frame the
// encoder's own reader would start at; else it counts from the start of the
// segment the feed starts at, as the playlist gives the segments' lengths.
struct FedCut {
  int64_t firstSegment = 0;
  int64_t seekShiftMs = 0;
  bool streamClock = false;  // the seek is a time of the stream's own ("-seek_timestamp 1")
};

FedCut CutOfFedStream(const CWebPlaylist& playlist, int64_t seekMs, int64_t startUs)
{
  FedCut cut;
  const std::vector<int64_t>& durations = playlist.SegmentDurationsUs();
  int64_t offsetUs = 0;
  for (size_t i = 0; i + 1 < durations.size() && offsetUs + durations[i] <= seekMs * 1000; ++i) {
    offsetUs += durations[i];
    ++cut.firstSegment;
  }
  cut.streamClock = startUs > 0;
  cut.seekShiftMs = cut.streamClock ? startUs / 1000 : -(offsetUs / 1000);
  return cut;
}

}  // namespace

void CConvertRunner::FeedFinishedWebInput(CEncodeJob& pass)
{
  m_fedFirstSegment = 0;
  m_fedAudioFirstSegment = 0;
  m_fedSeekShiftMs = 0;
  if (!FeedsFinishedWebInput() || pass.input1Path != m_web->MediaAddress())
    return;
  pass.input1Path = QLatin1String(kFedWebInput);
  pass.input1Options = QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("pipe")};
  pass.input1Format = CLiveSegmentFeed::InputFormat(*m_web);
  pass.closeInputGaps = m_task.allowGaps;
  if (pass.input1Seek > 0) {
    const FedCut cut = CutOfFedStream(*m_web, pass.input1Seek, m_task.inputInfo.startTime);
    m_fedFirstSegment = cut.firstSegment;
    m_fedSeekShiftMs = cut.seekShiftMs;
    if (cut.streamClock)
      pass.input1Options << QStringLiteral("-seek_timestamp") << QStringLiteral("1");
    pass.input1Seek += cut.seekShiftMs;
  }
  if (m_webAudioList && pass.input2Path == m_web->AudioAddress()) {
    pass.input2Path = QLatin1String(kFedAudioInput);
    pass.input2Options = QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("tcp")};
    // The sound is cut where the picture is, on its own segments and clock.
    if (pass.input2Seek > 0) {
      const FedCut cut = CutOfFedStream(*m_webAudioList, pass.input2Seek, m_webAudio.startTime);
      m_fedAudioFirstSegment = cut.firstSegment;
      if (cut.streamClock)
        pass.input2Options << QStringLiteral("-seek_timestamp") << QStringLiteral("1");
      pass.input2Seek += cut.seekShiftMs;
    }
  }
}

void CConvertRunner::ApplyWebInput(CEncodeJob& job) const
{
  if (!m_web)
    return;
  // A finished stream the run feeds the encoder is left to FeedFinishedWebInput.
  const bool relayed = m_relay && !FeedsFinishedWebInput();
  if (FeedsWebInput()) {
    // The run reads the stream itself and pipes it to the encoder, so that a
    // stop ends the input and the encoder finishes the file even when the
    // stream has stopped growing; the encoder reads nothing else.
    job.input1Path = QLatin1String(kFedWebInput);
    job.input1Options = QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("pipe")};
    job.input1Format = CLiveSegmentFeed::InputFormat(*m_web);
  } else if (relayed) {
    // The headers stay with the relay: the tool reads the media from it.
    job.input1Path = m_relay->Serve(m_web->MediaAddress(), !m_web->IsPlainMedia());
    job.input1Options = WebInputOptions({});
  } else {
    job.input1Path = m_web->MediaAddress();
    job.input1Options = WebInputOptions(m_web->ToolHeaders(m_task.requestHeaders));
  }
  if (FeedsWebInput() && m_webAudioList && job.input2Path == m_web->AudioAddress()) {
    job.input2Path = QLatin1String(kFedAudioInput);
    job.input2Options = QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("tcp")};
  } else if (relayed && IsWebAddress(job.input2Path)) {
    job.input2Path = m_relay->Serve(job.input2Path, true);
    job.input2Options = WebInputOptions({});
  } else if (IsWebAddress(job.input2Path)) {
    job.input2Options = WebInputOptions(m_webAudioHeaders);
  }
  if (m_web->IsLive() && m_task.recordForMs > 0)
    job.outputDuration = m_task.recordForMs;
}

QString CConvertRunner::WebAddressRead(const QString& address) const
{
  return m_relay ? m_relay->Original(address) : address;
}

QString CConvertRunner::WebSegmentFailure() const
{
  const QString which = m_web ? m_web->DescribeSegment(m_failedSegment) : QString();
  if (m_failedSegmentStatus == QLatin1String(CLiveSegmentFeed::kStalledStatus))
    return QStringLiteral("%1 stalled: %2")
        .arg(which.isEmpty() ? QStringLiteral("a segment") : which, ShownAddress(m_failedSegment));
  const QString status = m_failedSegmentStatus.isEmpty() ? QStringLiteral("no answer") : m_failedSegmentStatus;
  return QStringLiteral("%1 failed: %2: %3")
      .arg(which.isEmpty() ? QStringLiteral("a segment") : which, status, ShownAddress(m_failedSegment));
}

double CConvertRunner::LongestInputSegmentSeconds() const
{
  double longest = 0;
  if (m_web && !m_web->IsLive() && !m_web->HasDiscontinuity()) {
    for (const int64_t us : m_web->SegmentDurationsUs())
      longest = std::max(longest, us / 1e6);
  } else if (!m_web && m_playlist && !m_playlist->HasDiscontinuity()) {
    for (const PlaylistSegment& segment : m_playlist->Segments())
      longest = std::max(longest, segment.duration);
  }
  return longest;
}

QString CConvertRunner::StalledWebFailure(const QString& lastOpened, int64_t outputUs) const
{
  if (!m_web || m_web->Segments().isEmpty())
    return QStringLiteral("the stream stalled");
  if (const QString which = m_web->DescribeSegment(lastOpened); !which.isEmpty())
    return QStringLiteral("%1 stalled: %2").arg(which, ShownAddress(lastOpened));
  const std::vector<int64_t>& durations = m_web->SegmentDurationsUs();
  int64_t at = std::max<int64_t>(0, outputUs) + std::max<int64_t>(0, m_task.options.cutStart) * 1000;
  qsizetype index = 0;
  for (; index + 1 < m_web->Segments().size() && index < qsizetype(durations.size()) && at >= durations[index]; ++index)
    at -= durations[index];
  return QStringLiteral("%1 stalled: %2")
      .arg(m_web->DescribeSegment(m_web->Segments()[index]), ShownAddress(m_web->Segments()[index]));
}

QString CConvertRunner::AskSegmentAgain(const QString& address) const
{
  CWebFetch fetch(m_stopFlag);
  fetch.SetTimeoutSeconds(CWebPlaylist::kFetchTimeoutSeconds);
  fetch.SetHeaders(m_task.requestHeaders);
  fetch.SetCookies(m_task.requestCookies);
  QByteArray body;
  if (fetch.Get(address, CLiveSegmentFeed::kMaxSegmentBytes, body) == CWebFetch::kOk)
    return {};
  if (!fetch.Refusal().isEmpty())
    return fetch.Refusal();
  if (fetch.StatusCode() >= 400)
    return HttpStatusText(fetch.StatusCode());
  return fetch.TimedOut() ? QLatin1String(CLiveSegmentFeed::kStalledStatus) : QString();
}
