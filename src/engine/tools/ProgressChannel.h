#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// One block of the encoder's "-progress" channel: key=value lines closed by a
// "progress=continue" or "progress=end" line. -1 means the encoder has not
// reported the value yet ("N/A").
struct ProgressBlock {
  int64_t outTimeUs = -1;
  int64_t totalSize = -1;
  int64_t frames = -1;  // of the first video output
  bool end = false;
};

// Applies one line (without its line end) to the block being read. True when
// the line closes the block.
bool ApplyProgressLine(QByteArrayView line, ProgressBlock& block);

// Splits the channel's byte stream into blocks. Reads arrive in arbitrary
// pieces, so an unfinished last line is kept for the next Feed.
class CProgressChannelParser final {
 public:
  std::vector<ProgressBlock> Feed(QByteArrayView bytes);

 private:
  QByteArray m_pending;
  ProgressBlock m_block;
};
