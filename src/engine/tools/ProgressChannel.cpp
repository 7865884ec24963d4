#include "engine/tools/ProgressChannel.h"

namespace {

// A non-negative integer value, else -1 (covers "N/A" and the huge negative
// placeholder the encoder prints before its first timestamp).
int64_t ParseCount(QByteArrayView value)
{
  bool ok = false;
  const qlonglong number = value.trimmed().toLongLong(&ok);
  return ok && number >= 0 ? number : -1;
}

}  // namespace

bool ApplyProgressLine(QByteArrayView line, ProgressBlock& block)
{
  line = line.trimmed();
  const qsizetype equals = line.indexOf('=');
  if (equals <= 0)
    return false;
  const QByteArrayView key = line.first(equals).trimmed();
  const QByteArrayView value = line.sliced(equals + 1).trimmed();
  if (key == "out_time_us") {
    block.outTimeUs = ParseCount(value);
  } else if (key == "out_time_ms") {
    // Despite its name the encoder writes microseconds here too; out_time_us wins when both are present.
    if (block.outTimeUs < 0)
      block.outTimeUs = ParseCount(value);
  } else if (key == "frame") {
    block.frames = ParseCount(value);
  } else if (key == "total_size") {
    block.totalSize = ParseCount(value);
  } else if (key == "progress") {
    block.end = value == "end";
    return true;
  }
  return false;
}

std::vector<ProgressBlock> CProgressChannelParser::Feed(QByteArrayView bytes)
{
  std::vector<ProgressBlock> blocks;
  m_pending.append(bytes.data(), bytes.size());
  qsizetype start = 0;
  for (;;) {
    const qsizetype newline = m_pending.indexOf('\n', start);
    if (newline < 0)
      break;
    QByteArrayView line(m_pending.constData() + start, newline - start);
    if (line.endsWith('\r'))
      line.chop(1);
    if (ApplyProgressLine(line, m_block)) {
      blocks.push_back(m_block);
      m_block = ProgressBlock();
    }
    start = newline + 1;
  }
  m_pending.remove(0, start);
  return blocks;
}
