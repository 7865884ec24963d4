/*
 * Turns a convert task into a filled encoder job. The catalog lookup comes first because its
 * format supplies the output extension and prepares the job. The input must be probed before the
 * job is built, since the format reads the task's stream information. The convert runner shares
 * the lookup and the build step, but does its own probing and output naming.
 */
#include "ConvertJob.h"

#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/ConvertTask.h"
#include "engine/EncodeJob.h"
#include "engine/JobFromTask.h"
#include "engine/PreparedPlaylist.h"

int FindTaskFormat(const CMediaFormatCatalog& catalog, const CConvertTask& task, CMediaFormat*& format,
                   CMediaPreset*& preset)
{
  format = nullptr;
  preset = nullptr;
  CMediaFormat* found = task.options.formatKey.isEmpty() ? nullptr : catalog.FindFormat(task.options.formatKey);
  if (!found)
    return -1;
  CMediaPreset* chosen = found->FindPreset(task.options.presetKey);
  if (!chosen)
    return -1;
  // Set only once both lookups succeed, so a caller never sees a format without its preset.
  format = found;
  preset = chosen;
  return 0;
}

int BuildConvertJob(CConvertTask& task, CMediaFormat& format, const CMediaPreset& preset, const QString& outputPath,
                    CEncodeJob& job, QString* failure, bool streamCopy)
{
  FillJobFromTask(task, job, outputPath);
  // Only ever turns copying off; true leaves what the task filled in. The runner passes false to
  // encode after a copy failed or fell short.
  if (!streamCopy)
    job.streamCopyAllowed = false;
  // A second input that is named but not probed goes in as null, so its unfilled information is
  // never read.
  const bool secondProbed = !task.secondInputPath.isEmpty() && (task.probeFlags.load() & kProbedSecondInput);
  if (format.PrepareTask(job, preset, task.inputInfo, secondProbed ? &task.secondInputInfo : nullptr) == 0)
    return 0;
  if (failure)
    *failure = QStringLiteral("the preset cannot be applied to this input");
  return -1;
}

int PrepareConvertJob(CConvertTask& task, const CMediaFormatCatalog& catalog, CEncodeJob& job,
                      const std::atomic<int>* stopFlag, QString* failure)
{
  auto fail = [failure](const QString& why) {
    if (failure)
      *failure = why;
    return -1;
  };
  CMediaFormat* format = nullptr;
  CMediaPreset* preset = nullptr;
  if (FindTaskFormat(catalog, task, format, preset) != 0)
    return fail(QStringLiteral("unknown format or preset"));
  if (!(task.probeFlags.load() & kProbedInput) && task.ProbeInput(task.inputPath, stopFlag) != 0)
    return fail(task.inputInfo.failureDetail.isEmpty() ? QStringLiteral("input format is not supported")
                                                        : task.inputInfo.failureDetail);
  // The computed path stays in the task even if a later step fails.
  if (task.OutputPath().isEmpty())
    task.SetOutputPath(task.MakeOutputPath(format->extension));
  if (task.OutputPath().isEmpty())
    return fail(QStringLiteral("no destination folder"));
  if (BuildConvertJob(task, *format, *preset, CConvertTask::TemporaryOutputPath(task.OutputPath()), job, failure) != 0)
    return -1;
  CPreparedPlaylist playlist;
  QString why;
  const QString original = job.input1Path;
  if (UsePreparedPlaylist(job, playlist, &why) != 0)
    return fail(why);
  // The playlist object dies on return while the job lives on, so the job gets back the path it
  // had before.
  job.input1Path = original;
  return 0;
}
