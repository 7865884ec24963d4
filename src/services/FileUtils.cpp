/*
 * Reads, splits, writes, deletes and moves files through CBinaryFile and QFile. ReadTextLines
 * calls ReadTextFile, which calls ReadFileBytes, and then passes the text to SplitText. The two
 * whole-file readers clear their output first, while the list functions append to what the
 * caller's list already holds.
 */
#include "FileUtils.h"

#include "BinaryFile.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

int ReadFileBytes(const QString& path, QByteArray& bytes)
{
  bytes.clear();
  CBinaryFile file;
  if (file.Open(path, CBinaryFile::Mode::ReadExisting) != 0)
    return -1;
  const int64_t size = file.Size();
  if (size < 0)
    return -1;
  // The size is checked before the buffer is allocated, which bounds the memory used.
  if (size == 0 || size > kMaxWholeFileBytes)
    return 1;
  QByteArray buffer(static_cast<qsizetype>(size), Qt::Uninitialized);
  int64_t total = 0;
  // A read may deliver less than asked, so it repeats until the size is reached or the file ends
  // early.
  while (total < size) {
    int64_t n = 0;
    const int rc = file.Read(buffer.data() + total, size - total, n);
    if (rc < 0)
      return -1;
    if (rc == 1)
      break;
    total += n;
  }
  if (total == 0)
    return -1;
  // Must come before the search for a zero byte, since the buffer past `total` was never
  // initialized.
  buffer.truncate(static_cast<qsizetype>(total));
  const qsizetype zero = buffer.indexOf('\0');
  if (zero >= 0)
    buffer.truncate(zero);
  bytes = std::move(buffer);
  return 0;
}

int ReadTextFile(const QString& path, QString& text)
{
  text.clear();
  QByteArray bytes;
  // The result 1 for an empty or oversized file becomes -1 here too.
  if (ReadFileBytes(path, bytes) != 0)
    return -1;
  text = QString::fromLocal8Bit(bytes);
  return 0;
}

int SplitText(const QString& text, QStringList& list, const QString& separator, bool trim, bool skipEmpty)
{
  if (text.isEmpty() || separator.isEmpty())
    return -1;
  auto add = [&](QString piece) {
    if (trim)
      piece = piece.trimmed();
    if (!(piece.isEmpty() && skipEmpty))
      list << piece;
  };
  qsizetype pos = 0;
  while (true) {
    const qsizetype found = text.indexOf(separator, pos);
    if (found < 0) {
      add(text.mid(pos));
      break;
    }
    add(text.mid(pos, found - pos));
    pos = found + separator.size();
    // A separator at the very end adds no empty piece: "a;b;" gives two entries, while ";a" gives
    // an empty first one unless skipEmpty is set.
    if (pos >= text.size())
      break;
  }
  return static_cast<int>(list.size());
}

int ReadTextLines(const QString& path, QStringList& list)
{
  QString text;
  if (ReadTextFile(path, text) != 0)
    return -1;
  QString separator;
  // CR is tried first, so CR LF text splits at CR and trimming removes the LF: "a\r\nb" gives "a"
  // and "\nb", which ends as "b".
  if (text.contains(QLatin1Char('\r')))
    separator = QStringLiteral("\r");
  else if (text.contains(QLatin1Char('\n')))
    separator = QStringLiteral("\n");
  if (separator.isEmpty()) {
    list << text;
    return 0;
  }
  return SplitText(text, list, separator, true, true) < 0 ? -1 : 0;
}

int WriteTextFile(const QString& path, const QString& text)
{
  if (text.isEmpty())
    return -1;
  CBinaryFile file;
  if (file.Open(path, CBinaryFile::Mode::WriteCreateAlways) != 0)
    return -1;
  const QByteArray bytes = text.toLocal8Bit();
  int64_t written = 0;
  if (file.Write(bytes.constData(), bytes.size(), written) != 0)
    return -1;
  // Closed by hand because the destructor would drop the result of the last flush.
  return file.Close() == 0 ? 0 : -1;
}

int DeleteFileIfExists(const QString& path)
{
  const QFileInfo info(path);
  // exists() follows links, so a link with a missing target needs the second test to be deleted.
  if (!info.exists() && !info.isSymLink())
    return 1;
  return QFile::remove(path) ? 0 : -1;
}

int MoveFileReplace(const QString& from, const QString& to, bool replace)
{
  if (!QFileInfo::exists(to))
    return QFile::rename(from, to) ? 0 : -1;
  if (!replace)
    return -1;
  // Replace in one step where the file system allows it, so the old target is
  // never gone before the new one is in place.
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                          error);
  if (!error)
    return 0;
  // The target is removed only while the source still exists; otherwise a missing source would
  // cost the old file as well. QFile::rename does not overwrite, hence the removal.
  if (!QFileInfo::exists(from) || !QFile::remove(to))
    return -1;
  return QFile::rename(from, to) ? 0 : -1;
}
