#pragma once

#include "engine/task/MediaInfoRows.h"

#include <QString>

#include <vector>

class CConvertTask;

// What is known about one file of a task: its path (shown even when nothing
// is known yet) and, once it has been probed, its rows.
struct MediaInfoSide {
  QString path;  // full path, native separators; empty when the task has none
  bool valid = false;
  std::vector<MediaInfoRow> rows;
};

// The source and the converted file of a task, side by side.
struct TaskMediaInfo {
  MediaInfoSide input;
  MediaInfoSide output;
};

// Reads what the task holds; probes nothing. The output counts only once it
// has been probed and while no run is going (a run replaces it).
TaskMediaInfo DescribeTaskMedia(const CConvertTask& task);

// Both sides as text: "Input:" and "Output:", each with its path and rows.
QString TaskMediaInfoText(const TaskMediaInfo& info);
