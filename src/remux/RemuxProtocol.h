#pragma once

#include <string>
#include <vector>

// One message is one line of tokens, each written as its length in bytes, a
// colon and the bytes ("4:copy 5:input 9:/a b.m3u8\n"), so that paths and
// header values pass whatever they hold.
namespace remux {

std::string EncodeMessage(const std::vector<std::string>& tokens);

// Reads messages from a file descriptor.
class CMessageReader final {
 public:
  explicit CMessageReader(int fd) : m_fd(fd) {}
  // False at the end of the input or on a malformed message.
  bool Next(std::vector<std::string>& tokens);

 private:
  bool Fill();
  int m_fd;
  std::string m_buffer;
  size_t m_pos = 0;
  bool m_eof = false;
};

}  // namespace remux
