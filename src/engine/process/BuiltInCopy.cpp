/*
 * Runs a copy-only job in a helper process and reports to the sink as an encoder run would. Fits
 * is the gate: Run and Request do not check the job again, so a caller must ask it first. Run
 * resolves playlists, takes a helper from the pool, sends it the tokens Request builds, then polls
 * its messages while following the pause, the stop flag and a silence limit. A helper goes back to
 * the pool only after it has answered the request.
 */
#include "engine/process/BuiltInCopy.h"

#include "engine/hls/PreparedPlaylist.h"
#include "engine/process/EncoderProcess.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/MediaTools.h"
#include "engine/tools/RunPause.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "services/Process.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

namespace {

// Bounds each wait for a message, so a stop, a pause or the silence limit is noticed even while
// the helper says nothing.
constexpr int kPollMs = 100;
// Shared by all runs and read once as a run's loop begins: a change does not affect a loop already
// going.
std::atomic<int> g_silenceLimitMs{60000};
constexpr char kSilentHelper[] = "the built-in copy stopped answering";
// A stopped copy ends its file at once; one that does not answer by then is
// ended like any child that ignores a stop.
constexpr int kStopAnswerMs = 5000;
constexpr int kKillAfterTerminateMs = 2000;
constexpr qsizetype kErrorTailBytes = 8192;
constexpr int kErrorTailLines = 12;

// Containers the helper writes with the encoder's defaults, byte for byte
// (Matroska, WebM and Ogg but for the identifiers each run draws anew).
bool HelperWritesFormat(const QString& format)
{
  static constexpr const char* kFormats[] = {
      "mp4",  "mov", "ipod", "3gp",  "3g2", "f4v", "mpegts", "matroska", "webm", "flv", "avi", "asf",  "nut",
      "mpeg", "vob", "dvd",  "adts", "mp3", "mp2", "ac3",    "flac",     "ogg",  "oga", "ogv", "opus",
  };
  // The comparison is exact and case-sensitive: "mp4" fits, "MP4" or an empty name does not.
  return std::any_of(std::begin(kFormats), std::end(kFormats),
                     [&format](const char* name) { return format == QLatin1String(name); });
}

// Only -2 or the disabled flag drops a stream. Another negative index keeps it without naming
// which one; Request settles that.
bool Dropped(uint32_t flags, int stream)
{
  return (flags & kJobStreamDisabled) || stream == -2;
}

// A null flag means that the run cannot be stopped.
bool StopRequested(const std::atomic<int>* stopFlag)
{
  return stopFlag && stopFlag->load() != 0;
}

}  // namespace

bool CBuiltInCopy::Fits(const CEncodeJob& job, const CMediaInfo& input)
{
  const bool videoKept = !Dropped(job.videoFlags, job.videoStream);
  const bool audioKept = !Dropped(job.audioFlags, job.audioStream);
  if (!videoKept && !audioKept)
    return false;
  // Every kept stream is copied, nothing is encoded, filtered or cut.
  if ((videoKept && !job.videoCopied) || (audioKept && !job.audioCopied))
    return false;
  // The extra tracks count only when the main audio is kept, just as Request sends them only then.
  if (audioKept && std::any_of(job.moreAudioTracks.begin(), job.moreAudioTracks.end(),
                               [](const EncodeAudioTrack& track) { return !track.copied; }))
    return false;
  if (!job.videoTag.isEmpty() || !job.audioTag.isEmpty() || !job.videoExtraArgs.trimmed().isEmpty() ||
      !job.audioExtraArgs.trimmed().isEmpty() || !job.audioBitstreamFilter.isEmpty() ||
      std::any_of(job.moreAudioTracks.begin(), job.moreAudioTracks.end(), [](const EncodeAudioTrack& track) {
        return !track.bitstreamFilter.isEmpty() || !track.tag.isEmpty();
      }))
    return false;
  if (!job.filterComplex.isEmpty() || !job.videoFilter.isEmpty() || !job.extraArgs.trimmed().isEmpty() ||
      !job.outputCodec.isEmpty() || job.strict != 0 || job.volume != 256)
    return false;
  // These are milliseconds (TotalDurationFor multiplies them by 1000 to get microseconds): 99
  // still fits, 100 does not.
  if (job.input1Seek >= 100 || job.input1Duration >= 100 || job.outputDuration >= 100)
    return false;
  // One input, read by the usual reader; nothing read beside it.
  if (job.input1Path.isEmpty() || job.input1Path.startsWith(QLatin1String("pipe:")) || !job.input1Format.isEmpty() ||
      !job.input2Path.isEmpty() || !job.input3Path.isEmpty() || !job.input4Path.isEmpty() ||
      !job.subtitleInputs.empty())
    return false;
  // The options are a flat list of name and value. Request walks it in pairs and cuts the first
  // character off each name, so an odd count or a name without its dash must not get through.
  if (job.input1Options.size() % 2 != 0)
    return false;
  for (qsizetype i = 0; i < job.input1Options.size(); i += 2)
    if (!job.input1Options[i].startsWith(QLatin1Char('-')))
      return false;
  // The encoder would pick a subtitle stream of its own, and convert it.
  if (!Dropped(job.subtitleFlags, job.subtitleStream) && (job.subtitleStream >= 0 || !input.subtitleStreams.empty()))
    return false;
  if (!HelperWritesFormat(job.outputFormat))
    return false;
  // The helper writes into the claimed file without truncating it: only a claimed file is empty.
  return !job.outputPath.isEmpty() && job.outputPath == job.claimedOutputPath;
}

// Each keyword is followed by its values in one flat list. Video stream 0 and audio stream 1 into
// mp4 give: copy, input, path, output, path, format, mp4, video, 0, audio, 1.
QList<QByteArray> CBuiltInCopy::Request(const CEncodeJob& toolJob)
{
  QList<QByteArray> tokens{"copy", "input", toolJob.input1Path.toUtf8()};
  for (qsizetype i = 0; i + 1 < toolJob.input1Options.size(); i += 2)
    tokens << "input-option" << toolJob.input1Options[i].mid(1).toUtf8() << toolJob.input1Options[i + 1].toUtf8();
  tokens << "output" << toolJob.outputPath.toUtf8() << "format" << toolJob.outputFormat.toUtf8();
  const bool videoKept = !Dropped(toolJob.videoFlags, toolJob.videoStream);
  const bool audioKept = !Dropped(toolJob.audioFlags, toolJob.audioStream);
  // As on the encoder's command line: any map names every stream the output gets.
  bool mapped = toolJob.videoStream >= 0 || toolJob.audioStream >= 0;
  for (const EncodeAudioTrack& track : toolJob.moreAudioTracks)
    mapped = mapped || track.stream >= 0;
  // An empty result leaves the stream out. With video 0 and audio -1 only "video 0" is sent,
  // because one index makes the whole choice explicit; with both at -1 the helper gets "video
  // best" and "audio best".
  auto pick = [mapped](int stream) -> QByteArray {
    if (stream >= 0)
      return QByteArray::number(stream);
    return mapped ? QByteArray() : QByteArrayLiteral("best");
  };
  if (videoKept)
    if (const QByteArray which = pick(toolJob.videoStream); !which.isEmpty())
      tokens << "video" << which;
  if (audioKept) {
    if (const QByteArray which = pick(toolJob.audioStream); !which.isEmpty())
      tokens << "audio" << which;
    for (const EncodeAudioTrack& track : toolJob.moreAudioTracks)
      if (const QByteArray which = pick(track.stream); !which.isEmpty())
        tokens << "audio" << which;
  }
  return tokens;
}

void CBuiltInCopy::Report()
{
  if (!m_sink)
    return;
  // The first report stores the progress twice: once without a notification, as the encoder's
  // start event does, then as ordinary progress.
  if (!m_started) {
    m_started = true;
    m_sink->StoreEncoderProgress(m_last);
  }
  m_sink->StoreEncoderProgress(m_last);
  m_sink->NotifyEncoderProgress();
}

// The added newline keeps separate messages from running together in the scanner and the tail. The
// tail is cut from the front by bytes, so its first line may be partial; the line limit applies
// only when the run ends.
void CBuiltInCopy::AppendLog(const QByteArray& line)
{
  QByteArray text = line;
  if (!text.endsWith('\n'))
    text += '\n';
  m_log.Feed(text);
  m_errorTail += text;
  if (m_errorTail.size() > kErrorTailBytes)
    m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

void CBuiltInCopy::SetDefaultSilenceLimitMs(int ms)
{
  g_silenceLimitMs = ms;
}

int CBuiltInCopy::Run(CEncodeJob& job, const std::atomic<int>* stopFlag)
{
  // The object can run again, so the results of the previous run are cleared before any return.
  m_last = EncoderProgress();
  m_started = false;
  m_helperDied = false;
  m_helperSilent = false;
  m_errorTail.clear();
  m_log = CEncoderLogScanner();
  // Every exit after the first stop check goes through here, so the sink hears of the end once,
  // with the log scanner already finished.
  auto ended = [this](int result) {
    m_log.Finish();
    if (m_sink) {
      QString tail = QString::fromUtf8(m_errorTail);
      QStringList lines = tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      if (lines.size() > kErrorTailLines)
        lines = lines.mid(lines.size() - kErrorTailLines);
      m_sink->OnEncoderEnded(result, lines.join(QLatin1Char('\n')), m_log);
    }
    return result;
  };

  job.Normalize();
  // A stop this early returns without a word to the sink: nothing was started.
  if (StopRequested(stopFlag))
    return 1;
  m_last.totalDuration = CEncoderProcess::TotalDurationFor(job, m_sink ? m_sink->KnownDuration(job.input1Path) : 0);
  // A playlist is read through its normalised copy, as the encoder reads it.
  CPreparedPlaylist playlist;
  // The playlist's copy goes into this job only; the caller's job keeps its own input path, which
  // is also the one the known duration is looked up by.
  CEncodeJob toolJob = job;
  QString playlistFailure;
  if (!(m_playlist && ApplyPreparedPlaylist(toolJob, *m_playlist)) &&
      UsePreparedPlaylist(toolJob, playlist, &playlistFailure) != 0) {
    AppendLog(playlistFailure.toUtf8());
    return ended(-1);
  }

  const QString program = m_helperPath.isEmpty() ? GetMediaTools().copyHelperPath : m_helperPath;
  if (m_sink)
    m_sink->OnEncoderStarting();
  QString startFailure;
  // Owned by this run until it is given back; the early returns below drop it instead of pooling
  // it.
  std::unique_ptr<CCopyHelperProcess> helper = CopyHelperPool::Take(program, &startFailure);
  if (!helper) {
    AppendLog(QStringLiteral("the built-in copy cannot start (%1)").arg(startFailure).toUtf8());
    return ended(-1);
  }
  if (!helper->Send(Request(toolJob))) {
    m_helperDied = true;
    AppendLog(QStringLiteral("the built-in copy stopped unexpectedly (%1)").arg(helper->EndDescription()).toUtf8());
    return ended(-1);
  }

  CStopSequence stop(kStopAnswerMs, kKillAfterTerminateMs);
  int result = -1;
  const auto silenceLimit = std::chrono::milliseconds(g_silenceLimitMs.load());
  // The time of the last message, or of the start of the loop until one arrives.
  auto heard = std::chrono::steady_clock::now();
  CPauseFollower pause(m_pause);
  for (;;) {
    // A stop continues a suspended helper first, so that it can end its file.
    switch (pause.Follow(!stop.Begun() && !StopRequested(stopFlag))) {
      case CPauseFollower::Step::Suspend:
        helper->Suspend(true);
        break;
      case CPauseFollower::Step::Continue:
        helper->Suspend(false);
        // Moves the mark by the length of the pause. Silent for 20 s before a pause of 300 s, the
        // helper counts as silent for 20 s afterwards, not 320.
        heard += pause.LastPause();
        break;
      case CPauseFollower::Step::None:
        break;
    }
    // Stopped by someone else (SIGSTOP), or stuck on an input that never ends: the batch must go on.
    if (!pause.Suspended() && !stop.Begun() && std::chrono::steady_clock::now() - heard > silenceLimit) {
      // Killed without a stop request, since it has stopped answering. This sets both flags, so a
      // silent helper also counts as dead.
      helper->Kill();
      m_helperDied = m_helperSilent = true;
      AppendLog(kSilentHelper);
      Report();
      return ended(-1);
    }
    if (!stop.Begun() && StopRequested(stopFlag)) {
      // From here the stop sequence bounds the wait in place of the silence limit. The loop goes
      // on reading, because the answer arrives like any other message.
      stop.Begin();
      helper->Send({"stop"});
    }
    // Its file is thrown away; the helper is not trusted with another.
    if (stop.Advance([&helper] { helper->Terminate(); }, [&helper] { helper->Kill(); })) {
      Report();
      return ended(1);
    }
    QList<QByteArray> message;
    const int read = helper->Read(message, kPollMs);
    // Zero means only that no message came in time; the silence keeps counting.
    if (read == 0)
      continue;
    if (read < 0 || message.isEmpty()) {
      m_helperDied = true;
      AppendLog(QStringLiteral("the built-in copy stopped unexpectedly (%1)").arg(helper->EndDescription()).toUtf8());
      Report();
      // A helper that dies after a stop was asked for ends the run as stopped, not failed, though
      // it is still marked as dead.
      return ended(stop.Begun() ? 1 : -1);
    }
    const QByteArray& kind = message[0];
    // Any message counts as a sign of life, log lines and unknown kinds included.
    heard = std::chrono::steady_clock::now();
    if (kind == "progress" && message.size() >= 4) {
      m_last.currentTime = message[1].toLongLong();
      // The helper's own duration is used only when the job and the sink gave none.
      if (m_last.totalDuration <= 0)
        m_last.totalDuration = message[2].toLongLong();
      m_last.currentSize = message[3].toLongLong();
      Report();
    } else if (kind == "log" && message.size() >= 2) {
      AppendLog(message[1]);
    } else if (kind == "done" && message.size() >= 3) {
      if (m_sink)
        m_sink->OnEncoderOutputEnded(message[1].toLongLong(), message[2].toLongLong());
      // A copy that completes after the stop was asked for still counts as stopped.
      result = stop.Begun() ? 1 : 0;
      break;
    } else if (kind == "stopped") {
      result = 1;
      break;
    } else if (kind == "error") {
      // An error without text adds only an empty line, which is skipped when the tail is put
      // together.
      AppendLog(message.value(1));
      result = stop.Begun() ? 1 : -1;
      break;
    }
  }
  // A helper that answered just as it was suspended goes back running.
  if (pause.Suspended())
    helper->Suspend(false);
  // A helper that reported an error is pooled too: it answered, so only the job failed.
  CopyHelperPool::Give(program, std::move(helper));
  // Also marks the start for a copy that ended before any progress message.
  Report();
  return ended(result);
}
