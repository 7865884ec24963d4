#include "ConvertRunner.h"

#include "engine/PreparedPlaylist.h"

#include "catalog/HlsFormat.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/ClaimLock.h"
#include "engine/ConvertJob.h"
#include "engine/ConvertTask.h"
#include "engine/EncodeJob.h"
#include "engine/EncoderCapabilities.h"
#include "engine/EncoderProcess.h"
#include "engine/HlsOutputSet.h"
#include "engine/ITaskObserver.h"
#include "engine/JobFromTask.h"
#include "engine/MediaInfo.h"
#include "engine/MediaTools.h"
#include "engine/Mp4TrackLengths.h"
#include "engine/PlaylistSegmentCheck.h"
#include "engine/SegmentCheck.h"
#include "engine/SegmentFiles.h"
#include "engine/WebAddress.h"
#include "engine/WebPlaylist.h"
#include "services/FileUtils.h"
#include "services/FolderTree.h"
#include "services/PathUtils.h"
#include "services/TempFile.h"
#include "services/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Why a folder could not be made: the first part of it that is in the way.
QString FolderFailure(const QString& folder)
{
  QString text = QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
  QFileInfo part(folder);
  while (!part.exists() && !part.isSymLink() && part.absolutePath() != part.absoluteFilePath())
    part = QFileInfo(part.absolutePath());
  if (part.exists() && !part.isDir())
    return text + QStringLiteral(": %1 is a file").arg(QDir::toNativeSeparators(part.absoluteFilePath()));
  if (part.isSymLink() && !part.exists())
    return text + QStringLiteral(": %1 is a broken link").arg(QDir::toNativeSeparators(part.absoluteFilePath()));
  if (part.isDir() && !part.isWritable())
    return text + QStringLiteral(": permission denied in %1").arg(QDir::toNativeSeparators(part.absoluteFilePath()));
  return text;
}

// Encoder runs write into their claimed file without truncating it: a
// second run into the same file starts by emptying it.
bool EmptyClaimedFile(const QString& path)
{
  return QFile::resize(path, 0);
}

}  // namespace

CConvertRunner::CConvertRunner(CConvertTask& task, ITaskObserver* observer, const RunEnvironment& environment,
                               const std::atomic<int>* stopFlag)
    : m_task(task), m_observer(observer), m_environment(environment), m_stopFlag(stopFlag)
{
}

CConvertRunner::~CConvertRunner() = default;

void CConvertRunner::SetState(int state)
{
  m_task.SetState(state);
  m_task.OnStateChanged();
  if (m_observer)
    m_observer->OnTaskChanged(m_task);
}

void CConvertRunner::SetStage(int stage)
{
  m_task.SetStage(stage);
  if (m_observer)
    m_observer->OnTaskChanged(m_task);
}

void CConvertRunner::SetError(int error, bool force)
{
  if (force || m_task.error.load() == kErrorNone)
    m_task.SetError(error);
}

void CConvertRunner::SetSubResult(int subResult)
{
  m_task.SetSubResult(subResult);
}
void CConvertRunner::SetResult(int result)
{
  m_task.SetResult(result);
}

int CConvertRunner::Run()
{
  SetError(kErrorNone, true);
  SetSubResult(kSubResultNone);
  SetResult(kResultNone);
  m_task.SetFailureDetail({});
  m_task.SetResultNote({});
  SetState(kStateStarting);
  SetState(kStateRunning);
  m_task.progressSource = 1;

  int result = -1;
  if (m_task.kind == kTaskConvert)
    result = RunConvert();
  else if (m_task.kind == kTaskMerge)
    result = RunMerge();

  if (result == 0)
    SetResult(kResultCompleted);
  else if (Stopped() || result > 0)
    SetResult(kResultCanceled);
  else
    SetResult(kResultFailed);
  SetState(kStateFinished);
  return result;
}

int CConvertRunner::ResolveConflict(QString& outputPath)
{
  OutputExists exists;
  if (m_hlsOutput) {
    const int count = m_hlsSegmentCount;
    exists = [count](const QString& path) { return HlsOutputSetExists(path, count); };
  }
  if (m_environment.settings) {
    int decision = OVERWRITE_PROMPT;
    if (ResolveOutputConflictWithStore(outputPath, *m_environment.settings, m_environment.prompt, decision, exists) ==
        1)
      m_decision = decision;
  } else {
    int policy = OVERWRITE_PROMPT;
    if (ResolveOutputConflict(outputPath, policy, m_environment.prompt, exists) == 1)
      m_decision = policy;
  }
  return PolicyCancels(m_decision) ? 1 : 0;
}

bool CConvertRunner::ReplacesAnInput(const QString& outputPath) const
{
  if (m_inputs.Contains(outputPath))
    return true;
  if (!m_hlsOutput)
    return false;
  const QString pattern = HlsSegmentPattern(outputPath);
  for (int n = 0; n < m_hlsSegmentCount || QFileInfo::exists(HlsSegmentPath(pattern, n)); ++n) {
    if (m_inputs.Contains(HlsSegmentPath(pattern, n)))
      return true;
  }
  return false;
}

int CConvertRunner::PrepareOutput(QString& outputPath)
{
  m_decision = OVERWRITE_PROMPT;
  if (ResolveConflict(outputPath) != 0) {
    // The front ends name the file that was in the way.
    m_task.SetOutputPath(outputPath);
    SetSubResult(kSubResultOutputExists);
    return 1;
  }
  if (PolicyReplaces(m_decision) && ReplacesAnInput(outputPath)) {
    m_task.SetFailureDetail(
        QStringLiteral("the output would replace its own input: %1").arg(QDir::toNativeSeparators(outputPath)));
    return -1;
  }
  if (const QString folder = GetFolderOfPath(outputPath); !m_environment.dryRun && CreateFolderTree(folder) < 0) {
    // Said as a failure with its cause: nothing the user chose stopped it.
    SetSubResult(kSubResultFolderFailed);
    m_task.SetFailureDetail(FolderFailure(folder));
    return -1;
  }
  m_task.progressFlags |= kOutputReady;
  m_task.SetOutputPath(outputPath);
  SetStage(kStagePrepared);
  SetStage(kStageConverting);
  return 0;
}

int CConvertRunner::PlaceFile(const QString& source, const QString& target, bool replace)
{
  for (int attempt = 1;; ++attempt) {
    const int moved =
        replace ? RenameReplace(source, target, &m_moveFailure) : RenameNoReplace(source, target, &m_moveFailure);
    if (moved >= 0)
      return moved;
    if (!QFileInfo::exists(source) || attempt >= m_tries || !Wait(m_retryMs))
      return -1;
  }
}

int CConvertRunner::PlaceOutput(const QString& temporaryPath, QString& outputPath)
{
  for (;;) {
    const bool replace = PolicyReplaces(m_decision);
    if (replace && ReplacesAnInput(outputPath)) {
      m_moveFailure = QStringLiteral("it would replace its own input");
      return -1;
    }
    const int moved = PlaceFile(temporaryPath, outputPath, replace);
    if (moved <= 0)
      return moved;
    // A file took the name while the encoder ran: the policy decides again.
    if (ResolveConflict(outputPath) != 0)
      return 1;
  }
}

int CConvertRunner::PlaceHlsOutput(const QString& temporaryPath, QString& outputPath)
{
  const QStringList temporarySegments = ExistingHlsSegments(HlsSegmentPattern(temporaryPath));
  m_hlsSegmentCount = static_cast<int>(temporarySegments.size());
  QStringList listed = temporarySegments;  // the names the playlist gives now
  for (;;) {
    const bool replace = PolicyReplaces(m_decision);
    if (!replace && HlsOutputSetExists(outputPath, m_hlsSegmentCount)) {
      if (ResolveConflict(outputPath) != 0)
        return 1;
      continue;
    }
    if (replace && ReplacesAnInput(outputPath)) {
      m_moveFailure = QStringLiteral("it would replace its own input");
      return -1;
    }
    const QString pattern = HlsSegmentPattern(outputPath);
    QStringList finals;
    for (int n = 0; n < m_hlsSegmentCount; ++n)
      finals << HlsSegmentPath(pattern, n);
    // The set this one replaces may have more segments than it: those are
    // removed once the new playlist is in place.
    QStringList replaced = replace ? HlsOutputSetSegments(outputPath) : QStringList();
    replaced.removeIf([&](const QString& segment) { return finals.contains(segment) || m_inputs.Contains(segment); });
    if (RenameHlsPlaylistEntries(temporaryPath, listed, finals, &m_moveFailure) != 0)
      return -1;
    listed = finals;
    int moved = 0;
    int placed = 0;
    for (; placed < m_hlsSegmentCount; ++placed) {
      moved = PlaceFile(temporarySegments[placed], finals[placed], replace);
      if (moved != 0)
        break;
    }
    if (moved == 0)
      moved = PlaceFile(temporaryPath, outputPath, replace);
    if (moved == 0) {
      for (const QString& segment : replaced)
        DeleteFileIfExists(segment);
      return 0;
    }
    // Back under the names this run owns, so that nothing of it is left
    // under a name another run or the user has taken.
    for (int n = 0; n < placed; ++n)
      RenameNoReplace(finals[n], temporarySegments[n]);
    if (moved < 0)
      return -1;
    if (ResolveConflict(outputPath) != 0)
      return 1;
  }
}

int CConvertRunner::FinishOutput(const QString& temporaryPath, QString& outputPath, bool& keepTemporary)
{
  keepTemporary = false;
  const QFileInfo written(temporaryPath);
  const int64_t size = written.size();
  m_task.outputSize = size;
  if (size <= 0) {
    SetSubResult(kSubResultConvertFailed);
    if (!QFileInfo(written.absolutePath()).isDir())
      m_task.SetFailureDetail(
          QStringLiteral("the destination folder is gone: %1").arg(QDir::toNativeSeparators(written.absolutePath())));
    else if (!written.exists())
      m_task.SetFailureDetail(QStringLiteral("the output was removed while it was written: %1")
                                  .arg(QDir::toNativeSeparators(temporaryPath)));
    else if (m_task.FailureDetail().isEmpty())
      m_task.SetFailureDetail(QStringLiteral("the encoder wrote nothing"));
    return -1;
  }
  m_moveFailure.clear();
  const int placed = m_hlsOutput ? PlaceHlsOutput(temporaryPath, outputPath) : PlaceOutput(temporaryPath, outputPath);
  if (placed > 0) {
    SetSubResult(kSubResultOutputExists);
    return 1;
  }
  if (placed < 0) {
    // The converted file is worth keeping: the user can rename it by hand.
    keepTemporary = true;
    SetSubResult(kSubResultConvertFailed);
    QString detail = QStringLiteral("the output could not be moved into place");
    if (!m_moveFailure.isEmpty())
      detail += QStringLiteral(" (%1)").arg(m_moveFailure);
    m_task.SetFailureDetail(detail +
                            QStringLiteral("; it is kept as \"%1\"").arg(QDir::toNativeSeparators(temporaryPath)));
    return -1;
  }
  m_task.SetOutputPath(outputPath);
  m_task.progressFlags |= kOutputWritten;
  SetStage(kStageConverted);
  SetStage(kStageFinishing);
  if (m_environment.probeOutput) {
    m_task.ProbeOutput(m_recordingStopped ? nullptr : m_stopFlag);
    m_task.progressFlags |= kOutputProbed;
  }
  SetStage(kStageFinished);
  return 0;
}

int CConvertRunner::EndRun(int result, const QString& temporaryPath, QString& outputPath, bool& keepTemporary)
{
  keepTemporary = false;
  if (result == 0)
    return FinishOutput(temporaryPath, outputPath, keepTemporary);
  if (Stopped() && !m_recordingStopped)
    return 1;
  if (result < 0)
    SetSubResult(kSubResultConvertFailed);
  // Whatever the encoder said, a folder that went away during the run is the cause.
  if (const QString folder = QFileInfo(temporaryPath).absolutePath(); !QFileInfo(folder).isDir())
    m_task.SetFailureDetail(QStringLiteral("the destination folder is gone: %1").arg(QDir::toNativeSeparators(folder)));
  return -1;
}

namespace {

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
  if (written.Probe(output, stopFlag) != 0)
    return false;
  durationUs = written.duration;
  const CMediaStreamInfo* video = written.SelectedVideo();
  frames = video ? video->frameCount : 0;
  return true;
}

// Whether a stream-copied output is shorter than its source by more than half
// a second, or by more than a second's worth of frames.
bool CopiedOutputFallsShort(const QString& output, const CMediaInfo& source, int64_t endOutTimeUs, int64_t endFrames,
                            const std::atomic<int>* stopFlag)
{
  int64_t duration = 0;
  int64_t frames = 0;
  if (!WrittenLength(output, endOutTimeUs, endFrames, stopFlag, duration, frames))
    return true;
  if (source.duration > 0 && duration < source.duration - 500000)
    return true;
  const CMediaStreamInfo* in = source.SelectedVideo();
  if (in && in->frameCount > 0 && frames > 0 && in->frameRateNum > 0 && in->frameRateDen > 0) {
    const int64_t framesPerSecond = (in->frameRateNum + in->frameRateDen - 1) / in->frameRateDen;
    if (frames < in->frameCount - framesPerSecond)
      return true;
  }
  return false;
}

}  // namespace

int CConvertRunner::RunPasses(const CMediaFormat& format, const CEncodeJob& job)
{
  // The file one pass hands to the next is this run's own, removed whatever happens.
  CTempFileGuard scratch;
  if (const QString suffix = format.ScratchSuffix(); !suffix.isEmpty())
    scratch.Reset(MakeOwnedTempPath(suffix), true, true);
  for (CEncodeJob& pass : format.Passes(job, scratch.Path())) {
    if (Stopped())
      return 1;
    if (m_environment.dryRun) {
      pass.Normalize();
      CEncodeJob shown = pass;
      if (m_playlist && ApplyPreparedPlaylist(shown, *m_playlist))
        shown.input1Path = pass.input1Path;
      m_environment.dryRun(shown);
      continue;
    }
    CEncoderProcess process(this);
    process.SetPreparedPlaylist(m_playlist.get());
    // A recording is ended, not thrown away, by a stop.
    process.SetKeepOutputOnStop(m_web && m_web->IsLive());
    if (const int result = process.Run(pass, m_stopFlag); result != 0)
      return Stopped() || result > 0 ? 1 : -1;
  }
  return 0;
}

int CConvertRunner::RunConvert()
{
  m_task.ClearEncoderProgress();
  CMediaFormat* format = nullptr;
  CMediaPreset* preset = nullptr;
  if (!m_environment.catalog || FindTaskFormat(*m_environment.catalog, m_task, format, preset) != 0)
    return -1;
  const bool web = m_task.IsWebInput();
  if (const QString problem = web ? QString() : LocalFileProblem(m_task.inputPath); !problem.isEmpty()) {
    if (problem != QLatin1String("missing"))
      m_task.SetFailureDetail(
          QStringLiteral("input %1: %2").arg(problem, ShortenedForMessage(QFileInfo(m_task.inputPath).fileName())));
    SetError(kErrorInputMissing);
    return -1;
  }
  SetStage(kStagePreparing);
  m_inputs = CFileIdentitySet();
  m_inputs.Add({m_task.inputPath, m_task.secondInputPath, m_task.thirdInputPath});
  // Files of a playlist may have gone since it was added: fail before the
  // encoder writes a file with holes. The one normalised copy serves the
  // probe and every encoder run.
  m_playlist.reset();
  m_web.reset();
  m_recordingStopped = false;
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
    if (const int read = ReadWebInput(); read != 0)
      return read;
    if (!m_web->AudioAddress().isEmpty() && m_task.secondInputPath.isEmpty()) {
      m_task.secondInputPath = m_web->AudioAddress();
      m_task.secondInputInfo = m_webAudio;
      m_task.probeFlags |= kProbedSecondInput;
      webAudioSource.active = true;
    }
  } else if (CPreparedPlaylist::IsPlaylistPath(m_task.inputPath)) {
    m_playlist = std::make_unique<CPreparedPlaylist>();
    if (m_playlist->Prepare(m_task.inputPath) != 0) {
      m_task.SetFailureDetail(m_playlist->Error());
      SetError(kErrorInputUnsupported);
      return -1;
    }
    m_inputs.Add(m_playlist->SegmentFiles());
    // A damaged or cut-off download would leave a hole that the encoder passes over without a word.
    const QString damage = CheckPlaylistSegments(m_playlist->Segments(), m_playlist->IsEncrypted(), m_stopFlag);
    if (Stopped())
      return 1;
    if (!damage.isEmpty()) {
      m_task.SetFailureDetail(damage);
      SetError(kErrorInputUnsupported);
      return -1;
    }
  }
  // The probe taken when the file was added serves while the file is unchanged.
  if (!web && (m_task.probeFlags.load() & kProbedInput) && !m_task.InputProbeHolds())
    m_task.probeFlags &= ~kProbedInput;
  if (!web && !(m_task.probeFlags.load() & kProbedInput) &&
      m_task.ProbeInput(m_task.inputPath, m_stopFlag, m_playlist.get()) != 0) {
    m_task.SetFailureDetail(m_task.inputInfo.failureDetail);
    SetError(kErrorInputUnsupported);
    return -1;
  }
  // A cut that starts where the input has ended would give a file without streams.
  if (const int64_t startUs = int64_t(m_task.options.cutStart) * 1000;
      startUs > 0 && m_task.inputInfo.duration > 0 && startUs >= m_task.inputInfo.duration) {
    m_task.SetFailureDetail(QStringLiteral("the cut starts at %1 s, but the input lasts only %2 s")
                                .arg(startUs / 1e6, 0, 'f', 1)
                                .arg(m_task.inputInfo.duration / 1e6, 0, 'f', 1));
    return -1;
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
    return -1;
  }
  if (outputPath.isEmpty()) {
    SetSubResult(kSubResultFolderFailed);
    return 1;
  }
  if (const int prepared = PrepareOutput(outputPath); prepared != 0)
    return prepared;

  CEncodeJob job;
  QString failure;
  if (m_environment.dryRun) {
    // The name a run claims first; nothing is created.
    if (BuildConvertJob(m_task, *format, *preset, CConvertTask::TemporaryOutputPath(outputPath), job, &failure) != 0) {
      m_task.SetFailureDetail(failure);
      return -1;
    }
    if (m_playlist)
      AddPlaylistSubtitles(job, *format, *m_playlist, m_task.inputInfo);
    job.claimedOutputPath = job.outputPath;
    ApplyWebInput(job);
    if (const QString missing = MissingForJob(job, CachedEncoderCapabilities(GetMediaTools().encoderPath));
        !missing.isEmpty()) {
      m_task.SetFailureDetail(missing);
      return -1;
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
    return -1;
  }
  CTempFileGuard guard(temporaryPath, true, true);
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
  if (BuildConvertJob(m_task, *format, *preset, temporaryPath, job, &failure) != 0) {
    SetSubResult(kSubResultConvertFailed);
    m_task.SetFailureDetail(failure);
    return -1;
  }
  const QString subtitleNote =
      m_playlist ? AddPlaylistSubtitles(job, *format, *m_playlist, m_task.inputInfo) : QString();
  job.claimedOutputPath = temporaryPath;
  ApplyWebInput(job);
  // A tool known to lack the encoder or the container would only fail later, and less clearly.
  if (const QString missing = MissingForJob(job, CachedEncoderCapabilities(GetMediaTools().encoderPath));
      !missing.isEmpty()) {
    SetSubResult(kSubResultConvertFailed);
    m_task.SetFailureDetail(missing);
    return -1;
  }
  m_endOutTimeUs = m_endFrames = -1;
  m_encoderOutput = temporaryPath;
  ForgetEncoderLog();
  int result = RunPasses(*format, job);
  // A segment the network lost on the way is fetched again by another run;
  // an answer such as 404 or 403 will not change.
  for (int retry = 0; retry < kWebRetries && m_web && !m_web->IsLive() && !Stopped() && IsInputDamage(m_logIssue) &&
                      !m_failedSegment.isEmpty() && !m_failedSegmentStatus.startsWith(QLatin1Char('4'));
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
      return -1;
    }
    m_endOutTimeUs = m_endFrames = -1;
    ForgetEncoderLog();
    result = RunPasses(*format, job);
  }
  if (m_web && m_web->IsLive() && result > 0 && QFileInfo(temporaryPath).size() > 0) {
    // Stopping a recording ends it: what was recorded is the result.
    m_recordingStopped = true;
    result = 0;
  }
  // A copy that failed, or lost part of the source, is no result: encode
  // instead, unless the log names a cause no encode cures (a full disk, a
  // refused write, a damaged input).
  if (job.AnyStreamCopied() && !Stopped() && m_logIssue == EncoderLogIssue::None && !m_recordingStopped &&
      (result < 0 || (result == 0 && CopiedOutputFallsShort(temporaryPath, m_task.inputInfo, m_endOutTimeUs,
                                                            m_endFrames, m_stopFlag)))) {
    m_task.SetFailureDetail({});
    if (segmentCleanup.active)
      segmentCleanup.Remove();
    m_task.ClearEncoderProgress();
    if (BuildConvertJob(m_task, *format, *preset, temporaryPath, job, &failure, false) != 0) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(failure);
      return -1;
    }
    if (m_playlist)
      AddPlaylistSubtitles(job, *format, *m_playlist, m_task.inputInfo);
    // The encode starts from the empty file the claim made, as the copy did.
    job.claimedOutputPath = temporaryPath;
    if (!EmptyClaimedFile(temporaryPath)) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(temporaryPath)));
      return -1;
    }
    ApplyWebInput(job);
    m_endOutTimeUs = m_endFrames = -1;
    result = RunPasses(*format, job);
  }
  if (result == 0 && (!Stopped() || m_recordingStopped) && IsInputDamage(m_logIssue)) {
    // The encoder went on past input it could not read: the output has a hole.
    SetSubResult(kSubResultConvertFailed);
    m_task.SetFailureDetail(m_failedSegment.isEmpty()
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
    return -1;
  }
  if (result == 0 && m_web && m_web->IsLive()) {
    int64_t recorded = 0;
    int64_t frames = 0;
    if (!WrittenLength(temporaryPath, m_endOutTimeUs, m_endFrames, nullptr, recorded, frames) || recorded <= 0) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("nothing was recorded"));
      return -1;
    }
    m_task.recordedUs = recorded;
  }
  if (result == 0 && !Stopped()) {
    // An encoder can end well and still have lost the end (a cut list, a
    // broken input): an output a second shorter than asked for is no result.
    const int64_t seekUs = job.input1Seek > 0 ? job.input1Seek * 1000 : 0;
    const int64_t expected =
        job.outputDuration > 0 ? job.outputDuration * 1000 : std::max<int64_t>(0, m_task.inputInfo.duration - seekUs);
    int64_t written = 0;
    int64_t frames = 0;
    if (expected > 1'000'000 &&
        WrittenLength(temporaryPath, m_endOutTimeUs, m_endFrames, m_stopFlag, written, frames) && written > 0 &&
        written < expected - 1'000'000) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("the output is truncated: %1 s of %2 s")
                                  .arg(written / 1e6, 0, 'f', 1)
                                  .arg(expected / 1e6, 0, 'f', 1));
      return -1;
    }
    // The end time is the longest stream's: one stream may still stop early.
    if (expected > 1'000'000 && IsMp4FamilyExtension(GetFileExtension(temporaryPath))) {
      for (const Mp4TrackLength& track : ReadMp4TrackLengths(temporaryPath)) {
        // A stream the input itself ends early is kept as it is.
        const CMediaStreamInfo* source =
            track.video ? m_task.inputInfo.SelectedVideo() : m_task.inputInfo.SelectedAudio();
        const int64_t due = source && source->duration > 0 ? std::min(expected, source->duration - seekUs) : expected;
        if (track.durationUs <= 0 || track.durationUs >= due - 1'000'000)
          continue;
        SetSubResult(kSubResultConvertFailed);
        m_task.SetFailureDetail(QStringLiteral("the output's %1 ends at %2 s of %3 s")
                                    .arg(track.video ? QStringLiteral("video") : QStringLiteral("audio"))
                                    .arg(track.durationUs / 1e6, 0, 'f', 1)
                                    .arg(expected / 1e6, 0, 'f', 1));
        return -1;
      }
    }
  }
  auto handling = [result](uint32_t flags, int stream, bool copied) {
    if (result != 0 || (flags & kJobStreamDisabled) || stream == -2)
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
  if (const int kept = job.AudioTracksKept(); result == 0 && kept > 0 && kept < job.audioTracksInInput)
    notes << QStringLiteral("%1 of %2 audio tracks kept").arg(kept).arg(job.audioTracksInInput);
  if (result == 0 && !subtitleNote.isEmpty())
    notes << subtitleNote;
  if (!notes.isEmpty())
    m_task.SetResultNote(notes.join(QStringLiteral("; ")));
  bool keep = false;
  const int ended = EndRun(result, temporaryPath, outputPath, keep);
  if (keep) {
    guard.Release();
    claimLock.MarkKept();
    segmentCleanup.active = false;
  }
  return ended;
}

namespace {

// The container a merge writes for a name's extension; empty when the
// extension names none the segments could be copied into.
QString MergeMuxer(const QString& extension)
{
  static const char* const kMuxers[][2] = {
      {".ts", "mpegts"}, {".m2ts", "mpegts"}, {".mts", "mpegts"},   {".trp", "mpegts"},   {".mp4", "mp4"},
      {".m4v", "mp4"},   {".mov", "mov"},     {".mkv", "matroska"}, {".mka", "matroska"}, {".webm", "webm"},
      {".avi", "avi"},   {".flv", "flv"},     {".mpg", "mpeg"},     {".mp3", "mp3"},      {".aac", "adts"},
      {".m4a", "ipod"},  {".ac3", "ac3"},
  };
  for (const auto& muxer : kMuxers) {
    if (extension.compare(QLatin1String(muxer[0]), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(muxer[1]);
  }
  return {};
}

// Whether segments appended byte by byte make a file of this container:
// MPEG-TS pieces make MPEG-TS, fragments after their init segment make MP4.
bool SegmentBytesFit(const QString& muxer, bool mpegTs)
{
  if (mpegTs)
    return muxer == QLatin1String("mpegts");
  return muxer == QLatin1String("mp4") || muxer == QLatin1String("mov") || muxer == QLatin1String("ipod");
}

QString WithExtension(const QString& path, const char* extension)
{
  return path.left(path.size() - GetFileExtension(path).size()) + QLatin1String(extension);
}

}  // namespace

int CConvertRunner::RunMerge()
{
  m_task.ClearEncoderProgress();
  const QStringList segments = m_task.segments;
  if (segments.isEmpty()) {
    SetError(kErrorInputMissing);
    return -1;
  }
  // A set that would join into a broken file is refused before anything is
  // written; the headers also say how the set joins.
  const SegmentSetCheck check = CheckSegmentSet(segments, m_stopFlag);
  if (Stopped())
    return 1;
  if (!check.failure.isEmpty()) {
    m_task.SetFailureDetail(check.failure);
    return -1;
  }
  m_segmentsAreMpegTs = check.mpegTs;
  m_segmentsAreFragments = !check.mpegTs && check.method == kMergeBinary;
  if (m_task.mergeMethod.load() == kMergeUndecided && segments.size() >= 2)
    m_task.mergeMethod = check.method == kMergeUndecided ? kMergeBinary : check.method;
  SetStage(kStagePreparing);

  QString outputPath = m_task.MakeMergeOutputPath(m_environment.catalog, m_segmentsAreMpegTs);
  if (outputPath.isEmpty()) {
    SetSubResult(kSubResultFolderFailed);
    return 1;
  }
  // The name and the bytes agree: the name's extension picks the container
  // where the segments fit it, else the container's own extension replaces it.
  const QString askedExtension = GetFileExtension(outputPath);
  const QString askedMuxer = MergeMuxer(askedExtension);
  if (m_task.mergeMethod.load() == kMergeBinary && !askedMuxer.isEmpty() &&
      !SegmentBytesFit(askedMuxer, m_segmentsAreMpegTs)) {
    // Appended bytes are the segments' own container: another one is a remux.
    m_task.mergeMethod = kMergeEncoder;
  }
  if (m_task.mergeMethod.load() != kMergeEncoder && askedMuxer.isEmpty()) {
    outputPath = WithExtension(outputPath, m_segmentsAreMpegTs ? ".ts" : ".mp4");
  } else if (m_task.mergeMethod.load() == kMergeEncoder && askedMuxer.isEmpty()) {
    outputPath = WithExtension(outputPath, ".mp4");
  }
  m_inputs = CFileIdentitySet();
  m_inputs.Add(segments);
  m_hlsOutput = false;
  for (bool lastTry = false;; lastTry = true) {
    if (const int prepared = PrepareOutput(outputPath); prepared != 0)
      return prepared;

    // Written beside the final name under a name of its own and renamed at
    // the end, so that a failed or stopped merge never leaves a partial file
    // under the final name, and two merges never share a file.
    QString claimFailure;
    RemoveLeftovers(GetFolderOfPath(outputPath));
    CClaimLock claimLock;
    const QString temporaryPath =
        ClaimTemporaryOutput(outputPath, QStringLiteral("[merging] "), &claimFailure, {}, &claimLock);
    if (temporaryPath.isEmpty()) {
      SetSubResult(kSubResultConvertFailed);
      m_task.SetFailureDetail(QStringLiteral("cannot create a file in %1: %2")
                                  .arg(QDir::toNativeSeparators(GetFolderOfPath(outputPath)), claimFailure));
      return -1;
    }
    CTempFileGuard guard(temporaryPath, true, true);
    const bool encoder = m_task.mergeMethod.load() == kMergeEncoder;
    const int result = encoder ? ConcatSegments(temporaryPath) : AppendSegments(temporaryPath);
    if (result < 0 && encoder && !lastTry && !Stopped() && m_logIssue == EncoderLogIssue::None &&
        MergeMuxer(GetFileExtension(outputPath)) != QLatin1String("mp4")) {
      // The segments do not fit the container the name asks for (video in
      // .mp3, H.264 in .webm): MP4 under its own extension instead.
      m_task.SetFailureDetail({});
      m_task.SetEncoderErrorTail({});
      m_task.ClearEncoderProgress();
      outputPath = WithExtension(outputPath, ".mp4");
      continue;
    }
    if (GetFileExtension(outputPath) != askedExtension)
      m_task.SetResultNote(QStringLiteral("saved as %1: the segments cannot be stored as %2")
                               .arg(QFileInfo(outputPath).fileName(), askedExtension.isEmpty()
                                                                          ? QStringLiteral("a file without extension")
                                                                          : askedExtension));
    bool keep = false;
    const int ended = EndRun(result, temporaryPath, outputPath, keep);
    if (keep) {
      guard.Release();
      claimLock.MarkKept();
    }
    return ended;
  }
}

int CConvertRunner::AppendSegments(const QString& output)
{
  m_task.progressSource = 0;
  const int64_t total = SumFileSizes(m_task.segments);
  m_task.segmentsTotalSize = total;
  if (total <= 0)
    return -1;
  QString failure;
  const int result = AppendFiles(
      m_task.segments, output, total,
      [this](int64_t done, int64_t all) {
        m_task.SetByteProgress(done, all, 1);
        if (m_observer)
          m_observer->OnTaskProgress(m_task);
      },
      m_stopFlag, &failure);
  if (result < 0 && !failure.isEmpty())
    m_task.SetFailureDetail(failure);
  return result;
}

int CConvertRunner::ConcatSegments(const QString& output)
{
  CTempFileGuard list(MakeOwnedTempPath(QStringLiteral(".txt")), true, true);
  CEncodeJob job;
  if (m_segmentsAreMpegTs || m_segmentsAreFragments) {
    // MPEG-TS segments are one stream cut in pieces: read as one byte stream
    // their timestamps run on, where the concat list leaves a gap at every join.
    // Fragments are read the same way, after their init segment.
    if (WriteTextFile(list.Path(), BuildByteStreamList(m_task.segments)) != 0) {
      m_task.SetFailureDetail(QStringLiteral("cannot write to the temporary folder"));
      return -1;
    }
    job.input1Path = QStringLiteral("concatf:") + list.Path();
    job.input1Format = m_segmentsAreMpegTs ? QStringLiteral("mpegts") : QStringLiteral("mov");
  } else {
    if (WriteTextFile(list.Path(), BuildConcatList(m_task.segments)) != 0) {
      m_task.SetFailureDetail(QStringLiteral("cannot write to the temporary folder"));
      return -1;
    }
    job.input1Path = list.Path();
    job.input1Format = QStringLiteral("concat");
    job.input1Safe = 0;
  }
  job.outputFormat = MergeMuxer(GetFileExtension(output));
  if (job.outputFormat.isEmpty())
    job.outputFormat = QStringLiteral("mp4");
  job.outputCodec = QStringLiteral("copy");
  job.outputPath = output;
  job.claimedOutputPath = output;
  const int64_t total = SumFileSizes(m_task.segments);
  m_task.segmentsTotalSize = total;
  const bool unknownTotal = total <= 0;
  if (unknownTotal && m_observer)
    m_observer->OnIndeterminateProgress(m_task, true);
  m_encoderOutput = output;
  ForgetEncoderLog();
  CEncoderProcess process(this);
  int result = process.Run(job, m_stopFlag);
  if (result < 0 && m_logIssue == EncoderLogIssue::None) {
    // Segments cut from a stream carry ADTS audio headers that MP4 does not take.
    job.audioBitstreamFilter = QStringLiteral("aac_adtstoasc");
    result = EmptyClaimedFile(output) ? process.Run(job, m_stopFlag) : -1;
  }
  if (unknownTotal && m_observer)
    m_observer->OnIndeterminateProgress(m_task, false);
  return result;
}

void CConvertRunner::RemoveLeftovers(const QString& folder)
{
  // Once a folder a process: a run that dies later is another process's to clear.
  static std::mutex mutex;
  static QSet<QString> visited;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const QString key = QFileInfo(folder).absoluteFilePath();
    if (visited.contains(key))
      return;
    visited.insert(key);
  }
  const QStringList removed =
      RemoveDeadTemporaryOutputs(folder, {QStringLiteral("[converting] "), QStringLiteral("[merging] ")});
  if (removed.isEmpty() || !m_observer)
    return;
  m_observer->OnNotice(m_task, QStringLiteral("removed %1 left-over temporary file%2 of an interrupted run in %3: %4")
                                   .arg(removed.size())
                                   .arg(removed.size() == 1 ? QString() : QStringLiteral("s"))
                                   .arg(QDir::toNativeSeparators(folder), removed.join(QStringLiteral(", "))));
}

bool CConvertRunner::Wait(int ms) const
{
  for (int waited = 0; waited < ms; waited += 100) {
    if (Stopped())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !Stopped();
}

int CConvertRunner::MoveIntoPlace(const QString& source, const QString& target, bool replace)
{
  if (!QFileInfo::exists(source))
    return -2;
  return PlaceFile(source, target, replace) == 0 ? 0 : -1;
}

void CConvertRunner::OnEncoderOutputEnded(int64_t outTimeUs, int64_t frames)
{
  m_endOutTimeUs = outTimeUs;
  m_endFrames = frames;
}

void CConvertRunner::StoreEncoderProgress(const EncoderProgress& progress)
{
  m_task.SetEncoderProgress(progress);
}

void CConvertRunner::NotifyEncoderProgress()
{
  if (m_observer)
    m_observer->OnTaskProgress(m_task);
}

int64_t CConvertRunner::KnownDuration(const QString& path) const
{
  const bool input = path == m_task.inputPath || (m_web && path == m_web->MediaAddress());
  return input && (m_task.probeFlags.load() & kProbedInput) ? m_task.inputInfo.duration : 0;
}

int CConvertRunner::ReadWebInput()
{
  m_web = std::make_unique<CWebPlaylist>();
  const int loaded =
      m_web->Load(m_task.inputPath, m_task.requestHeaders, m_task.variantChoice, m_task.audioChoice, m_stopFlag);
  if (loaded > 0 || Stopped())
    return 1;
  if (loaded < 0 || m_task.ProbeWebInput(*m_web, m_stopFlag) != 0) {
    if (Stopped())
      return 1;
    m_task.SetFailureDetail(loaded < 0 ? m_web->Error() : m_task.inputInfo.failureDetail);
    SetError(kErrorInputUnsupported);
    return -1;
  }
  m_webAudio = CMediaInfo();
  if (!m_web->AudioAddress().isEmpty()) {
    CProbeRequest request;
    request.timeoutMs = kWebProbeTimeoutMs;
    if (RunProbe(m_webAudio, m_web->AudioAddress(), request, m_stopFlag, WebInputOptions(m_task.requestHeaders)) != 0) {
      if (Stopped())
        return 1;
      m_task.SetFailureDetail(
          QStringLiteral("the audio of the stream cannot be read: %1").arg(ShownAddress(m_web->AudioAddress())));
      SetError(kErrorInputUnsupported);
      return -1;
    }
  }
  m_task.recording = m_web->IsLive();
  return 0;
}

void CConvertRunner::ApplyWebInput(CEncodeJob& job) const
{
  if (!m_web)
    return;
  job.input1Path = m_web->MediaAddress();
  job.input1Options = WebInputOptions(m_task.requestHeaders);
  if (IsWebAddress(job.input2Path))
    job.input2Options = WebInputOptions(m_task.requestHeaders);
  if (m_web->IsLive() && m_task.recordForMs > 0)
    job.outputDuration = m_task.recordForMs;
}

QString CConvertRunner::WebSegmentFailure() const
{
  const QString which = m_web ? m_web->DescribeSegment(m_failedSegment) : QString();
  const QString status = m_failedSegmentStatus.isEmpty() ? QStringLiteral("no answer") : m_failedSegmentStatus;
  return QStringLiteral("%1 failed: %2: %3")
      .arg(which.isEmpty() ? QStringLiteral("a segment") : which, status, ShownAddress(m_failedSegment));
}

void CConvertRunner::OnEncoderEnded(int result, const QString& errorTail, const CEncoderLogScanner& log)
{
  if (m_logIssue == EncoderLogIssue::None && log.Worst() != EncoderLogIssue::None) {
    m_logIssue = log.Worst();
    m_logIssueLine = log.WorstLine();
    m_failedSegment = log.FailedSegment();
    m_failedSegmentStatus = log.FailedSegmentStatus();
  }
  if (result >= 0)
    return;
  m_task.SetEncoderErrorTail(errorTail);
  if (!m_task.FailureDetail().isEmpty())
    return;
  // The causes a user can act on, said plainly instead of the encoder's last line.
  if (!m_failedSegment.isEmpty())
    m_task.SetFailureDetail(WebSegmentFailure());
  else if (log.Worst() != EncoderLogIssue::None)
    m_task.SetFailureDetail(DescribeEncoderLogIssue(log.Worst(), log.WorstLine(), m_encoderOutput));
  else if (const QString last = errorTail.section(QLatin1Char('\n'), -1);
           last.startsWith(QLatin1String("encoder was killed")))
    m_task.SetFailureDetail(last);
}

void CConvertRunner::ForgetEncoderLog()
{
  m_logIssue = EncoderLogIssue::None;
  m_logIssueLine.clear();
  m_failedSegment.clear();
  m_failedSegmentStatus.clear();
}
