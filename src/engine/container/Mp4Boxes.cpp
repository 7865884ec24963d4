/*
 * Walks the size and type headers of MP4 boxes, in a byte array or at the top level of a file, and
 * can load the moov box whole.
 */
#include "engine/container/Mp4Boxes.h"

#include <QtEndian>

namespace {

constexpr int kMaxTopBoxes = 1024;

}  // namespace

std::vector<Mp4Box> Mp4Children(const QByteArray& bytes, qint64 from, qint64 to)
{
  std::vector<Mp4Box> boxes;
  while (from + 8 <= to) {
    const char* p = bytes.constData() + from;
    uint64_t size = qFromBigEndian<quint32>(p);
    qint64 body = from + 8;
    // Size 1 means that a 64-bit size follows the type, making the header 16 bytes; size 0 means
    // that the box runs to the end of the range.
    if (size == 1) {
      if (from + 16 > to)
        break;
      size = qFromBigEndian<quint64>(p + 8);
      body = from + 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(to - from);
    }
    // A size smaller than its header or past the range ends the walk, keeping the boxes found so
    // far: with 100 bytes left, 4 and 120 both stop it.
    if (size < static_cast<uint64_t>(body - from) || size > static_cast<uint64_t>(to - from))
      break;
    boxes.push_back({QByteArray(p + 4, 4), body, from + static_cast<qint64>(size)});
    from += static_cast<qint64>(size);
  }
  return boxes;
}

const Mp4Box* FindMp4Box(const std::vector<Mp4Box>& boxes, const char* type)
{
  for (const Mp4Box& box : boxes) {
    if (box.type == type)
      return &box;
  }
  return nullptr;
}

QByteArray ReadMp4Moov(QFile& file, qint64 maxBytes, bool* fragmented)
{
  if (fragmented)
    *fragmented = false;
  const qint64 fileSize = file.size();
  qint64 at = 0;
  QByteArray moov;
  for (int n = 0; n < kMaxTopBoxes && at + 8 <= fileSize; ++n) {
    if (!file.seek(at))
      return {};
    const QByteArray header = file.read(16);
    if (header.size() < 8)
      return {};
    uint64_t size = qFromBigEndian<quint32>(header.constData());
    if (size == 1 && header.size() == 16)
      size = qFromBigEndian<quint64>(header.constData() + 8);
    else if (size == 0)
      size = static_cast<uint64_t>(fileSize - at);
    if (size < 8 || size > static_cast<uint64_t>(fileSize - at))
      return {};
    const QByteArray type = header.mid(4, 4);
    if (type == "moof" && fragmented) {
      *fragmented = true;
      // Empty when the moof comes before any moov.
      return moov;
    }
    if (type == "moov") {
      if (static_cast<qint64>(size) > maxBytes || !file.seek(at))
        return {};
      moov = file.read(static_cast<qint64>(size));
      // A caller that asks about fragments needs the scan to go on, as a moof may follow the moov.
      if (!fragmented)
        return moov;
    }
    at += static_cast<qint64>(size);
  }
  return moov;
}
