#pragma once

#include "engine/task/ConvertTask.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

// Rules of the merge page that need no window.

// The status line of a task status: "Text: detail." or "Text."; empty when the status has no text.
QString MergeStatusLine(const TaskStatus& status);
// Fill colour of a progress mode: 0 white, 10 orange, 11 blue; invalid for -2.
QColor ProgressModeColor(int mode);

// Before a merge: which segments are gone. Empty when all exist, else
// "3 of 5000 segments are missing: seg0007.ts, seg0100.ts, seg4000.ts" with
// at most maxNames names and ", ..." after them. Reads the disk: not for the
// user-interface thread with long lists.
QString MissingSegmentsMessage(const QStringList& segments, int maxNames = 5);

// What the merge page's thin bar shows for the task's progress: encoder time
// of the total duration, else encoder size of the segments' total size, else
// the bytes of a byte append. changed is false when nothing is measurable.
struct MergeBarValues {
  bool changed = false;
  int64_t done = 0;
  int64_t total = 0;
};
MergeBarValues MergeProgressValues(const CConvertTask& task);

// After a completed merge: the merged file exists and, when the segments'
// total duration is known (above 0), lasts within a second of it. Durations
// in microseconds.
bool MergedOutputLooksComplete(const QString& outputPath, int64_t outputDuration, int64_t expectedDuration);

// The status line after the segments of a completed merge went to the trash:
// the merge's own line ("Completed.") and how many of them were moved.
QString TrashedStatusLine(const QString& result, int trashed, int total);
