#pragma once

#include <QByteArray>

// A growable byte buffer that a response body is written into. Capacity
// grows in whole increments, new room zero-filled; a write that would take
// the stream past its limit fails, so a hostile or broken server cannot make
// the program hold an unbounded answer.
class CMemoryStream final {
 public:
  static constexpr qint64 kDefaultLimit = 1024 * 1024;

  explicit CMemoryStream(int increment = 1024, qint64 limit = kDefaultLimit);

  // Writes count bytes at the write position. 0, or -1 when count is not
  // positive or the bytes would pass the limit (nothing is written then).
  int Write(const char* data, qint64 count, qint64* written);

  // The bytes up to the high-water mark.
  QByteArray Data() const { return m_buffer.left(m_size); }
  qint64 Size() const { return m_size; }
  qint64 Capacity() const { return m_buffer.size(); }
  qint64 Limit() const { return m_limit; }

 private:
  QByteArray m_buffer;
  qint64 m_position = 0;
  qint64 m_size = 0;
  int m_increment;
  qint64 m_limit;
};
