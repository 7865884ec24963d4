#include "engine/container/SegmentTimes.h"

#include "engine/container/SegmentHeader.h"

#include <QFile>

#include <algorithm>

namespace {

// Enough to hold a packet of every stream at either end of a segment; a
// large key frame at the start is passed over by the other streams' packets.
constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint64 kTailBytes = 256 * 1024;
constexpr qint64 kMaxTailBytes = 16 * 1024 * 1024;
constexpr int64_t kWrap = int64_t(1) << 33;

// Calls take(pid, pts) for every packet in `bytes` (starting at `at`) that
// starts a PES packet with a presentation time.
template <typename Take>
void ScanPes(const QByteArray& bytes, qsizetype at, const SegmentHeader& header, Take take)
{
  for (; at + 188 <= bytes.size(); at += header.packetSize) {
    TsPesStart start;
    if (ReadTsPesStart(reinterpret_cast<const unsigned char*>(bytes.constData() + at), header, start))
      take(start.pid, start.pts);
  }
}

}  // namespace

bool ReadTsPesStart(const unsigned char* packet, const SegmentHeader& header, TsPesStart& start)
{
  if (packet[0] != 0x47)
    return false;
  const bool unitStart = packet[1] & 0x40;
  const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
  if (!unitStart || !(packet[3] & 0x10) || (packet[3] >> 6) != 0)
    return false;
  if (!header.mediaPids.isEmpty() && !header.mediaPids.contains(pid))
    return false;
  int payload = 4;
  if (packet[3] & 0x20)
    payload += 1 + packet[4];
  if (payload + 14 > 188)
    return false;
  const unsigned char* pes = packet + payload;
  const int id = pes[3];
  // Audio, video, private stream 1 (AC-3 and the like).
  const bool media = (id >= 0xC0 && id <= 0xEF) || id == 0xBD;
  if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !media || !(pes[7] & 0x80))
    return false;
  const unsigned char* t = pes + 9;
  start.pid = pid;
  start.video = id >= 0xE0 && id <= 0xEF;
  start.pts = (int64_t(t[0] & 0x0E) << 29) | (int64_t(t[1]) << 22) | (int64_t(t[2] & 0xFE) << 14) |
              (int64_t(t[3]) << 7) | (t[4] >> 1);
  return true;
}

int64_t PtsDelta(int64_t a, int64_t b)
{
  int64_t d = (a - b) % kWrap;
  if (d < 0)
    d += kWrap;
  return d >= kWrap / 2 ? d - kWrap : d;
}

int64_t FirstSegmentTime(const QByteArray& head, const SegmentHeader& header)
{
  if (header.packetSize <= 0)
    return -1;
  // The first time of each stream; the segment starts with the earliest.
  int64_t first = -1;
  QList<int> seen;
  ScanPes(head, header.syncOffset, header, [&](int pid, int64_t pts) {
    if (seen.contains(pid))
      return;
    seen << pid;
    if (first < 0 || PtsDelta(pts, first) < 0)
      first = pts;
  });
  return first;
}

SegmentTimes ReadSegmentTimes(const QString& path, const SegmentHeader& header)
{
  QFile file(path);
  if (header.packetSize <= 0 || !file.open(QIODevice::ReadOnly))
    return {};
  return ReadSegmentTimes(file, header);
}

SegmentTimes ReadSegmentTimes(QIODevice& file, const SegmentHeader& header)
{
  SegmentTimes times;
  if (header.packetSize <= 0 || !file.seek(0))
    return times;
  const qint64 size = file.size();
  const QByteArray head = file.read(kHeadBytes);
  times.first = FirstSegmentTime(head, header);
  times.known = times.first >= 0;
  if (!times.known)
    return times;
  // The tail from a packet boundary; a packet cut off at the end is passed
  // over. A tail of one large frame holds no packet start: read further back.
  bool found = false;
  int64_t last = times.first;
  for (qint64 tailBytes = kTailBytes; !found; tailBytes *= 4) {
    qint64 from = std::max<qint64>(0, size - tailBytes);
    if (from > header.syncOffset)
      from = header.syncOffset +
             (from - header.syncOffset + header.packetSize - 1) / header.packetSize * header.packetSize;
    else
      from = header.syncOffset;
    QByteArray tail;
    if (from < head.size()) {
      if (file.seek(head.size()))
        tail = head + file.read(size - head.size());
      from = header.syncOffset;
    } else if (file.seek(from)) {
      tail = file.read(size - from);
      from = 0;
    }
    ScanPes(tail, from, header, [&](int, int64_t pts) {
      found = true;
      if (PtsDelta(pts, last) > 0)
        last = pts;
    });
    if (tailBytes >= kMaxTailBytes || tailBytes >= size)
      break;
  }
  // Without a packet start at the end, the segment's length is unknown, not short.
  times.known = found;
  times.last = last;
  return times;
}
