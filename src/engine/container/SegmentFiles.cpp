#include "engine/container/SegmentFiles.h"

#include "services/BinaryFile.h"
#include "services/PathUtils.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

QString TitleWithoutTrailingDigits(const QString& path)
{
  const QString title = GetFileTitle(path);
  qsizetype end = title.size();
  while (end > 0 && title.at(end - 1).isDigit() && title.at(end - 1).unicode() < 128)
    --end;
  return title.left(end);
}

QString QuoteConcatPath(const QString& path)
{
  QString quoted = path;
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

QString BuildByteStreamList(const QStringList& segments)
{
  QString text;
  for (const QString& segment : segments)
    text += QuoteConcatPath(QFileInfo(segment).absoluteFilePath()) + QLatin1Char('\n');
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

namespace {

QString SystemError(int error)
{
  if (error == ENOSPC)
    return QStringLiteral("disk full");
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

int AppendFiles(const QStringList& segments, const QString& outputPath, int64_t total, const ByteProgressFn& onProgress,
                const std::atomic<int>* stopFlag, QString* failure)
{
  auto fail = [failure](const QString& text) {
    if (failure && failure->isEmpty())
      *failure = text;
  };
  auto stopped = [stopFlag] { return stopFlag && stopFlag->load() != 0; };
  auto report = [&](int64_t done) {
    if (onProgress)
      onProgress(done, total);
  };
  CBinaryFile output;
  errno = 0;
  // Not opened with truncation: the output is usually the empty file the run
  // has just claimed, and some file systems (ext4) flush a file that was
  // truncated on open when it is closed, which costs about as long as the copy.
  if (output.Open(outputPath, CBinaryFile::Mode::WriteOpenAlways) != 0 ||
      (output.Size() > 0 && output.SetSize(0) != 0)) {
    fail(QStringLiteral("cannot write %1: %2").arg(QFileInfo(outputPath).fileName(), SystemError(errno)));
    return -1;
  }
  int64_t done = 0;
  report(done);

  // Left uninitialised: the first read fills it.
  const CopyBuffer buffer = MakeCopyBuffer(kAppendChunkBytes);
  int result = 0;
  for (const QString& segment : segments) {
    if (stopped()) {
      result = 1;
      break;
    }
    CBinaryFile input;
    errno = 0;
    if (input.Open(segment, CBinaryFile::Mode::ReadExisting) != 0) {
      fail(QStringLiteral("cannot read %1: %2").arg(QFileInfo(segment).fileName(), SystemError(errno)));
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
      errno = 0;
      if (output.CopyFrom(input, kAppendChunkBytes, buffer.get(), written) != 0) {
        const int error = errno;
        // The output is the likelier culprit; a read error names the segment.
        fail(error == ENOSPC || error == EFBIG || error == EDQUOT
                 ? SystemError(error)
                 : QStringLiteral("cannot append %1: %2").arg(QFileInfo(segment).fileName(), SystemError(error)));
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
  errno = 0;
  if (output.Close() != 0 && result == 0) {
    fail(SystemError(errno));
    result = -1;
  }
  report(total);
  return result;
}

QString LocalFileProblem(const QString& path)
{
  const QFileInfo info(path);
  if (!info.exists())
    return QStringLiteral("missing");
  if (!info.isFile())
    return QStringLiteral("is not a regular file");
  if (info.size() == 0)
    return QStringLiteral("is empty");
  return {};
}
