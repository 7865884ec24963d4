/*
 * Gathers a task's input and output into two sides and prints them as text, taking the rows from
 * BuildMediaInfoRows and leaving them empty for a side that does not count as probed.
 */
#include "engine/task/TaskMediaInfo.h"

#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"

#include <QDir>
#include <QFileInfo>

namespace {

MediaInfoSide DescribeSide(const QString& path, bool probed, const CMediaInfo& info)
{
  MediaInfoSide side;
  // A web address must not reach QFileInfo, which would take it for a relative path and put the
  // current folder before it.
  if (IsWebAddress(path))
    side.path = ShownAddress(path);
  else if (!path.isEmpty())
    side.path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  side.valid = probed;
  if (probed)
    side.rows = BuildMediaInfoRows(info, path);
  return side;
}

QString SideText(const char* caption, const MediaInfoSide& side)
{
  QString text = QString::fromLatin1(caption) + QLatin1Char('\n');
  if (!side.path.isEmpty())
    text += side.path + QLatin1Char('\n');
  return text + MediaInfoRowsText(side.rows);
}

}  // namespace

TaskMediaInfo DescribeTaskMedia(const CConvertTask& task)
{
  const uint32_t probed = task.probeFlags;
  const int state = task.state;
  const bool running = state == kStateStarting || state == kStateRunning;
  TaskMediaInfo info;
  info.input = DescribeSide(task.inputPath, (probed & kProbedInput) != 0, task.inputInfo);
  // During a run the worker may be writing outputInfo, which no mutex guards; with false passed
  // here DescribeSide never reads it.
  info.output = DescribeSide(task.OutputPath(), !running && (probed & kProbedOutput) != 0, task.outputInfo);
  return info;
}

QString TaskMediaInfoText(const TaskMediaInfo& info)
{
  return SideText("Input:", info.input) + QLatin1Char('\n') + SideText("Output:", info.output);
}
