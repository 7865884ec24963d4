// One conversion: the encoder runs, the copy fallback and the checks of what they wrote.
#include "engine/run/ConvertRunner.h"

#include "engine/hls/PreparedPlaylist.h"

#include "catalog/HlsFormat.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/container/Mp4TrackLengths.h"
#include "engine/container/OutputTimeline.h"
#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/hls/PlaylistSegmentCheck.h"
#include "engine/output/ClaimLock.h"
#include "engine/output/HlsOutputSet.h"
#include "engine/process/BuiltInCopy.h"
#include "engine/process/EncoderProcess.h"
#include "engine/process/InputReading.h"
#include "engine/process/MediaProbe.h"
#include "engine/run/ConvertJob.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/ITaskObserver.h"
#include "engine/tools/EncoderCapabilities.h"
#include "engine/tools/MediaTools.h"
#include "engine/web/FeedSocket.h"
#include "engine/web/LiveSegmentFeed.h"
#include "engine/web/WebPlaylist.h"
#include "engine/web/WebRelay.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"
#include "media/StreamCopy.h"
#include "media/WebAddress.h"
#include "services/FileUtils.h"
#include "services/FolderTree.h"
#include "services/PathUtils.h"
#include "services/TempFile.h"
#include "services/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <set>

namespace {

// Sound runs on from packet to packet: a longer jump is a hole.
constexpr double kMaxSoundGapSeconds = 0.5;

// How long an output is and how many video frames it holds: what the encoder
// said at its end, else what the probe finds. False when neither can tell.
bool WrittenLength(const QString& output, int64_t endOutTimeUs, int64_t endFrames, const std::atomic<int>* stopFlag,
                   int64_t& durationUs, int64_t& frames)
{
  if (endOutTimeUs >= 0) {
    durationUs = endOutTimeUs;
    frames = endFrames > 0 ? endFrames : 0;
    return true;
  }
  CMediaInfo written;
  if (ProbeMedia(written, output, stopFlag) != 0)
    return false;
  durationUs = written.duration;
  const CMediaStreamInfo* video = written.SelectedVideo();
  frames = video ? video->frameCount : 0;
  return true;
}

// Whether a stream-copied output is shorter than its source by more than half
// a second, or by more than a second's worth of frames.
// `leftOutUs`: what the run left out of the source on purpose.
bool CopiedOutputFallsShort(const QString& output, const CMediaInfo& source, int64_t leftOutUs, int64_t endOutTimeUs,
                            int64_t endFrames, const std::atomic<int>* stopFlag)
{
  int64_t duration = 0;
  int64_t frames = 0;
  if (!WrittenLength(output, endOutTimeUs, endFrames, stopFlag, duration, frames))
    return true;
  if (source.duration > 0 && duration < source.duration - leftOutUs - 500000)
    return true;
  if (leftOutUs > 0)
    return false;  // the frames left out are not counted
  const CMediaStreamInfo* in = source.SelectedVideo();
  if (in && in->frameCount > 0 && frames > 0 && in->frameRateNum > 0 && in->frameRateDen > 0) {
    const int64_t framesPerSecond = (in->frameRateNum + in->frameRateDen - 1) / in->frameRateDen;
    if (frames < in->frameCount - framesPerSecond)
      return true;
  }
  return false;
}

// What an input not read yet is taken to hold: a picture and its sound, and nothing known of them.
CMediaInfo TypicalInput()
{
  CMediaInfo info;
  info.FillFromReport(R"({"format":{"format_name":""},"streams":[{"index":0,"codec_type":"video"},)"
                      R"({"index":1,"codec_type":"audio"}]})");
  info.Finalize();
  return info;
}

// The encoder's arguments for a job of one pass; empty for more passes.
// Whether the output is written as MP4 boxes (a moov box that would come last).
bool WritesMp4Boxes(const QString& outputPath)
{
  static const QStringList kinds = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("m4a"),
                                    QStringLiteral("mov"), QStringLiteral("3gp")};
  return kinds.contains(QFileInfo(outputPath).suffix().toLower());
}

QStringList PassArguments(const CMediaFormat& format, const CEncodeJob& job)
{
  std::vector<CEncodeJob> passes = format.Passes(job, {});
  if (passes.size() != 1)
    return {};
  passes.front().Normalize();
  return CEncoderProcess::EncoderArguments(passes.front());
}

}  // namespace

bool CConvertRunner::RunsBuiltIn(const CEncodeJob& pass) const
{
  // A live stream is recorded by the encoder: only it can end a recording in order.
  // Nor a stream whose requests want different cookies: the helper's reader sends one set with all.
  // Nor an input with parts left out: the encoder closes the jumps they leave.
  return m_environment.builtInCopy && !GetMediaTools().copyHelperPath.isEmpty() && !(m_web && m_web->IsLive()) &&
         !pass.closeInputGaps && !(m_web && m_task.allowGaps) && !(m_web && m_webCookiesDiffer) &&
         m_environment.builtInCopy() && CBuiltInCopy::Fits(pass, m_task.inputInfo);
}

RunOutcome CConvertRunner::RunPasses(const CMediaFormat& format, const CEncodeJob& job)
{
  // The file one pass hands to the next is this run's own, removed whatever happens.
  CTempFileGuard scratch;
  if (const QString suffix = format.ScratchSuffix(); !suffix.isEmpty())
    scratch.Reset(MakeOwnedTempPath(suffix), TempFileRemoval::WaitForHolder);
  std::vector<CEncodeJob> passes = format.Passes(job, scratch.Path());
  const int passCount = static_cast<int>(passes.size());
  int passNumber = 0;
  for (CEncodeJob& pass : passes) {
    if (Stopped())
      return RunOutcome::Canceled;
    // A pass that writes nothing to measure until its end still shows that the run moves on.
    ++passNumber;
    m_task.passCount = passCount > 1 ? passCount : 0;
    m_task.pass = passCount > 1 ? passNumber : 0;
    pass.Normalize();
    const bool builtIn = RunsBuiltIn(pass);
    // The built-in copy gets the headers over its own channel; the encoder never on its command line.
    if (!builtIn && m_web && !m_web->IsLive())
      FeedFinishedWebInput(pass);
    if (m_environment.dryRun) {
      CEncodeJob shown = pass;
      shown.runsBuiltIn = builtIn;
      if (m_playlist && ApplyPreparedPlaylist(shown, *m_playlist))
        shown.input1Path = pass.input1Path;
      if (m_relay) {
        shown.input1Path = m_relay->Shown(shown.input1Path);
        shown.input2Path = m_relay->Shown(shown.input2Path);
      }
      m_environment.dryRun(shown);
      continue;
    }
    if (builtIn) {
      CBuiltInCopy copy(this);
      copy.SetPreparedPlaylist(m_playlist.get());
      copy.SetPause(m_environment.pause);
      const int result = copy.Run(pass, m_stopFlag);
      m_copyHelperDied = m_copyHelperDied || copy.HelperDied();
      // The cause, rather than what its input's reader last logged.
      if (copy.HelperSilent() && !Stopped())
        m_task.SetFailureDetail(QStringLiteral("the built-in copy stopped answering"));
      if (result != 0)
        return Stopped() || result > 0 ? RunOutcome::Canceled : RunOutcome::Failed;
      continue;
    }
    CEncoderProcess process(this);
    process.SetPreparedPlaylist(m_playlist.get());
    if (m_encoderGate)
      process.SetGate(m_encoderGate);
    // A recording is ended, not thrown away, by a stop; a pause leaves it recording.
    process.SetKeepOutputOnStop(m_web && m_web->IsLive());
    if (!(m_web && m_web->IsLive()))
      process.SetPause(m_environment.pause);
    // The encoder's own reader waits on a stalled server without end: the
    // run bounds it, past the reader's own silence and reconnects.
    const bool readsNetwork = m_web && !m_web->IsLive() && IsWebAddress(pass.input1Path);
    if (readsNetwork)
      process.SetSilenceLimitMs(m_environment.networkSilenceMs);
    std::unique_ptr<CLiveSegmentFeed> feed;
    // Only a recording has a limit of its own.
    const int64_t limitUs = m_web && m_web->IsLive() ? int64_t(m_task.recordForMs) * 1000 : 0;
    if (pass.input1Path == QLatin1String(kFedWebInput)) {
      feed = std::make_unique<CLiveSegmentFeed>(*m_web, m_task.requestHeaders, limitUs);
      feed->StartAtSegment(m_fedFirstSegment);
      feed->SetAllowGaps(m_task.allowGaps);
      process.SetInputFeed(feed.get());
    }
    std::unique_ptr<CLiveSegmentFeed> audioFeed;
    CFeedSocket audioSocket;
    if (pass.input2Path == QLatin1String(kFedAudioInput) && m_webAudioList) {
      if (!audioSocket.Listen()) {
        m_task.SetFailureDetail(QStringLiteral("no port on 127.0.0.1 to pass the stream's audio on"));
        return RunOutcome::Failed;
      }
      pass.input2Path = QStringLiteral("tcp://127.0.0.1:%1").arg(audioSocket.Port());
      audioFeed = std::make_unique<CLiveSegmentFeed>(*m_webAudioList, m_task.requestHeaders, limitUs);
      audioFeed->StartAtSegment(m_fedAudioFirstSegment);
      audioFeed->SetAllowGaps(m_task.allowGaps);
      process.SetAudioFeed(audioFeed.get(), &audioSocket);
    }
    const int result = process.Run(pass, m_stopFlag);
    if (process.EndedSilent() && !Stopped()) {
      m_inputStalled = true;
      m_task.SetFailureDetail(
          StalledWebFailure(WebAddressRead(process.Log().LastOpened()), process.LastProgress().currentTime));
    }
    if (feed) {
      // The audio's failure is the recording's when the picture's feed had none.
      const auto failed = [](const CLiveSegmentFeed& f) {
        return !f.Failure().isEmpty() || !f.FailedSegment().isEmpty();
      };
      const CLiveSegmentFeed& cause = audioFeed && !failed(*feed) && failed(*audioFeed) ? *audioFeed : *feed;
      // A recording that ended because the stream could not be read further has ended early.
      m_feedFailure = cause.Failure();
      m_feedNote = feed->EndNote();
      // Each run of the feed reads the whole stream again: its gaps are the last run's.
      m_feedGaps = feed->Gaps();
      m_feedGapsUs = feed->GapsUs();
      if (audioFeed) {
        m_feedGaps += audioFeed->Gaps();
        m_feedGapsUs += audioFeed->GapsUs();
      }
      if (failed(cause)) {
        m_task.failedOnSegments = !m_web->IsLive() && cause.SegmentFault();
        m_logIssue = EncoderLogIssue::SegmentUnreadable;
        m_failedSegment = cause.FailedSegment();
        m_failedSegmentStatus = cause.FailedStatus();
        // An encoder fed nothing fails on its empty input: the stream is the cause to name.
        if (result < 0 && !Stopped())
          m_task.SetFailureDetail(m_feedFailure.isEmpty() ? WebSegmentFailure() : m_feedFailure);
      }
    }
    if (result != 0)
      return Stopped() || result > 0 ? RunOutcome::Canceled : RunOutcome::Failed;
  }
  return RunOutcome::Completed;
}

RunOutcome CConvertRunner::LeaveOutDamagedSegments()
{
  SegmentDamages damages;
  damages.collect = true;
  const std::vector<PlaylistSegment>& segments = m_playlist->Segments();
  const QString failure = CheckPlaylistSegments(segments, m_stopFlag, damages);
  if (Stopped())
    return RunOutcome::Canceled;
  if (!failure.isEmpty() || damages.found.size() >= segments.size()) {
    m_task.SetFailureDetail(!failure.isEmpty() ? failure : QStringLiteral("no segment of the playlist can be read"));
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  if (damages.found.empty())
    return RunOutcome::Completed;
  // Named by their place in their own media playlist, timed on its clock.
  std::set<size_t> leaveOut;
  for (const SegmentDamage& damage : damages.found) {
    leaveOut.insert(damage.index);
    const PlaylistSegment& segment = segments[damage.index];
    int place = 0;
    int count = 0;
    double at = 0;
    for (size_t n = 0; n < segments.size(); ++n) {
      if (segments[n].track != segment.track)
        continue;
      ++count;
      if (n < damage.index) {
        ++place;
        at += std::max(0.0, segments[n].duration);
      }
    }
    const double missing = std::max(0.0, segment.duration);
    QString problem = damage.problem;
    if (problem.startsWith(QLatin1String("is ")))
      problem.remove(0, 3);
    if (problem == QLatin1String("missing"))
      problem = QStringLiteral("file missing");
    m_gaps << DescribeSegmentGap(QStringLiteral("segment %1 of %2 (%3)")
                                     .arg(place + 1)
                                     .arg(count)
                                     .arg(ShortenedForMessage(QFileInfo(segment.path).fileName())),
                                 problem, missing, at);
    m_gapsUs += static_cast<int64_t>(missing * 1e6);
  }
  auto reduced = std::make_unique<CPreparedPlaylist>();
  if (reduced->Prepare(m_task.inputPath, leaveOut) != 0) {
    m_task.SetFailureDetail(reduced->Error());
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  m_playlist = std::move(reduced);
  return RunOutcome::Completed;
}

RunOutcome CConvertRunner::TakeReading(CInputReading& reading)
{
  reading.Wait();
  if (Stopped())
    return RunOutcome::Canceled;
  if (!reading.damage.isEmpty()) {
    m_task.failedOnSegments = reading.segmentDamage;
    m_task.SetFailureDetail(reading.damage);
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  if (reading.probed && m_task.TakeInputProbe(reading.probeResult, reading.info, reading.identity) != 0) {
    m_task.SetFailureDetail(m_task.inputInfo.failureDetail);
    SetError(kErrorInputUnsupported);
    return RunOutcome::Failed;
  }
  // A cut that starts where the input has ended would give a file without streams.
  if (const int64_t startUs = int64_t(m_task.options.cutStart) * 1000;
      startUs > 0 && m_task.inputInfo.duration > 0 && startUs >= m_task.inputInfo.duration) {
    m_task.SetFailureDetail(QStringLiteral("the cut starts at %1 s, but the input lasts only %2 s")
                                .arg(startUs / 1e6, 0, 'f', 1)
                                .arg(m_task.inputInfo.duration / 1e6, 0, 'f', 1));
    return RunOutcome::Failed;
  }
  return RunOutcome::Completed;
}

RunOutcome CConvertRunner::RunConvert()
{
  m_task.ClearEncoderProgress();
  CMediaFormat* format = nullptr;
  CMediaPreset* preset = nullptr;
  if (!m_environment.catalog || FindTaskFormat(*m_environment.catalog, m_task, format, preset) != 0)
    return RunOutcome::Failed;
  const bool web = m_task.IsWebInput();
  if (const QString problem = web ? QString() : LocalFileProblem(m_task.inputPath); !problem.isEmpty()) {
    if (problem != QLatin1String("missing"))
      m_task.SetFailureDetail(
          QStringLiteral("input %1: %2").arg(problem, ShortenedForMessage(QFileInfo(m_task.inputPath).fileName())));
    SetError(kErrorInputMissing);
    return RunOutcome::Failed;
  }
  SetStage(kStagePreparing);
  m_inputs = CFileIdentitySet();
  m_inputs.Add({m_task.inputPath, m_task.secondInputPath, m_task.thirdInputPath});
  // Files of a playlist may have gone since it was added: fail before the
  // encoder writes a file with holes. The one normalised copy serves the
  // probe and every encoder run.
  m_playlist.reset();
  m_relay.reset();
  m_web.reset();
  m_recordingStopped = false;
  m_copyHelperDied = false;
  m_inputStalled = false;
  m_feedFailure.clear();
  m_feedNote.clear();
  m_gaps.clear();
  m_gapsUs = 0;
  m_feedGaps.clear();
  m_feedGapsUs = 0;
  m_task.failedOnSegments = false;
  m_task.SetGaps({});
  // The audio rendition of a web input is the run's audio source, as long as the run lasts.
  struct WebAudioSource {
    CConvertTask& task;
    bool active = false;
    ~WebAudioSource()
    {
      if (!active)
        return;
      task.secondInputPath.clear();
      task.secondInputInfo.Reset();
      task.probeFlags &= ~kProbedSecondInput;
    }
  } webAudioSource{m_task};
  if (web) {
    if (const RunOutcome read = ReadWebInput(); read != RunOutcome::Completed)
      return read;
    if (!m_web->AudioAddress().isEmpty() && m_task.secondInputPath.isEmpty()) {
      m_task.secondInputPath = m_web->AudioAddress();
      m_task.secondInputInfo = m_webAudio;
      m_task.probeFlags |= kProbedSecondInput;
      webAudioSource.active = true;
    }
  } else if (CPreparedPlaylist::IsPlaylistPath(m_task.inputPath)) {
    m_playlist = std::make_unique<CPreparedPlaylist>();
    if (m_playlist->Prepare(m_task.inputPath) != 0 && !(m_task.allowGaps && m_playlist->OnlySegmentsUnusable())) {
      m_task.failedOnSegments = m_playlist->OnlySegmentsUnusable();
      m_task.SetFailureDetail(m_playlist->Error());
      SetError(kErrorInputUnsupported);
      return RunOutcome::Failed;
    }
    if (m_task.allowGaps) {
      if (const RunOutcome left = LeaveOutDamagedSegments(); left != RunOutcome::Completed)
        return left;
      // The probe taken of the whole playlist is not what is read now.
      if (!m_gaps.isEmpty())
        m_task.probeFlags &= ~kProbedInput;
    }
    m_inputs.Add(m_playlist->SegmentFiles());
  }
  // The probe taken when the file was added serves while the file is unchanged.
  if (!web && (m_task.probeFlags.load() & kProbedInput) && !m_task.InputProbeHolds())
    m_task.probeFlags &= ~kProbedInput;
  CInputReading reading;
  if (!web)
    reading.Start(m_task.inputPath, m_playlist.get(), !(m_task.probeFlags.load() & kProbedInput), m_stopFlag);
  bool readingTaken = false;
  const auto takeReading = [&] {
    if (readingTaken)
      return RunOutcome::Completed;
    readingTaken = true;
    return TakeReading(reading);
  };
  // An encoder whose command needs nothing of the reading may start beside
  // it; that is judged once the output is claimed.
  const bool mayStartEarly = !reading.Done() && !m_environment.dryRun && m_task.secondInputPath.isEmpty() &&
                             dynamic_cast<const CHlsFormat*>(format) == nullptr;
  if (!mayStartEarly) {
    if (const RunOutcome read = takeReading(); read != RunOutcome::Completed)
      return read;
  }
  // A second input that cannot be read leaves the audio to the first, as before it was chosen.
  if (!m_task.secondInputPath.isEmpty() && !(m_task.probeFlags.load() & kProbedSecondInput))
    m_task.SetSecondInput(m_task.secondInputPath, m_stopFlag);

  m_hlsOutput = dynamic_cast<const CHlsFormat*>(format) != nullptr;
  m_hlsSegmentCount = 0;
  QString outputPath = m_task.MakeOutputPath(format->extension);
  if (outputPath.isEmpty() && web && (m_task.options.flags & kOptionSameFolder)) {
    SetSubResult(kSubResultFolderFailed);
    m_task.SetFailureDetail(QStringLiteral("an address has no folder to write beside: choose a destination folder"));
    return RunOutcome::Failed;
  }
  if (outputPath.isEmpty()) {
    SetSubResult(kSubResultFolderFailed);
    return RunOutcome::Canceled;
  }
  // A failure of the input comes before a question about the output in its way.
  if (!readingTaken && QFileInfo::exists(outputPath)) {
    if (const RunOutcome read = takeReading(); read != RunOutcome::Completed)
      return read;
  }
  if (const RunOutcome prepared = PrepareOutput(outputPath); prepared != RunOutcome::Completed)
    return prepared;

  CEncodeJob job;
  QString failure;
  if (m_environment.dryRun) {
    // The name a run claims first; nothing is created.
    if (BuildConvertJob(m_task, *format, *preset, CConvertTask::TemporaryOutputPath(outputPath), job, &failure) != 0) {
      m_task.SetFailureDetail(failure);
      return RunOutcome::Failed;
    }
    if (m_playlist)
      AddPlaylistSubtitles(job, *format, *m_playlist, m_task.inputInfo);
    job.claimedOutputPath = job.outputPath;
    ApplyWebInput(job);
    if (const QString missing = MissingForJob(job, CachedEncoderCapabilities(GetMediaTools().encoderPath));
        !missing.isEmpty()) {
      m_task.SetFailureDetail(missing);
      return RunOutcome::Failed;
    }
    return RunPasses(*format, job);
  }

  // A name of its own: another run that aims at the same output never shares it.
  QString claimFailure;
  const bool hls = m_hlsOutput;
  RemoveLeftovers(GetFolderOfPath(outputPath));
  CClaimLock claimLock;
  const QString temporaryPath = ClaimTemporaryOutput(
      outputPath, QStringLiteral("[converting] "), &claimFailure,
      [hls](const QString& candidate) {
        return !hls || !QFileInfo::exists(HlsSegmentPath(HlsSegmentPattern(candidate), 0));
      },
      &claimLock);
  if (temporaryPath.isEmpty()) {
    SetSubResult(kSubResultConvertFailed);
    m_task.SetFailureDetail(QStringLiteral("cannot create a file in %1: %2")
                                .arg(QDir::toNativeSeparators(GetFolderOfPath(outputPath)), claimFailure));
    return RunOutcome::Failed;
  }
  CTempFileGuard guard(temporaryPath, TempFileRemoval::WaitForHolder);
  // Should the program die mid-recording, the next run keeps what was
  // recorded, where a file cut short still plays (not MP4 boxes, whose index
  // comes last).
  if (m_web && m_web->IsLive() && !WritesMp4Boxes(temporaryPath))
    claimLock.MarkRecording();
  // Segments of an HLS output go under the temporary title too; only this
  // run's are removed when it does not finish.
  struct SegmentCleanup {
    QString pattern;
    bool active = false;
    void Remove() const
    {
      for (const QString& segment : ExistingHlsSegments(pattern))
        DeleteFileIfExists(segment);
    }
    ~SegmentCleanup()
    {
      if (active)
        Remove();
    }
  } segmentCleanup{HlsSegmentPattern(temporaryPath), m_hlsOutput};
  // The job for the claimed output; false with the reason when it cannot run.
  QString subtitleNote;
  const auto buildJob = [&](CEncodeJob& built, QString& note, QString& why, const CMediaInfo* input = nullptr) {
    if (BuildConvertJob(m_task, *format, *preset, temporaryPath, built, &why, true, input) != 0)
      return false;
    note =
        m_playlist ? AddPlaylistSubtitles(built, *format, *m_playlist, input ? *input : m_task.inputInfo) : QString();
    built.claimedOutputPath = temporaryPath;
    built.closeInputGaps = !m_gaps.isEmpty();
    ApplyWebInput(built);
    // A tool known to lack the encoder or the container would only fail later, and less clearly.
    why = MissingForJob(built, CachedEncoderCapabilities(GetMediaTools().encoderPath));
    return why.isEmpty();
  };
  std::optional<RunOutcome> earlyResult;
  if (!readingTaken) {
    // Built before the input is read: an encode that copies nothing, whatever
    // the input holds, in one pass. The encoder starts now and is kept when
    // the job built from the reading is the same; otherwise it is ended, and
    // the input's failure is the task's, or the run starts again.
    CEncodeJob early;
    QString earlyNote;
    const bool probed = m_task.probeFlags.load() & kProbedInput;
    const CMediaInfo typical = probed ? CMediaInfo() : TypicalInput();
    if (!reading.Done() && buildJob(early, earlyNote, failure, probed ? nullptr : &typical) &&
        RulesOutStreamCopy(early) && format->ScratchSuffix().isEmpty() && !PassArguments(*format, early).isEmpty()) {
      int verdict = 0;  // 1 the same job, -1 the input failed, -2 another job
      RunOutcome inputFailure = RunOutcome::Failed;
      const auto judge = [&] {
        if (const RunOutcome read = takeReading(); read != RunOutcome::Completed) {
          inputFailure = read;
          return verdict = -1;
        }
        QString why;
        verdict =
            buildJob(job, subtitleNote, why) && PassArguments(*format, job) == PassArguments(*format, early) ? 1 : -2;
        return verdict;
      };
      m_endOutTimeUs = m_endFrames = -1;
      m_encoderOutput = temporaryPath;
      ForgetEncoderLog();
      m_encoderGate = [&] { return reading.Done() ? judge() : 0; };
      const RunOutcome ran = RunPasses(*format, early);
      m_encoderGate = nullptr;
      if (verdict == 0)
        judge();  // the encoder ended first
      if (verdict == -1) {
        m_task.SetEncoderErrorTail({});
        return inputFailure;
      }
      if (verdict == 1) {
        earlyResult = ran;
      } else {
        // Again from the empty file the claim made, as a run that never started early.
        m_task.SetFailureDetail({});
        m_task.SetEncoderErrorTail({});
        m_task.ClearEncoderProgress();
        if (!EmptyClaimedFile(temporaryPath)) {
          SetSubResult(kSubResultConvertFailed);
          m_task.SetFailureDetail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(temporaryPath)));
          return RunOutcome::Failed;
        }
      }
    }
    if (const RunOutcome read = takeReading(); read != RunOutcome::Completed)
      return read;
  }
  RunOutcome result = RunOutcome::Completed;
  if (earlyResult) {
    result = *earlyResult;
  } else {
    if (!buildJob(job, subtitleNote, failure)) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(failure);
      return RunOutcome::Failed;
    }
    m_endOutTimeUs = m_endFrames = -1;
    m_encoderOutput = temporaryPath;
    ForgetEncoderLog();
    result = RunPasses(*format, job);
  }
  // A segment the network lost on the way is fetched again by another run;
  // an answer such as 404 or 403 will not change.
  // A stalled segment was asked again on its own already.
  for (int retry = 0; retry < kWebRetries && m_web && !m_web->IsLive() && !Stopped() && IsInputDamage(m_logIssue) &&
                      !m_failedSegment.isEmpty() && !m_failedSegmentStatus.startsWith(QLatin1Char('4')) &&
                      m_failedSegmentStatus != QLatin1String(CLiveSegmentFeed::kStalledStatus) &&
                      !m_failedSegmentStatus.contains(QLatin1String("redirect")) && !m_inputStalled;
       ++retry) {
    if (m_observer)
      m_observer->OnNotice(m_task, QStringLiteral("%1, fetching the stream again").arg(WebSegmentFailure()));
    if (!Wait(1000 * (retry + 1)))
      break;
    m_task.SetFailureDetail({});
    m_task.SetEncoderErrorTail({});
    m_task.ClearEncoderProgress();
    if (segmentCleanup.active)
      segmentCleanup.Remove();
    // The next run starts from the empty file the claim made, as the first did.
    if (!EmptyClaimedFile(temporaryPath)) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(temporaryPath)));
      return RunOutcome::Failed;
    }
    m_endOutTimeUs = m_endFrames = -1;
    ForgetEncoderLog();
    result = RunPasses(*format, job);
  }
  if (m_web && m_web->IsLive() && result == RunOutcome::Canceled && QFileInfo(temporaryPath).size() > 0) {
    // Stopping a recording ends it: what was recorded is the result.
    m_recordingStopped = true;
    result = RunOutcome::Completed;
  }
  // A copy that failed, or lost part of the source, is no result: encode
  // instead, unless the log names a cause no encode cures (a full disk, a
  // refused write, a damaged input).
  if (job.AnyStreamCopied() && !Stopped() && m_logIssue == EncoderLogIssue::None && !m_recordingStopped &&
      !m_copyHelperDied && !m_inputStalled &&
      (result == RunOutcome::Failed ||
       (result == RunOutcome::Completed && CopiedOutputFallsShort(temporaryPath, m_task.inputInfo, m_feedGapsUs,
                                                                  m_endOutTimeUs, m_endFrames, m_stopFlag)))) {
    m_task.SetFailureDetail({});
    if (segmentCleanup.active)
      segmentCleanup.Remove();
    m_task.ClearEncoderProgress();
    if (BuildConvertJob(m_task, *format, *preset, temporaryPath, job, &failure, false) != 0) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(failure);
      return RunOutcome::Failed;
    }
    if (m_playlist)
      AddPlaylistSubtitles(job, *format, *m_playlist, m_task.inputInfo);
    // The encode starts from the empty file the claim made, as the copy did.
    job.claimedOutputPath = temporaryPath;
    job.closeInputGaps = !m_gaps.isEmpty();
    if (!EmptyClaimedFile(temporaryPath)) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(temporaryPath)));
      return RunOutcome::Failed;
    }
    ApplyWebInput(job);
    m_endOutTimeUs = m_endFrames = -1;
    result = RunPasses(*format, job);
  }
  if (result == RunOutcome::Completed && (!Stopped() || m_recordingStopped) && IsInputDamage(m_logIssue)) {
    // The encoder went on past input it could not read: the output has a hole.
    SetSubResult(kSubResultConvertFailed);
    m_task.failedOnSegments =
        m_task.failedOnSegments.load() || (m_web && !m_web->IsLive() && !m_failedSegment.isEmpty());
    m_task.SetFailureDetail(!m_feedFailure.isEmpty() ? m_feedFailure
                            : m_failedSegment.isEmpty()
                                ? DescribeEncoderLogIssue(m_logIssue, m_logIssueLine, temporaryPath)
                                : WebSegmentFailure());
    // A recording with a hole is still worth having.
    if (m_recordingStopped || (m_web && m_web->IsLive())) {
      m_task.SetFailureDetail(
          m_task.FailureDetail() +
          QStringLiteral("; the recording is kept as \"%1\"").arg(QDir::toNativeSeparators(temporaryPath)));
      guard.Release();
      claimLock.MarkKept();
    }
    return RunOutcome::Failed;
  }
  if (result == RunOutcome::Completed && m_web && m_web->IsLive()) {
    int64_t recorded = 0;
    int64_t frames = 0;
    if (!WrittenLength(temporaryPath, m_endOutTimeUs, m_endFrames, nullptr, recorded, frames) || recorded <= 0) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("nothing was recorded"));
      return RunOutcome::Failed;
    }
    m_task.recordedUs = recorded;
  }
  // A recording is as long as the stream lasted before it ended: there is no length to fall short of.
  if (result == RunOutcome::Completed && !Stopped() && !(m_web && m_web->IsLive())) {
    // An encoder can end well and still have lost the end (a cut list, a
    // broken input): an output a second shorter than asked for is no result.
    const int64_t seekUs = job.input1Seek > 0 ? job.input1Seek * 1000 : 0;
    // What a fed stream left out is no shortfall of the output.
    const int64_t expected = job.outputDuration > 0
                                 ? job.outputDuration * 1000
                                 : std::max<int64_t>(0, m_task.inputInfo.duration - seekUs - m_feedGapsUs);
    int64_t written = 0;
    int64_t frames = 0;
    if (expected > 1'000'000 &&
        WrittenLength(temporaryPath, m_endOutTimeUs, m_endFrames, m_stopFlag, written, frames) && written > 0 &&
        written < expected - 1'000'000) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("the output is truncated: %1 s of %2 s")
                                  .arg(written / 1e6, 0, 'f', 1)
                                  .arg(expected / 1e6, 0, 'f', 1));
      return RunOutcome::Failed;
    }
    // The end time is the longest stream's: one stream may still stop early.
    if (expected > 1'000'000 && IsMp4FamilyExtension(GetFileExtension(temporaryPath))) {
      for (const Mp4TrackLength& track : ReadMp4TrackLengths(temporaryPath)) {
        // A stream the input itself ends early is kept as it is.
        const CMediaStreamInfo* source =
            track.video ? m_task.inputInfo.SelectedVideo() : m_task.inputInfo.SelectedAudio();
        const int64_t due =
            source && source->duration > 0 ? std::min(expected, source->duration - seekUs - m_feedGapsUs) : expected;
        if (track.durationUs <= 0 || track.durationUs >= due - 1'000'000)
          continue;
        SetSubResult(kSubResultConvertFailed);
        m_task.SetFailureDetail(QStringLiteral("the output's %1 ends at %2 s of %3 s")
                                    .arg(track.video ? QStringLiteral("video") : QStringLiteral("audio"))
                                    .arg(track.durationUs / 1e6, 0, 'f', 1)
                                    .arg(expected / 1e6, 0, 'f', 1));
        return RunOutcome::Failed;
      }
    }
    // The last guard: a hole no check before the run saw (a damaged segment
    // read over the network by the encoder itself) shows on the output's timeline.
    if (const double longest = LongestInputSegmentSeconds(); longest > 0) {
      // A gap no longer than those named was left on purpose, where closing it failed.
      if (const OutputGap gap = FindOutputGap(temporaryPath, std::max(1.0, longest), kMaxSoundGapSeconds, m_stopFlag);
          gap.found && !(AllGapsUs() > 0 && gap.lengthSeconds <= AllGapsUs() / 1e6 + longest)) {
        SetSubResult(kSubResultConvertFailed);
        // Only a lost part of the input leaves a hole: leaving it out would close it.
        m_task.failedOnSegments = !m_task.allowGaps;
        m_task.SetFailureDetail(DescribeOutputGap(gap));
        return RunOutcome::Failed;
      }
    }
  }
  auto handling = [result](uint32_t flags, int stream, bool copied) {
    if (result != RunOutcome::Completed || (flags & kJobStreamDisabled) || stream == -2)
      return int(CConvertTask::kStreamAbsent);
    return int(copied ? CConvertTask::kStreamCopied : CConvertTask::kStreamEncoded);
  };
  m_task.videoHandling = handling(job.videoFlags, job.videoStream, job.videoCopied);
  m_task.audioHandling = handling(job.audioFlags, job.audioStream, job.audioCopied);
  for (const EncodeAudioTrack& track : job.moreAudioTracks) {
    if (m_task.audioHandling.load() != handling(job.audioFlags, job.audioStream, track.copied))
      m_task.audioHandling = CConvertTask::kStreamCopiedAndEncoded;
  }
  QStringList notes;
  if (const int kept = job.AudioTracksKept();
      result == RunOutcome::Completed && kept > 0 && kept < job.audioTracksInInput)
    notes << QStringLiteral("%1 of %2 audio tracks kept").arg(kept).arg(job.audioTracksInInput);
  if (result == RunOutcome::Completed && !subtitleNote.isEmpty())
    notes << subtitleNote;
  if (result == RunOutcome::Completed && !m_feedNote.isEmpty())
    notes << m_feedNote;
  if (!notes.isEmpty())
    m_task.SetResultNote(notes.join(QStringLiteral("; ")));
  if (result == RunOutcome::Completed)
    m_task.SetGaps(AllGaps());
  bool keep = false;
  const RunOutcome ended = EndRun(result, temporaryPath, outputPath, keep);
  if (keep) {
    guard.Release();
    claimLock.MarkKept();
    segmentCleanup.active = false;
  }
  return ended;
}
