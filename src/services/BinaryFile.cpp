/*
 * Wraps one QFile, opened unbuffered, behind integer result codes. Open first closes whatever was
 * held, and reads, writes and seeks then share that handle's single position. On a closed handle
 * Close answers 1 and the other operations give -1 until Open succeeds. CopyFrom is built from
 * Read on the source and Write on this object.
 */
#include "BinaryFile.h"

CBinaryFile::~CBinaryFile()
{
  Close();
}

int CBinaryFile::Open(const QString& path, Mode mode)
{
  Close();
  m_file.setFileName(path);
  QIODevice::OpenMode flags;
  switch (mode) {
    case Mode::ReadExisting:
      flags = QIODevice::ReadOnly | QIODevice::ExistingOnly;
      break;
    case Mode::WriteCreateAlways:
      flags = QIODevice::WriteOnly | QIODevice::Truncate;
      break;
    // Read as well: a file opened write-only alone is truncated.
    case Mode::WriteOpenAlways:
      flags = QIODevice::ReadWrite;
      break;
    case Mode::ReadWriteExisting:
      flags = QIODevice::ReadWrite | QIODevice::ExistingOnly;
      break;
  }
  return m_file.open(flags | QIODevice::Unbuffered) ? 0 : -1;
}

int CBinaryFile::Close()
{
  if (!m_file.isOpen())
    return 1;
  // QFile::close ignores errors of its own flush, so flush runs first and its result is kept.
  const bool flushed = m_file.flush();
  m_file.close();
  return flushed && m_file.error() == QFileDevice::NoError ? 0 : -1;
}

int64_t CBinaryFile::Size() const
{
  return m_file.isOpen() ? m_file.size() : -1;
}

int64_t CBinaryFile::Seek(int64_t offset, Origin origin)
{
  if (!m_file.isOpen())
    return -1;
  int64_t base = 0;
  if (origin == Origin::Current)
    base = m_file.pos();
  else if (origin == Origin::End)
    base = m_file.size();
  // With a size of 100, End and -10 give 90; End and -101 give -1, refused before the position
  // moves.
  const int64_t target = base + offset;
  if (target < 0 || !m_file.seek(target))
    return -1;
  return target;
}

int64_t CBinaryFile::Tell() const
{
  return m_file.isOpen() ? m_file.pos() : -1;
}

int CBinaryFile::SetSize(int64_t size)
{
  return m_file.isOpen() && m_file.resize(size) ? 0 : -1;
}

int CBinaryFile::Read(void* buffer, int64_t count, int64_t& bytesRead)
{
  bytesRead = 0;
  if (!m_file.isOpen())
    return -1;
  const qint64 n = m_file.read(static_cast<char*>(buffer), count);
  if (n < 0)
    return -1;
  bytesRead = n;
  // A short read still counts as 0; only zero bytes give 1, so loops must test for it.
  return n == 0 ? 1 : 0;
}

int CBinaryFile::Write(const void* buffer, int64_t count, int64_t& bytesWritten)
{
  bytesWritten = 0;
  if (!m_file.isOpen())
    return -1;
  const qint64 n = m_file.write(static_cast<const char*>(buffer), count);
  if (n < 0)
    return -1;
  bytesWritten = n;
  // A partial write is a failure, though bytesWritten still tells how much went out.
  return n == count ? 0 : -1;
}

int CBinaryFile::Flush()
{
  return m_file.isOpen() && m_file.flush() ? 0 : -1;
}

int CBinaryFile::CopyFrom(CBinaryFile& source, int64_t count, char* buffer, int64_t& copied)
{
  copied = 0;
  if (!m_file.isOpen() || !source.m_file.isOpen())
    return -1;
  int64_t read = 0;
  if (source.Read(buffer, count, read) < 0)
    return -1;
  if (read == 0)
    return 0;
  int64_t written = 0;
  // On failure here the source has already advanced by `read` bytes while `copied` stays 0.
  if (Write(buffer, read, written) != 0)
    return -1;
  copied = written;
  return 0;
}
