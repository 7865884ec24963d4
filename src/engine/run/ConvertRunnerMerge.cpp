// A merge of loose segments: appended byte by byte, or joined by the encoder.
#include "engine/run/ConvertRunner.h"

#include "catalog/MediaFormatCatalog.h"
#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/hls/SegmentAppend.h"
#include "engine/output/ClaimLock.h"
#include "engine/process/EncoderProcess.h"
#include "engine/run/SegmentSetCheck.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/ITaskObserver.h"
#include "media/EncodeJob.h"
#include "services/FileUtils.h"
#include "services/FolderTree.h"
#include "services/PathUtils.h"
#include "services/TempFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>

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

RunOutcome CConvertRunner::RunMerge()
{
  m_task.ClearEncoderProgress();
  const QStringList segments = m_task.segments;
  m_gaps.clear();
  m_gapsUs = 0;
  m_task.failedOnSegments = false;
  m_task.SetGaps({});
  if (segments.isEmpty()) {
    SetError(kErrorInputMissing);
    return RunOutcome::Failed;
  }
  // MPEG-TS segments named into MPEG-TS are most often one stream cut in
  // pieces: their bytes are checked as they are appended, in one read of each
  // file, rather than read twice.
  const bool oneStream = m_task.mergeMethod.load() == kMergeUndecided && segments.size() >= 2 &&
                         MergeMuxer(GetFileExtension(m_task.MakeMergeOutputPath(m_environment.catalog, false))) ==
                             QLatin1String("mpegts") &&
                         ReadSegmentHeader(segments.first()).kind == SegmentKind::MpegTs;
  if (oneStream) {
    m_segmentsAreMpegTs = true;
    m_segmentsAreFragments = false;
    m_task.mergeMethod = kMergeBinary;
  } else {
    // A set that would join into a broken file is refused before anything is
    // written; the headers also say how the set joins.
    const SegmentSetCheck check = CheckSegmentSet(segments, m_stopFlag, m_task.allowGaps);
    if (Stopped())
      return RunOutcome::Canceled;
    if (!check.failure.isEmpty()) {
      m_task.failedOnSegments = check.cutShort;
      m_task.SetFailureDetail(check.failure);
      return RunOutcome::Failed;
    }
    m_gaps = check.gaps;
    // Appended bytes would keep the broken packet at each cut: the encoder joins over it.
    if (!m_gaps.isEmpty())
      m_task.mergeMethod = kMergeEncoder;
    m_segmentsAreMpegTs = check.mpegTs;
    m_segmentsAreFragments = !check.mpegTs && check.method == kMergeBinary;
    if (m_task.mergeMethod.load() == kMergeUndecided && segments.size() >= 2)
      m_task.mergeMethod = check.method == kMergeUndecided ? kMergeBinary : check.method;
  }
  SetStage(kStagePreparing);

  QString outputPath = m_task.MakeMergeOutputPath(m_environment.catalog, m_segmentsAreMpegTs);
  if (outputPath.isEmpty()) {
    SetSubResult(kSubResultFolderFailed);
    return RunOutcome::Canceled;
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
    if (const RunOutcome prepared = PrepareOutput(outputPath); prepared != RunOutcome::Completed)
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
      return RunOutcome::Failed;
    }
    CTempFileGuard guard(temporaryPath, TempFileRemoval::WaitForHolder);
    const bool encoder = m_task.mergeMethod.load() == kMergeEncoder;
    const RunOutcome result = encoder     ? ConcatSegments(temporaryPath)
                              : oneStream ? AppendOneStream(temporaryPath)
                                          : AppendSegments(temporaryPath);
    if (result == RunOutcome::Failed && encoder && !lastTry && !Stopped() && m_logIssue == EncoderLogIssue::None &&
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
    if (result == RunOutcome::Completed)
      m_task.SetGaps(m_gaps);
    bool keep = false;
    const RunOutcome ended = EndRun(result, temporaryPath, outputPath, keep);
    if (keep) {
      guard.Release();
      claimLock.MarkKept();
    }
    return ended;
  }
}

RunOutcome CConvertRunner::AppendSegments(const QString& output)
{
  m_task.progressSource = 0;
  const int64_t total = SumFileSizes(m_task.segments);
  m_task.segmentsTotalSize = total;
  if (total <= 0)
    return RunOutcome::Failed;
  QString failure;
  const int result = AppendFiles(
      m_task.segments, output, total,
      [this](int64_t done, int64_t all) {
        m_task.SetByteProgress(done, all, 1);
        if (m_observer)
          m_observer->OnTaskProgress(m_task);
        WaitWhilePaused();
      },
      m_stopFlag, &failure);
  if (result < 0 && !failure.isEmpty())
    m_task.SetFailureDetail(failure);
  return OutcomeOf(result);
}

RunOutcome CConvertRunner::AppendOneStream(const QString& output)
{
  m_task.progressSource = 0;
  QString failure;
  const OneStreamAppend appended = AppendOneStreamTs(
      m_task.segments, output,
      [this](int64_t done, int64_t all) {
        m_task.segmentsTotalSize = all;
        m_task.SetByteProgress(done, all, 1);
        if (m_observer)
          m_observer->OnTaskProgress(m_task);
        WaitWhilePaused();
      },
      m_stopFlag, &failure);
  switch (appended) {
    case OneStreamAppend::Appended:
      return RunOutcome::Completed;
    case OneStreamAppend::Stopped:
      return RunOutcome::Canceled;
    case OneStreamAppend::Failed:
      m_task.SetFailureDetail(failure);
      return RunOutcome::Failed;
    case OneStreamAppend::NotOneStream:
      break;
  }
  // Not plainly one stream: the whole check, then the encoder reads the set
  // as one byte stream and smooths what the bytes would keep.
  const SegmentSetCheck check = CheckSegmentSet(m_task.segments, m_stopFlag, m_task.allowGaps);
  if (Stopped())
    return RunOutcome::Canceled;
  if (!check.failure.isEmpty()) {
    m_task.failedOnSegments = check.cutShort;
    m_task.SetFailureDetail(check.failure);
    return RunOutcome::Failed;
  }
  m_gaps = check.gaps;
  m_task.mergeMethod = kMergeEncoder;
  m_task.progressSource = 1;
  m_task.SetByteProgress(0, 0, 0);
  if (!EmptyClaimedFile(output)) {
    m_task.SetFailureDetail(QStringLiteral("cannot write %1").arg(QFileInfo(output).fileName()));
    return RunOutcome::Failed;
  }
  return ConcatSegments(output);
}

RunOutcome CConvertRunner::ConcatSegments(const QString& output)
{
  CTempFileGuard list(MakeOwnedTempPath(QStringLiteral(".txt")), TempFileRemoval::WaitForHolder);
  CEncodeJob job;
  if (m_segmentsAreMpegTs || m_segmentsAreFragments) {
    // MPEG-TS segments are one stream cut in pieces: read as one byte stream
    // their timestamps run on, where the concat list leaves a gap at every join.
    // Fragments are read the same way, after their init segment.
    if (WriteTextFile(list.Path(), BuildByteStreamList(m_task.segments)) != 0) {
      m_task.SetFailureDetail(QStringLiteral("cannot write to the temporary folder"));
      return RunOutcome::Failed;
    }
    job.input1Path = QStringLiteral("concatf:") + list.Path();
    job.input1Format = m_segmentsAreMpegTs ? QStringLiteral("mpegts") : QStringLiteral("mov");
  } else {
    if (WriteTextFile(list.Path(), BuildConcatList(m_task.segments)) != 0) {
      m_task.SetFailureDetail(QStringLiteral("cannot write to the temporary folder"));
      return RunOutcome::Failed;
    }
    job.input1Path = list.Path();
    job.input1Format = QStringLiteral("concat");
    job.input1Safe = 0;
  }
  job.outputFormat = MergeMuxer(GetFileExtension(output));
  if (job.outputFormat.isEmpty())
    job.outputFormat = QStringLiteral("mp4");
  job.outputCodec = QStringLiteral("copy");
  // The time a cut-short segment lacks is closed up rather than kept as a
  // hole, and the broken packet at the cut is dropped, not written.
  job.closeInputGaps = !m_gaps.isEmpty();
  if (job.closeInputGaps)
    job.input1Options << QStringLiteral("-fflags") << QStringLiteral("+discardcorrupt");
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
  process.SetPause(m_environment.pause);
  int result = process.Run(job, m_stopFlag);
  if (result < 0 && m_logIssue == EncoderLogIssue::None) {
    // Segments cut from a stream carry ADTS audio headers that MP4 does not take.
    job.audioBitstreamFilter = QStringLiteral("aac_adtstoasc");
    result = EmptyClaimedFile(output) ? process.Run(job, m_stopFlag) : -1;
  }
  if (unknownTotal && m_observer)
    m_observer->OnIndeterminateProgress(m_task, false);
  return OutcomeOf(result);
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
  QStringList partials;
  const QStringList removed =
      RemoveDeadTemporaryOutputs(folder, {QStringLiteral("[converting] "), QStringLiteral("[merging] ")}, &partials);
  if (!m_observer)
    return;
  for (const QString& partial : partials)
    m_observer->OnNotice(m_task, QStringLiteral("a recording interrupted in %1 was kept as \"%2\"")
                                     .arg(QDir::toNativeSeparators(folder), partial));
  if (removed.isEmpty())
    return;
  m_observer->OnNotice(m_task, QStringLiteral("removed %1 left-over temporary file%2 of an interrupted run in %3: %4")
                                   .arg(removed.size())
                                   .arg(removed.size() == 1 ? QString() : QStringLiteral("s"))
                                   .arg(QDir::toNativeSeparators(folder), removed.join(QStringLiteral(", "))));
}
