#pragma once

#include "engine/task/ConvertOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct ConvertRow;

// How a kept row had ended. A row that was running when the program went
// is kept as waiting: it runs again.
enum class QueuedResult { Waiting, Completed, Failed, Canceled };

// One convert row as the queue file keeps it. Header and cookie values are
// never part of it: only the header names, so that the row can say what it
// needs again.
struct QueuedRow {
  QString input;  // a file path or a web address, as added
  CConvertOptions options;
  int variantChoice = -1;
  int audioChoice = -1;
  int64_t recordForMs = 0;
  QStringList headerNames;
  bool hadCookies = false;
  QueuedResult result = QueuedResult::Waiting;
  QString statusText;  // what the status cell said, for ended rows
  QString statusToolTip;
  QString outputPath;  // of a completed row
  bool operator==(const QueuedRow&) const;
};

// Both pages' lists.
struct QueueContents {
  std::vector<QueuedRow> convertRows;
  QStringList mergeSegments;
  bool operator==(const QueueContents&) const = default;
};

// "$XDG_STATE_HOME/Brindlow/Tessaly/queue.json" ("~/.local/state" when unset).
QString DefaultQueueFilePath();

QByteArray QueueToJson(const QueueContents& queue);
// Nothing, with `why`, when the text is not a queue file of this program.
std::optional<QueueContents> QueueFromJson(const QByteArray& json, QString& why);

// What the start found in the queue file.
struct QueueLoad {
  QueueContents queue;
  // Empty, or what the user is told once about a file that could not be read
  // (it is kept aside as "<file>.bad").
  QString problem;
};
// A missing file is an empty queue. A file that cannot be read is moved aside
// so that the next save does not overwrite it.
QueueLoad LoadQueueFile(const QString& path);

// Writes the queue beside the file and renames it over it, the folder made
// when missing, the file readable by its owner alone. False with `error`.
bool WriteQueueFile(const QString& path, const QByteArray& json, QString& error);

// The row as kept: running rows wait, ended rows keep their status.
QueuedRow QueuedRowOf(const ConvertRow& row);
