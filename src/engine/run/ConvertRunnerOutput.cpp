// Where a task's output goes: the overwrite policy, the claim and the final placement.
#include "engine/run/ConvertRunner.h"

#include "engine/container/SegmentFiles.h"
#include "engine/container/SegmentHeader.h"
#include "engine/output/BatchOutputs.h"
#include "engine/output/HlsOutputSet.h"
#include "engine/task/ConvertTask.h"
#include "services/FileUtils.h"
#include "services/FolderTree.h"
#include "services/PathUtils.h"
#include "services/TempFile.h"

#include <QDir>
#include <QFileInfo>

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

}  // namespace

bool CConvertRunner::ResolveConflict(QString& outputPath)
{
  // A name another task of the batch holds is taken, even before its file exists.
  CBatchOutputs* const batch = m_environment.outputs;
  const void* const self = &m_task;
  OutputExists onDisk;
  if (m_hlsOutput) {
    const int count = m_hlsSegmentCount;
    onDisk = [count](const QString& path) { return HlsOutputSetExists(path, count); };
  } else {
    onDisk = [](const QString& path) {
      const QFileInfo info(path);
      return info.exists() || info.isSymLink();
    };
  }
  const OutputExists exists = [batch, self, onDisk](const QString& path) {
    return (batch && batch->HeldByOther(path, self)) || onDisk(path);
  };
  const QString wanted = outputPath;
  for (;;) {
    // Each round decides from the name asked for, not from one another task took meanwhile.
    outputPath = wanted;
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
    if (!batch || PolicyCancels(m_decision))
      break;
    // Another task's result is never replaced: which of the two ended last
    // would decide what is kept. It gets a name of its own instead.
    if (PolicyReplaces(m_decision) && batch->HeldByOther(outputPath, self)) {
      const QString name = QFileInfo(outputPath).fileName();
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      outputPath = MakeUniquePath(GetFolderOfPath(outputPath), dot >= 0 ? name.left(dot) : name,
                                  dot >= 0 ? name.mid(dot) : QString(), exists);
      m_decision = OVERWRITE_NEW_NAME;
    }
    // Another task may have taken the name meanwhile: then the policy decides again.
    if (batch->Hold(outputPath, self))
      break;
  }
  return !PolicyCancels(m_decision);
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

RunOutcome CConvertRunner::PrepareOutput(QString& outputPath)
{
  m_decision = OVERWRITE_PROMPT;
  if (!ResolveConflict(outputPath)) {
    // The front ends name the file that was in the way.
    m_task.SetOutputPath(outputPath);
    SetSubResult(kSubResultOutputExists);
    return RunOutcome::Canceled;
  }
  if (PolicyReplaces(m_decision) && ReplacesAnInput(outputPath)) {
    m_task.SetFailureDetail(
        QStringLiteral("the output would replace its own input: %1").arg(QDir::toNativeSeparators(outputPath)));
    return RunOutcome::Failed;
  }
  if (const QString folder = GetFolderOfPath(outputPath); !m_environment.dryRun && CreateFolderTree(folder) < 0) {
    // Said as a failure with its cause: nothing the user chose stopped it.
    SetSubResult(kSubResultFolderFailed);
    m_task.SetFailureDetail(FolderFailure(folder));
    return RunOutcome::Failed;
  }
  m_task.progressFlags |= kOutputReady;
  m_task.SetOutputPath(outputPath);
  SetStage(kStagePrepared);
  SetStage(kStageConverting);
  return RunOutcome::Completed;
}

PlaceResult CConvertRunner::PlaceFile(const QString& source, const QString& target, PlaceMode mode)
{
  return PlaceFileWithRetries(source, target, mode, m_environment.placeRetry, m_stopFlag, &m_moveFailure);
}

RunOutcome CConvertRunner::PlaceOutput(const QString& temporaryPath, QString& outputPath)
{
  for (;;) {
    const bool replace = PolicyReplaces(m_decision);
    if (replace && ReplacesAnInput(outputPath)) {
      m_moveFailure = QStringLiteral("it would replace its own input");
      return RunOutcome::Failed;
    }
    const PlaceResult moved =
        PlaceFile(temporaryPath, outputPath, replace ? PlaceMode::Replace : PlaceMode::KeepExisting);
    if (moved == PlaceResult::Placed)
      return RunOutcome::Completed;
    if (moved == PlaceResult::Failed)
      return RunOutcome::Failed;
    // A file took the name while the encoder ran: the policy decides again.
    if (!ResolveConflict(outputPath))
      return RunOutcome::Canceled;
  }
}

RunOutcome CConvertRunner::PlaceHlsOutput(const QString& temporaryPath, QString& outputPath)
{
  const QStringList temporarySegments = ExistingHlsSegments(HlsSegmentPattern(temporaryPath));
  m_hlsSegmentCount = static_cast<int>(temporarySegments.size());
  QStringList listed = temporarySegments;  // the names the playlist gives now
  for (;;) {
    const bool replace = PolicyReplaces(m_decision);
    if (!replace && HlsOutputSetExists(outputPath, m_hlsSegmentCount)) {
      if (!ResolveConflict(outputPath))
        return RunOutcome::Canceled;
      continue;
    }
    if (replace && ReplacesAnInput(outputPath)) {
      m_moveFailure = QStringLiteral("it would replace its own input");
      return RunOutcome::Failed;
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
      return RunOutcome::Failed;
    listed = finals;
    const PlaceMode mode = replace ? PlaceMode::Replace : PlaceMode::KeepExisting;
    PlaceResult moved = PlaceResult::Placed;
    int placed = 0;
    for (; placed < m_hlsSegmentCount; ++placed) {
      moved = PlaceFile(temporarySegments[placed], finals[placed], mode);
      if (moved != PlaceResult::Placed)
        break;
    }
    if (moved == PlaceResult::Placed)
      moved = PlaceFile(temporaryPath, outputPath, mode);
    if (moved == PlaceResult::Placed) {
      for (const QString& segment : replaced)
        DeleteFileIfExists(segment);
      return RunOutcome::Completed;
    }
    // Back under the names this run owns, so that nothing of it is left
    // under a name another run or the user has taken.
    for (int n = 0; n < placed; ++n)
      RenameNoReplace(finals[n], temporarySegments[n]);
    if (moved == PlaceResult::Failed)
      return RunOutcome::Failed;
    if (!ResolveConflict(outputPath))
      return RunOutcome::Canceled;
  }
}

RunOutcome CConvertRunner::FinishOutput(const QString& temporaryPath, QString& outputPath, bool& keepTemporary)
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
    return RunOutcome::Failed;
  }
  m_moveFailure.clear();
  const RunOutcome placed =
      m_hlsOutput ? PlaceHlsOutput(temporaryPath, outputPath) : PlaceOutput(temporaryPath, outputPath);
  if (placed == RunOutcome::Canceled) {
    SetSubResult(kSubResultOutputExists);
    return RunOutcome::Canceled;
  }
  if (placed == RunOutcome::Failed) {
    // The converted file is worth keeping: the user can rename it by hand.
    keepTemporary = true;
    SetSubResult(kSubResultConvertFailed);
    QString detail = QStringLiteral("the output could not be moved into place");
    if (!m_moveFailure.isEmpty())
      detail += QStringLiteral(" (%1)").arg(m_moveFailure);
    m_task.SetFailureDetail(detail +
                            QStringLiteral("; it is kept as \"%1\"").arg(QDir::toNativeSeparators(temporaryPath)));
    return RunOutcome::Failed;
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
  return RunOutcome::Completed;
}

RunOutcome CConvertRunner::EndRun(RunOutcome written, const QString& temporaryPath, QString& outputPath,
                                  bool& keepTemporary)
{
  keepTemporary = false;
  if (written == RunOutcome::Completed)
    return FinishOutput(temporaryPath, outputPath, keepTemporary);
  if (Stopped() && !m_recordingStopped)
    return RunOutcome::Canceled;
  if (written == RunOutcome::Failed)
    SetSubResult(kSubResultConvertFailed);
  // Whatever the encoder said, a folder that went away during the run is the cause.
  if (const QString folder = QFileInfo(temporaryPath).absolutePath(); !QFileInfo(folder).isDir())
    m_task.SetFailureDetail(QStringLiteral("the destination folder is gone: %1").arg(QDir::toNativeSeparators(folder)));
  return RunOutcome::Failed;
}
