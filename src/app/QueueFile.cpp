/*
 * Saves the convert and merge lists as JSON and reads them back. On the way out, QueuedRowOf
 * reduces a live row to a QueuedRow, QueueToJson turns the rows into bytes and WriteQueueFile puts
 * them on disk. On the way in, LoadQueueFile reads the file, QueueFromJson checks it and
 * RowFromJson rebuilds each row. Values equal to their defaults are left out, so writer and reader
 * must agree on every key and default.
 */
#include "QueueFile.h"

#include "ConvertTaskModel.h"
#include "engine/task/ConvertTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// QueueFromJson accepts exactly this number; raising it makes files written earlier unreadable.
constexpr int kQueueVersion = 1;

// These words are part of the file format: each must be matched in ResultOfWord, or a saved result
// comes back as waiting.
const char* ResultWord(QueuedResult result)
{
  switch (result) {
    case QueuedResult::Completed:
      return "completed";
    case QueuedResult::Failed:
      return "failed";
    case QueuedResult::Canceled:
      return "canceled";
    case QueuedResult::Waiting:
      break;
  }
  return "waiting";
}

QueuedResult ResultOfWord(const QString& word)
{
  if (word == QLatin1String("completed"))
    return QueuedResult::Completed;
  if (word == QLatin1String("failed"))
    return QueuedResult::Failed;
  if (word == QLatin1String("canceled"))
    return QueuedResult::Canceled;
  // A missing or unknown word also ends here. RowToJson relies on that, as it writes no result for
  // a waiting row.
  return QueuedResult::Waiting;
}

// Only what differs from a new row's values is written: a list of a thousand
// rows stays small.
QJsonObject OptionsToJson(const CConvertOptions& options)
{
  // Supplies the defaults to compare with. OptionsFromJson takes its defaults from a new object
  // too, so a field left out gets whatever the default is when the file is read.
  const CConvertOptions fresh;
  QJsonObject json;
  auto text = [&json](const char* key, const QString& value) {
    if (!value.isEmpty())
      json.insert(QLatin1String(key), value);
  };
  // Skips a value only if it equals its default, so a 0 is written where the default is something
  // else.
  auto number = [&json](const char* key, int value, int unset) {
    if (value != unset)
      json.insert(QLatin1String(key), value);
  };
  number("flags", options.flags, fresh.flags);
  text("folder", options.outputFolder);
  text("subfolder", options.outputSubfolder);
  text("name", options.outputName);
  text("format", options.formatKey);
  text("preset", options.presetKey);
  number("cutStart", options.cutStart, fresh.cutStart);
  number("cutEnd", options.cutEnd, fresh.cutEnd);
  number("rotate", options.rotate, fresh.rotate);
  number("flipH", options.flipHorizontal, fresh.flipHorizontal);
  number("flipV", options.flipVertical, fresh.flipVertical);
  number("gray", options.grayscale, fresh.grayscale);
  number("negate", options.negate, fresh.negate);
  number("volume", options.volumePercent, fresh.volumePercent);
  return json;
}

CConvertOptions OptionsFromJson(const QJsonObject& json)
{
  CConvertOptions options;
  // toInt gives the default when the key is missing or its value is not a whole number, so one bad
  // field does not spoil the row.
  auto number = [&json](const char* key, int unset) { return json.value(QLatin1String(key)).toInt(unset); };
  auto text = [&json](const char* key) { return json.value(QLatin1String(key)).toString(); };
  // The argument is read before the assignment, so it is still the default of the new object.
  options.flags = number("flags", options.flags);
  options.outputFolder = text("folder");
  options.outputSubfolder = text("subfolder");
  options.outputName = text("name");
  options.formatKey = text("format");
  options.presetKey = text("preset");
  options.cutStart = number("cutStart", options.cutStart);
  options.cutEnd = number("cutEnd", options.cutEnd);
  options.rotate = number("rotate", options.rotate);
  options.flipHorizontal = number("flipH", options.flipHorizontal);
  options.flipVertical = number("flipV", options.flipVertical);
  options.grayscale = number("gray", options.grayscale);
  options.negate = number("negate", options.negate);
  options.volumePercent = number("volume", options.volumePercent);
  return options;
}

QJsonObject RowToJson(const QueuedRow& row)
{
  QJsonObject json;
  json.insert(QLatin1String("input"), row.input);
  const QJsonObject options = OptionsToJson(row.options);
  if (!options.isEmpty())
    json.insert(QLatin1String("options"), options);
  // -1 is the unset value that RowFromJson restores when the key is missing; the audio choice
  // works the same way.
  if (row.variantChoice != -1)
    json.insert(QLatin1String("variant"), row.variantChoice);
  if (row.audioChoice != -1)
    json.insert(QLatin1String("audio"), row.audioChoice);
  // A JSON number is a double here, which holds whole milliseconds exactly up to 2^53.
  if (row.recordForMs != 0)
    json.insert(QLatin1String("recordMs"), double(row.recordForMs));
  // Names only: the header values are not in a QueuedRow, and cookies leave just a flag. A row
  // read back knows what it lacks, not what it was.
  if (!row.headerNames.isEmpty())
    json.insert(QLatin1String("headers"), QJsonArray::fromStringList(row.headerNames));
  if (row.hadCookies)
    json.insert(QLatin1String("cookies"), true);
  // The status is saved only along with a result, so the status text of a waiting row is dropped.
  if (row.result != QueuedResult::Waiting) {
    json.insert(QLatin1String("result"), QLatin1String(ResultWord(row.result)));
    json.insert(QLatin1String("status"), row.statusText);
    // Left out when it equals the status; the reader then falls back to the status text.
    if (row.statusToolTip != row.statusText)
      json.insert(QLatin1String("tip"), row.statusToolTip);
  }
  if (!row.outputPath.isEmpty())
    json.insert(QLatin1String("output"), row.outputPath);
  return json;
}

QueuedRow RowFromJson(const QJsonObject& json)
{
  QueuedRow row;
  row.input = json.value(QLatin1String("input")).toString();
  row.options = OptionsFromJson(json.value(QLatin1String("options")).toObject());
  row.variantChoice = json.value(QLatin1String("variant")).toInt(-1);
  row.audioChoice = json.value(QLatin1String("audio")).toInt(-1);
  row.recordForMs = int64_t(json.value(QLatin1String("recordMs")).toDouble(0));
  for (const QJsonValue& name : json.value(QLatin1String("headers")).toArray())
    row.headerNames << name.toString();
  row.hadCookies = json.value(QLatin1String("cookies")).toBool(false);
  row.result = ResultOfWord(json.value(QLatin1String("result")).toString());
  row.statusText = json.value(QLatin1String("status")).toString();
  // Must come after statusText is read, since that is the fallback.
  row.statusToolTip = json.value(QLatin1String("tip")).toString(row.statusText);
  row.outputPath = json.value(QLatin1String("output")).toString();
  return row;
}

QString StateHome()
{
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative path is ignored, as the XDG base directory rules ask, and the platform's default is
  // used.
  if (!state.isEmpty() && QDir::isAbsolutePath(state))
    return state;
#ifdef Q_OS_WIN
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
  return QDir::homePath() + QStringLiteral("/.local/state");
#endif
}

}  // namespace

bool QueuedRow::operator==(const QueuedRow& other) const
{
  // Two rows are equal when they would be saved alike. Differences that are not written, such as
  // the status text of waiting rows, do not count.
  return RowToJson(*this) == RowToJson(other);
}

QString DefaultQueueFilePath()
{
  return StateHome() + QStringLiteral("/Brindlow/Tessaly/queue.json");
}

QByteArray QueueToJson(const QueueContents& queue)
{
  QJsonArray rows;
  for (const QueuedRow& row : queue.convertRows)
    rows.append(RowToJson(row));
  QJsonObject json;
  json.insert(QLatin1String("version"), kQueueVersion);
  json.insert(QLatin1String("convert"), rows);
  json.insert(QLatin1String("merge"), QJsonArray::fromStringList(queue.mergeSegments));
  return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Returns no queue and sets `why` when the text is not JSON or not this version. Single bad
// entries are skipped instead, so the rest of the list survives.
std::optional<QueueContents> QueueFromJson(const QByteArray& json, QString& why)
{
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    why = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
    return std::nullopt;
  }
  const QJsonObject root = document.object();
  // A missing version reads as 0 and is refused. A document that is an array gives an empty root
  // object and fails as well.
  if (!document.isObject() || root.value(QLatin1String("version")).toInt(0) != kQueueVersion) {
    why = QStringLiteral("not a queue of this version");
    return std::nullopt;
  }
  QueueContents queue;
  for (const QJsonValue& value : root.value(QLatin1String("convert")).toArray()) {
    QueuedRow row = RowFromJson(value.toObject());
    // An entry that is not an object turns into an empty row, so this test drops it too.
    if (!row.input.isEmpty())
      queue.convertRows.push_back(std::move(row));
  }
  for (const QJsonValue& value : root.value(QLatin1String("merge")).toArray()) {
    // toString gives an empty string for a value that is not a string, so such entries are
    // skipped.
    if (!value.toString().isEmpty())
      queue.mergeSegments << value.toString();
  }
  return queue;
}

// Always returns a usable queue, empty in the worst case; `problem` is set only if a file was
// there and could not be used.
QueueLoad LoadQueueFile(const QString& path)
{
  QueueLoad load;
  QFile file(path);
  // No file is the normal first start, not a problem to report.
  if (!file.exists())
    return load;
  QString why;
  std::optional<QueueContents> queue;
  if (file.open(QIODevice::ReadOnly))
    queue = QueueFromJson(file.readAll(), why);
  else
    why = file.errorString();
  // Closed before the rename below, because Windows does not rename a file that is held open.
  file.close();
  if (queue) {
    load.queue = std::move(*queue);
    return load;
  }
  const QString aside = path + QStringLiteral(".bad");
  // QFile::rename does not replace an existing file, so an earlier ".bad" has to go first. Only
  // the latest unreadable list is kept.
  QFile::remove(aside);
  // Moving the file away also keeps the next save from writing over it.
  const bool kept = QFile::rename(path, aside);
  load.problem = kept ? QStringLiteral("The saved list could not be read (%1); it was kept as '%2'.")
                            .arg(why, QDir::toNativeSeparators(aside))
                      : QStringLiteral("The saved list could not be read (%1).").arg(why);
  return load;
}

bool WriteQueueFile(const QString& path, const QByteArray& json, QString& error)
{
  const QString folder = QFileInfo(path).absolutePath();
  // mkpath succeeds as well when the folder is already there.
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("cannot create the folder '%1'").arg(QDir::toNativeSeparators(folder));
    return false;
  }
  // QSaveFile writes to a temporary file that replaces the real one only in commit. A return
  // before that leaves the previous queue as it was.
  QSaveFile file(path);
  // Paths and addresses are the user's own business: the owner alone reads them.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(json) != json.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

// Takes a snapshot of a live row, which must have a task. Options and choices are always kept; a
// result and its texts only for a finished task that is not running or being read again.
QueuedRow QueuedRowOf(const ConvertRow& row)
{
  const CConvertTask& task = *row.task;
  QueuedRow kept;
  kept.input = row.path;
  kept.options = task.options;
  kept.variantChoice = task.variantChoice;
  kept.audioChoice = task.audioChoice;
  kept.recordForMs = task.recordForMs;
  for (const RequestHeader& header : task.requestHeaders)
    kept.headerNames << header.name;
  kept.hadCookies = !task.requestCookies.isEmpty();
  // The row still waits for headers or cookies, so the missing ones replace what the task holds.
  // Otherwise saving again would lose the note of what has to be supplied.
  if (row.NeedsSecrets()) {
    kept.headerNames = row.missingHeaders;
    kept.hadCookies = row.missingCookies;
  }
  // Returns with the result a new QueuedRow has, so a row caught in the middle of its work is not
  // saved as done.
  if (row.view.running || row.reading || task.state.load() != kStateFinished)
    return kept;
  switch (task.result.load()) {
    case kResultCompleted:
      kept.result = QueuedResult::Completed;
      // Only a completed task records its output; a failed or canceled one leaves the path empty.
      kept.outputPath = task.OutputPath();
      break;
    case kResultFailed:
      kept.result = QueuedResult::Failed;
      break;
    case kResultCanceled:
      kept.result = QueuedResult::Canceled;
      break;
    default:
      // Any other result leaves before the status is copied, so no text is stored without a result
      // it belongs to.
      return kept;
  }
  kept.statusText = row.view.statusText;
  kept.statusToolTip = row.view.statusToolTip;
  return kept;
}
