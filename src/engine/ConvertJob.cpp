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
  format = found;
  preset = chosen;
  return 0;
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
  if (task.OutputPath().isEmpty())
    task.SetOutputPath(task.MakeOutputPath(format->extension));
  if (task.OutputPath().isEmpty())
    return fail(QStringLiteral("no destination folder"));
  FillJobFromTask(task, job, CConvertTask::TemporaryOutputPath(task.OutputPath()));
  if (format->PrepareTask(job, *preset, stopFlag) != 0)
    return fail(QStringLiteral("the preset cannot be applied to this input"));
  // The reader options a playlist gets; the encoder run itself reads the
  // playlist's normalised copy.
  CPreparedPlaylist playlist;
  QString why;
  const QString original = job.input1Path;
  if (UsePreparedPlaylist(job, playlist, &why) != 0)
    return fail(why);
  job.input1Path = original;
  return 0;
}
