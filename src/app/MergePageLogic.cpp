/*
 * Holds the merge page's decisions as functions of their arguments, the task's counters and the
 * disk. MissingSegmentsMessage serves the check before a run, and MergeProgressValues and
 * MergeStatusLine the display during it. MergedOutputLooksComplete decides afterwards whether the
 * segments may go, and TrashedStatusLine words the outcome.
 */
#include "MergePageLogic.h"

#include <QFileInfo>

#include <cstdlib>

QString MergeStatusLine(const TaskStatus& status)
{
  if (status.text.isEmpty())
    return {};
  if (status.detail.isEmpty())
    return QStringLiteral("%1.").arg(status.text);
  // Both texts go in with one arg call, so a "%2" inside the first is not taken for a place
  // marker.
  return QStringLiteral("%1: %2.").arg(status.text, status.detail);
}

QColor ProgressModeColor(int mode)
{
  switch (mode) {
    case 0:
      return QColor(255, 255, 255);
    case kProgressBusy:
      return QColor(255, 192, 96);
    case kProgressConverting:
      return QColor(64, 208, 240);
    // Any other mode gives an invalid colour, which callers can detect with isValid().
    default:
      return {};
  }
}

QString MissingSegmentsMessage(const QStringList& segments, int maxNames)
{
  QStringList names;
  qsizetype missing = 0;
  for (const QString& segment : segments) {
    if (QFileInfo::exists(segment))
      continue;
    // Counts on after the names are full, because the message needs the true number.
    ++missing;
    if (names.size() < maxNames)
      names << QFileInfo(segment).fileName();
  }
  if (missing == 0)
    return {};
  QString list = names.join(QStringLiteral(", "));
  // With 7 missing and maxNames 5, five names are listed and ", ..." stands for the other two.
  if (missing > names.size())
    list += QStringLiteral(", ...");
  return QStringLiteral("%1 of %2 segments %3 missing: %4")
      .arg(missing)
      .arg(segments.size())
      .arg(missing == 1 ? QStringLiteral("is") : QStringLiteral("are"), list);
}

MergeBarValues MergeProgressValues(const CConvertTask& task)
{
  // Source 0 reads only the byte counters and never falls through to the encoder's.
  if (task.progressSource.load() == 0) {
    const ByteProgress bytes = task.GetByteProgress();
    if (bytes.total > 0)
      return {true, bytes.done, bytes.total};
    return {};
  }
  const EncoderProgress encoder = task.GetEncoderProgress();
  // The encoder's time can run past the total, so it is capped to keep the bar within its range.
  // The size below is capped likewise.
  if (encoder.totalDuration > 0)
    return {true, qMin(encoder.currentTime, encoder.totalDuration), encoder.totalDuration};
  const int64_t totalSize = task.segmentsTotalSize.load();
  if (totalSize > 0)
    return {true, qMin(encoder.currentSize, totalSize), totalSize};
  return {};
}

bool MergedOutputLooksComplete(const QString& outputPath, int64_t outputDuration, int64_t expectedDuration)
{
  if (outputPath.isEmpty() || !QFileInfo(outputPath).isFile())
    return false;
  // With no duration to compare, a file that exists is enough.
  if (expectedDuration <= 0)
    return true;
  // For an expected 60000000, an output of 59200000 passes (800000 off) and one of 58900000 fails
  // (1100000 off).
  return std::llabs(outputDuration - expectedDuration) <= 1000000;
}

QString TrashedStatusLine(const QString& result, int trashed, int total)
{
  // A merge without status text still needs an outcome at the start of the line.
  const QString outcome = result.isEmpty() ? QStringLiteral("Completed.") : result;
  if (trashed == total)
    return QStringLiteral("%1 %2 segment file%3 moved to the trash.")
        .arg(outcome)
        .arg(total)
        .arg(total == 1 ? QString() : QStringLiteral("s"));
  return QStringLiteral("%1 %2 of %3 segment files moved to the trash; the others could not be moved.")
      .arg(outcome)
      .arg(trashed)
      .arg(total);
}
