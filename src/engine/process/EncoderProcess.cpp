#include "engine/process/EncoderProcess.h"

#include "engine/hls/PreparedPlaylist.h"
#include "engine/tools/RunPause.h"
#include "engine/web/FeedSocket.h"
#include "engine/web/LiveSegmentFeed.h"

#include "engine/tools/IEncoderProgressSink.h"
#include "engine/tools/MediaTools.h"
#include "media/EncodeJob.h"
#include "services/Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kPollMs = 100;
constexpr int kKillAfterTerminateMs = 2000;
// A discarded output needs no orderly end: the stop must be felt at once.
constexpr int kKillDiscardedAfterMs = 500;
constexpr qsizetype kErrorTailBytes = 8192;
// What the encoder's input pipe holds at most before the feed waits.
constexpr qint64 kFeedPipeBytes = 4 * 1024 * 1024;
constexpr int kErrorTailLines = 12;

bool EncoderExists(const QString& path)
{
  if (path.isEmpty())
    return false;
  if (QFileInfo(path).isAbsolute())
    return QFileInfo(path).isFile();
  return !QStandardPaths::findExecutable(path).isEmpty();
}

std::atomic<int> g_defaultStopGraceMs{10000};

bool StopRequested(const std::atomic<int>* stopFlag)
{
  return stopFlag && stopFlag->load() != 0;
}

}  // namespace

CEncoderProcess::CEncoderProcess(IEncoderProgressSink* sink) : m_sink(sink), m_stopGraceMs(g_defaultStopGraceMs.load())
{
}

void CEncoderProcess::SetDefaultStopGraceMs(int ms)
{
  g_defaultStopGraceMs = ms;
}

QStringList CEncoderProcess::EncoderArguments(const CEncodeJob& job)
{
  // Global options first: after the output they would count as trailing options.
  QStringList arguments{QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-nostats")};
  arguments += BuildEncoderArguments(job).arguments;
  return arguments;
}

int64_t CEncoderProcess::TotalDurationFor(const CEncodeJob& job, int64_t inputDuration)
{
  if (job.outputDuration > 0)
    return job.outputDuration * 1000;
  if (inputDuration <= 0)
    return 0;
  const int64_t seek = job.input1Seek > 0 ? job.input1Seek * 1000 : 0;
  return std::max<int64_t>(0, inputDuration - seek);
}

int CEncoderProcess::OnCopyData(int event, const EncoderProgress& block)
{
  if (!m_sink)
    return -1;
  m_last = block;
  switch (event) {
    case kEncoderStarted:
      m_sink->StoreEncoderProgress(block);
      return 0;
    case kEncoderProgress:
      if (StopRequested(m_stopFlag))
        return 1;
      m_sink->StoreEncoderProgress(block);
      m_sink->NotifyEncoderProgress();
      return 0;
    case kEncoderFinished:
      m_sink->StoreEncoderProgress(block);
      m_sink->NotifyEncoderProgress();
      return 0;
    default:
      return -1;
  }
}

bool CEncoderProcess::HandleChannelBytes(const QByteArray& bytes)
{
  bool stop = false;
  for (const ProgressBlock& block : m_parser.Feed(bytes)) {
    EncoderProgress progress = m_last;
    // A fed run counts what it fed ahead of the encoder: its time never goes back.
    if (block.outTimeUs >= 0)
      progress.currentTime = m_feed ? std::max(block.outTimeUs, m_last.currentTime) : block.outTimeUs;
    if (block.totalSize >= 0)
      progress.currentSize = block.totalSize;
    m_last = progress;
    if (!m_sink)
      continue;
    if (block.end)
      m_sink->OnEncoderOutputEnded(block.outTimeUs, block.frames);
    if (!m_started) {
      m_started = true;
      OnCopyData(kEncoderStarted, progress);
    }
    if (OnCopyData(block.end ? kEncoderFinished : kEncoderProgress, progress) == 1)
      stop = true;
  }
  return stop;
}

void CEncoderProcess::AppendErrorBytes(const QByteArray& bytes)
{
  if (bytes.isEmpty())
    return;
  m_log.Feed(bytes);
  m_errorTail += bytes;
  if (m_errorTail.size() > kErrorTailBytes)
    m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

bool CEncoderProcess::PassFeed(QProcess& process, bool inputClosed)
{
  if (inputClosed)
    return true;
  const bool ended = m_feed->Finished();
  while (process.bytesToWrite() < kFeedPipeBytes) {
    const QByteArray bytes = m_feed->Take(1024 * 1024);
    if (bytes.isEmpty())
      break;
    process.write(bytes);
  }
  if (!ended)
    return false;
  // Everything fed is in the pipe's buffer: the end of the input is the end of the recording.
  for (QByteArray bytes = m_feed->Take(kFeedPipeBytes); !bytes.isEmpty(); bytes = m_feed->Take(kFeedPipeBytes))
    process.write(bytes);
  process.closeWriteChannel();
  return true;
}

void CEncoderProcess::ReportFed(int64_t totalUs)
{
  int64_t fed = m_feed->FedUs();
  if (totalUs > 0)
    fed = std::min(fed, totalUs);
  if (!m_sink || fed <= m_last.currentTime)
    return;
  // The encoder reports nothing while it waits for input, and it writes all it was fed before it ends.
  EncoderProgress progress = m_last;
  progress.currentTime = fed;
  if (!m_started) {
    m_started = true;
    OnCopyData(kEncoderStarted, progress);
  }
  OnCopyData(kEncoderProgress, progress);
}

void CEncoderProcess::Suspend(QProcess& process, bool on)
{
  SuspendChild(process.processId(), on);
  for (CLiveSegmentFeed* feed : {m_feed, m_audioFeed}) {
    if (feed)
      feed->SetPaused(on);
  }
}

QString CEncoderProcess::ErrorTail() const
{
  QString text = QString::fromLocal8Bit(m_errorTail);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() > kErrorTailLines)
    lines = lines.mid(lines.size() - kErrorTailLines);
  return lines.join(QLatin1Char('\n'));
}

int CEncoderProcess::Run(CEncodeJob& job, const std::atomic<int>* stopFlag)
{
  m_stopFlag = stopFlag;
  m_last = EncoderProgress();
  m_parser = CProgressChannelParser();
  m_started = false;
  m_stopAsked = false;
  m_errorTail.clear();
  m_log = CEncoderLogScanner();
  m_exitCode = -1;
  m_silent = false;

  const QString encoder = m_encoderPath.isEmpty() ? GetMediaTools().encoderPath : m_encoderPath;
  if (!EncoderExists(encoder)) {
    m_errorTail = "media encoding module is missing";
    if (m_sink)
      m_sink->OnEncoderEnded(-1, ErrorTail(), m_log);
    return -1;
  }
  job.Normalize();
  if (StopRequested(stopFlag))
    return 1;
  m_last.totalDuration = TotalDurationFor(job, m_sink ? m_sink->KnownDuration(job.input1Path) : 0);
  // A playlist is read through its normalised copy: the run's own, else one
  // that lives for this encoder run.
  CPreparedPlaylist playlist;
  CEncodeJob toolJob = job;
  QString playlistFailure;
  if (!(m_playlist && ApplyPreparedPlaylist(toolJob, *m_playlist)) &&
      UsePreparedPlaylist(toolJob, playlist, &playlistFailure) != 0) {
    m_errorTail = playlistFailure.toLocal8Bit();
    if (m_sink)
      m_sink->OnEncoderEnded(-1, ErrorTail(), m_log);
    return -1;
  }

  if (m_sink)
    m_sink->OnEncoderStarting();
  QProcess process;
  process.setProgram(encoder);
  process.setArguments(EncoderArguments(toolJob));
  // A group of its own: Ctrl+C in a terminal reaches only the front end, which
  // stops the encoder with "q" so that the task ends "Canceled", not "Failed".
  TieChildToParent(process, true);
  process.start();
  if (!process.waitForStarted(-1)) {
    m_errorTail = process.errorString().toLocal8Bit();
    if (m_sink) {
      OnCopyData(kEncoderFinished, m_last);
      m_sink->OnEncoderEnded(-1, ErrorTail(), m_log);
    }
    return -1;
  }

  // A kept output gets the grace to be finished; a discarded one is ended at once.
  CStopSequence stop(m_keepOutputOnStop ? m_stopGraceMs : 0,
                     m_keepOutputOnStop ? kKillAfterTerminateMs : kKillDiscardedAfterMs);
  if (m_feed)
    m_feed->Start();
  if (m_audioFeed)
    m_audioFeed->Start();
  bool inputClosed = false;
  bool gateOpen = !m_gate;
  auto grew = std::chrono::steady_clock::now();
  int64_t grownTime = -1, grownSize = -1;
  CPauseFollower pause(m_pause);
  for (;;) {
    const bool finished = process.waitForFinished(kPollMs);
    const bool stopReply = HandleChannelBytes(process.readAllStandardOutput());
    AppendErrorBytes(process.readAllStandardError());
    if (finished || process.state() == QProcess::NotRunning)
      break;
    // A stop continues a suspended encoder first, so that it can end in order.
    switch (pause.Follow(!m_stopAsked && !stopReply && !StopRequested(stopFlag))) {
      case CPauseFollower::Step::Suspend:
        Suspend(process, true);
        break;
      case CPauseFollower::Step::Continue:
        Suspend(process, false);
        grew += pause.LastPause();
        break;
      case CPauseFollower::Step::None:
        break;
    }
    if (m_last.currentTime != grownTime || m_last.currentSize != grownSize || !m_started) {
      grownTime = m_last.currentTime;
      grownSize = m_last.currentSize;
      grew = std::chrono::steady_clock::now();
    } else if (m_silenceLimitMs > 0 && !m_stopAsked && !pause.Suspended() &&
               std::chrono::steady_clock::now() - grew > std::chrono::milliseconds(m_silenceLimitMs)) {
      // Its output is thrown away: ended at once, as a stop would.
      m_silent = true;
      m_stopAsked = true;
      process.write("q");
      stop.Begin();
    }
    if (!gateOpen) {
      const int verdict = m_gate();
      if (verdict < 0) {
        process.kill();
        process.waitForFinished(-1);
        m_log.Finish();
        return 2;
      }
      if (verdict > 0) {
        gateOpen = true;
        // The input's length may be known only now.
        m_last.totalDuration = TotalDurationFor(job, m_sink ? m_sink->KnownDuration(job.input1Path) : 0);
      }
    }
    if (m_feed) {
      inputClosed = PassFeed(process, inputClosed);
      // A finished stream is fetched ahead of the encoder: only what it wrote counts.
      if (m_feed->IsLive())
        ReportFed(m_last.totalDuration);
    }
    if (m_audioFeed) {
      // The picture and its audio end together: a recording missing either from some point on has a hole.
      // The two feeds of a finished stream end each at its own last segment, unless one fails.
      const auto ends = [](const CLiveSegmentFeed& feed) {
        return feed.Finished() && (feed.IsLive() || feed.Failed());
      };
      if (m_feed && ends(*m_feed))
        m_audioFeed->End();
      if (m_feed && ends(*m_audioFeed))
        m_feed->End();
      m_audioSocket->Pass(*m_audioFeed);
    }
    if (!m_stopAsked && (stopReply || StopRequested(stopFlag))) {
      m_stopAsked = true;
      // "q" makes the encoder stop reading and close the file properly; a
      // fed encoder reads its input instead, and finishes at the input's end.
      if (m_audioFeed)
        m_audioFeed->End();
      if (m_feed)
        m_feed->End();
      else
        process.write("q");
      stop.Begin();
    }
    if (stop.Advance(process))
      break;
  }
  if (m_feed)
    m_feed->End();
  if (m_audioFeed) {
    m_audioFeed->End();
    m_audioSocket->Close();
  }
  HandleChannelBytes(process.readAllStandardOutput());
  AppendErrorBytes(process.readAllStandardError());
  m_log.Finish();

  const bool normalExit = process.exitStatus() == QProcess::NormalExit;
  m_exitCode = normalExit ? process.exitCode() : -1;
  if (!normalExit && !m_stopAsked) {
    // Its last log line would tell nothing of why it ended.
#ifdef Q_OS_UNIX
    AppendErrorBytes(QStringLiteral("\nencoder was killed (signal %1)").arg(process.exitCode()).toLocal8Bit());
#else
    AppendErrorBytes("\nencoder crashed");
#endif
  }
  if (m_sink)
    OnCopyData(kEncoderFinished, m_last);
  int result = normalExit && m_exitCode == 0 ? 0 : -1;
  if (m_stopAsked || StopRequested(stopFlag))
    result = 1;
  if (m_silent && !StopRequested(stopFlag)) {
    result = -1;
    AppendErrorBytes(QStringLiteral("\nthe input stalled: the output did not grow for %1 s")
                         .arg(m_silenceLimitMs / 1000)
                         .toLocal8Bit());
  }
  if (m_sink)
    m_sink->OnEncoderEnded(result, ErrorTail(), m_log);
  return result;
}
