/*
 * Appends each block at the write position, enlarging the buffer first when needed and refusing
 * the whole block if it would pass the limit.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

CMemoryStream::CMemoryStream(int increment, qint64 limit)
    : m_increment(increment > 0 ? increment : 1024), m_limit(limit)
{
}

int CMemoryStream::Write(const char* data, qint64 count, qint64* written)
{
  if (written)
    *written = 0;
  if (count <= 0 || !data)
    return -1;
  const qint64 end = m_position + count;
  if (end > m_limit)
    return -1;
  if (end > m_buffer.size()) {
    // Rounds the shortfall up to whole increments: 1500 bytes into an empty buffer with increment
    // 1024 take 2 steps, 2048 bytes.
    const qint64 steps = (end - m_buffer.size() + m_increment - 1) / m_increment;
    m_buffer.resize(m_buffer.size() + steps * m_increment, '\0');
  }
  std::memcpy(m_buffer.data() + m_position, data, size_t(count));
  m_position = end;
  m_size = std::max(m_size, m_position);
  if (written)
    *written = count;
  return 0;
}
