/*
 * Frames messages as length-prefixed tokens and reads them back from a descriptor: {"log", "a b"}
 * travels as "3:log 3:a b" and a newline. Lengths count bytes, so a token may itself hold spaces,
 * colons or newlines.
 */
#include "RemuxProtocol.h"

#include <unistd.h>
#include <cerrno>

namespace remux {

std::string EncodeMessage(const std::vector<std::string>& tokens)
{
  std::string line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0)
      line += ' ';
    line += std::to_string(tokens[i].size());
    line += ':';
    line += tokens[i];
  }
  line += '\n';
  return line;
}

bool CMessageReader::Fill()
{
  if (m_eof)
    return false;
  if (m_pos > 0) {
    m_buffer.erase(0, m_pos);
    m_pos = 0;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
    if (got > 0) {
      m_buffer.append(chunk, size_t(got));
      return true;
    }
    // A signal only interrupts the read; an end of input or another error is final.
    if (got < 0 && errno == EINTR)
      continue;
    m_eof = true;
    return false;
  }
}

// False means the end of input or a malformed message; tokens may then hold part of one.
bool CMessageReader::Next(std::vector<std::string>& tokens)
{
  tokens.clear();
  for (;;) {
    // Length digits, then the colon.
    size_t length = 0;
    size_t digits = 0;
    for (;;) {
      while (m_pos >= m_buffer.size())
        if (!Fill())
          return false;
      const char c = m_buffer[m_pos];
      if (c == ':' && digits > 0) {
        ++m_pos;
        break;
      }
      // At most 13 digits are taken, which keeps length far from overflowing a 64-bit size_t.
      if (c < '0' || c > '9' || digits > 12)
        return false;
      length = length * 10 + size_t(c - '0');
      ++digits;
      ++m_pos;
    }
    while (m_buffer.size() - m_pos < length + 1)
      if (!Fill())
        return false;
    tokens.push_back(m_buffer.substr(m_pos, length));
    m_pos += length;
    const char separator = m_buffer[m_pos++];
    if (separator == '\n')
      return true;
    if (separator != ' ')
      return false;
  }
}

}  // namespace remux
