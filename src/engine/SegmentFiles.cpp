/*
 * Helps join segment files, either through a quoted text list of them or by appending their bytes
 * to one output. Progress is reported against a total that the caller supplies. A stop flag is
 * looked at before each file and each chunk.
 */
#include "SegmentFiles.h"

#include "services/BinaryFile.h"
#include "services/PathUtils.h"

#include <QFileInfo>

#include <memory>

QString TitleWithoutTrailingDigits(const QString& path)
{
  const QString title = GetFileTitle(path);
  qsizetype end = title.size();
  // Only ASCII digits are cut, so those of other scripts stay: "part012" gives "part", and "2024"
  // gives an empty string.
  while (end > 0 && title.at(end - 1).isDigit() && title.at(end - 1).unicode() < 128)
    --end;
  return title.left(end);
}

QString QuoteConcatPath(const QString& path)
{
  QString quoted = path;
  // Nothing can be escaped inside single quotes, so each quote closes the quoting, adds an escaped
  // quote and reopens it: a'b becomes 'a'\''b'.
  quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString BuildConcatList(const QStringList& segments)
{
  QString text;
  for (const QString& segment : segments)
    text += QStringLiteral("file ") + QuoteConcatPath(segment) + QStringLiteral("\r\n");
  return text;
}

int64_t SumFileSizes(const QStringList& paths)
{
  int64_t total = 0;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() > 0)
      total += info.size();
  }
  return total;
}

// Returns 0 when every segment was copied, 1 when stopped, -1 when opening, copying or closing
// fails.
int AppendFiles(const QStringList& segments, const QString& outputPath, int64_t total, const ByteProgressFn& onProgress,
                const std::atomic<int>* stopFlag)
{
  auto stopped = [stopFlag] { return stopFlag && stopFlag->load() != 0; };
  auto report = [&](int64_t done) {
    if (onProgress)
      onProgress(done, total);
  };
  CBinaryFile output;
  if (output.Open(outputPath, CBinaryFile::Mode::WriteCreateAlways) != 0)
    return -1;
  int64_t done = 0;
  report(done);

  const auto buffer = std::make_unique<char[]>(kAppendChunkBytes);
  int result = 0;
  for (const QString& segment : segments) {
    if (stopped()) {
      result = 1;
      break;
    }
    CBinaryFile input;
    if (input.Open(segment, CBinaryFile::Mode::ReadExisting) != 0) {
      result = -1;
      break;
    }
    // Copy until nothing comes back: a short chunk is not taken for the end of the file.
    for (;;) {
      if (stopped()) {
        result = 1;
        break;
      }
      int64_t written = 0;
      if (output.CopyFrom(input, kAppendChunkBytes, buffer.get(), written) != 0) {
        result = -1;
        break;
      }
      if (written == 0)
        break;
      done += written;
      report(done);
    }
    if (result != 0)
      break;
  }
  // A failed close turns success into -1 but leaves an earlier stop or error as it is.
  if (output.Close() != 0 && result == 0)
    result = -1;
  report(total);
  return result;
}
