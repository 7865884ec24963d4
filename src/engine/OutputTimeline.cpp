/*
 * Finds the longest hole in a finished media file's timeline and words it for a message.
 * FindOutputGap looks at the first box type to choose a reader: FindMp4Gap works from the sample
 * table in moov, FindTsGap from the timestamps in the packets. Both keep the longest gap above a
 * minimum, with its place in seconds, and return an untouched OutputGap when there is none or the
 * file cannot be read. Only the transport stream scan heeds the stop flag.
 */
#include "OutputTimeline.h"

#include "SegmentCheck.h"
#include "SegmentTimes.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxTopBoxes = 1024;
constexpr qint64 kMaxMoovBytes = 256 * 1024 * 1024;
constexpr double kTsTicksPerSecond = 90000.0;

struct Box {
  QByteArray type;
  qint64 body = 0;
  qint64 end = 0;
};

// Lists one level of boxes; callers descend by passing a box's body and end back in. A 32-bit size
// of 1 means a 64-bit size follows the type, 0 means the box runs to `to`.
std::vector<Box> Children(const QByteArray& bytes, qint64 from, qint64 to)
{
  std::vector<Box> boxes;
  while (from + 8 <= to) {
    const char* p = bytes.constData() + from;
    uint64_t size = qFromBigEndian<quint32>(p);
    qint64 body = from + 8;
    if (size == 1) {
      if (from + 16 > to)
        break;
      size = qFromBigEndian<quint64>(p + 8);
      body = from + 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(to - from);
    }
    if (size < static_cast<uint64_t>(body - from) || size > static_cast<uint64_t>(to - from))
      break;
    boxes.push_back({QByteArray(p + 4, 4), body, from + static_cast<qint64>(size)});
    from += static_cast<qint64>(size);
  }
  return boxes;
}

const Box* Find(const std::vector<Box>& boxes, const char* type)
{
  for (const Box& box : boxes) {
    if (box.type == type)
      return &box;
  }
  return nullptr;
}

// The top-level moov box; empty when there is none or the file is fragmented.
QByteArray ReadMoov(QFile& file)
{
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
    if (type == "moof")
      return {};  // the samples are in the fragments
    // The walk goes on after moov is loaded, because a moof further on still makes the file
    // fragmented and the result empty.
    if (type == "moov") {
      if (static_cast<qint64>(size) > kMaxMoovBytes || !file.seek(at))
        return {};
      moov = file.read(static_cast<qint64>(size));
    }
    at += static_cast<qint64>(size);
  }
  return moov;
}

// Each sample's decoding time runs on by its stts delta: a long delta is a hole.
OutputGap FindMp4Gap(QFile& file, double videoMinimum, double audioMinimum)
{
  OutputGap largest;
  const QByteArray moov = ReadMoov(file);
  if (moov.size() < 8)
    return largest;
  for (const Box& trak : Children(moov, 8, moov.size())) {
    if (trak.type != "trak")
      continue;
    const std::vector<Box> inTrak = Children(moov, trak.body, trak.end);
    const Box* mdia = Find(inTrak, "mdia");
    if (!mdia)
      continue;
    const std::vector<Box> inMdia = Children(moov, mdia->body, mdia->end);
    const Box* mdhd = Find(inMdia, "mdhd");
    const Box* hdlr = Find(inMdia, "hdlr");
    const Box* minf = Find(inMdia, "minf");
    if (!mdhd || !hdlr || !minf || hdlr->body + 12 > hdlr->end)
      continue;
    const QByteArray handler = moov.mid(hdlr->body + 8, 4);
    if (handler != "vide" && handler != "soun")
      continue;
    const char* m = moov.constData() + mdhd->body;
    const bool version1 = mdhd->body < mdhd->end && m[0] == 1;
    // Only the fields up to the timescale are needed here, so the box may end right after it: byte
    // 24 in version 1, byte 16 in version 0.
    if (mdhd->body + (version1 ? 24 : 16) > mdhd->end)
      continue;
    const uint32_t timescale = qFromBigEndian<quint32>(m + (version1 ? 20 : 12));
    const Box* stbl = Find(Children(moov, minf->body, minf->end), "stbl");
    if (timescale == 0 || !stbl)
      continue;
    const Box* stts = Find(Children(moov, stbl->body, stbl->end), "stts");
    if (!stts || stts->body + 8 > stts->end)
      continue;
    const char* t = moov.constData() + stts->body;
    const uint32_t entries = qFromBigEndian<quint32>(t + 4);
    // The entry count comes from the file, so it is checked against the box before the loop reads
    // 8 bytes per entry; the product is taken in 64 bits so that it cannot wrap.
    if (stts->body + 8 + qint64(entries) * 8 > stts->end)
      continue;
    uint64_t time = 0;
    for (uint32_t e = 0; e < entries; ++e) {
      const uint32_t count = qFromBigEndian<quint32>(t + 8 + e * 8);
      const uint32_t delta = qFromBigEndian<quint32>(t + 12 + e * 8);
      const double seconds = double(delta) / timescale;
      // The last sample's delta is only how long it shows: no packet follows it.
      const bool last = e + 1 == entries;
      const double minimum = handler == "vide" ? videoMinimum : audioMinimum;
      // At timescale 1000, runs of 100 x 40, 1 x 5000 and 50 x 40 give a gap of 5 s at 4 s: the
      // first run adds 4000 to `time`. If the 1 x 5000 run came last it would not count, but a
      // last run of two or more samples does, since a packet follows all but its final one.
      if (count > (last ? 1u : 0u) && seconds > minimum && seconds > largest.lengthSeconds) {
        largest = {true, handler == "vide", double(time) / timescale, seconds};
      }
      time += uint64_t(count) * delta;
    }
  }
  return largest;
}

// PES headers of every packet: each stream's times in order of decoding,
// within the few frames that reordering moves them.
OutputGap FindTsGap(QFile& file, double minimumSeconds, const std::atomic<int>* stopFlag)
{
  // Picture and sound are kept apart so that the choice between them can wait until the end;
  // `largest` is only the empty answer for a file that is not a transport stream.
  OutputGap largest, videoGap, audioGap;
  const SegmentHeader header = ReadTsSegmentHeader(file.read(64 * 1024));
  if (header.kind != SegmentKind::MpegTs || !file.seek(header.syncOffset))
    return largest;
  QHash<int, int64_t> latest;  // per stream, the latest time so far
  int64_t origin = -1;
  constexpr qint64 kChunkPackets = 8192;
  for (;;) {
    if (stopFlag && stopFlag->load() != 0)
      return {};
    // Reading a whole number of packets keeps each chunk starting on a packet boundary, given the
    // seek to syncOffset above.
    const QByteArray chunk = file.read(kChunkPackets * header.packetSize);
    if (chunk.size() < 188)
      break;
    for (qsizetype at = 0; at + 188 <= chunk.size(); at += header.packetSize) {
      const auto* packet = reinterpret_cast<const unsigned char*>(chunk.constData() + at);
      // Only a packet that starts a PES unit, carries payload and is not scrambled can show a
      // readable timestamp.
      if (packet[0] != 0x47 || !(packet[1] & 0x40) || !(packet[3] & 0x10) || (packet[3] >> 6) != 0)
        continue;
      const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
      if (!header.mediaPids.isEmpty() && !header.mediaPids.contains(pid))
        continue;
      // An adaptation field pushes the payload back by its length byte plus its length: with
      // packet[4] at 7 the payload starts at 12.
      int payload = 4;
      if (packet[3] & 0x20)
        payload += 1 + packet[4];
      // Nine bytes of PES header and five of timestamp must lie within this packet.
      if (payload + 14 > 188)
        continue;
      const unsigned char* pes = packet + payload;
      const int id = pes[3];
      const bool video = id >= 0xE0 && id <= 0xEF;
      const bool audio = (id >= 0xC0 && id <= 0xDF) || id == 0xBD;
      if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(video || audio) || !(pes[7] & 0x80))
        continue;
      const unsigned char* p = pes + 9;
      // The 33 bits are spread over five bytes with marker bits between them. The bytes 21 00 05
      // BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second.
      const int64_t pts = (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) |
                          (int64_t(p[3]) << 7) | (p[4] >> 1);
      if (origin < 0)
        origin = pts;
      const auto found = latest.find(pid);
      if (found == latest.end()) {
        latest.insert(pid, pts);
        continue;
      }
      // Reordered frames step back in time; skipping them keeps `latest` at the furthest time
      // reached, so the return to it is not taken for a jump.
      const int64_t jump = PtsDelta(pts, *found);
      if (jump <= 0)
        continue;
      const double seconds = jump / kTsTicksPerSecond;
      OutputGap& gap = video ? videoGap : audioGap;
      // The gap is placed where the stream stopped, counted from the first timestamp seen in the
      // file, whichever stream that belonged to.
      if (seconds > minimumSeconds && seconds > gap.lengthSeconds)
        gap = {true, video, PtsDelta(*found, origin) / kTsTicksPerSecond, seconds};
      *found = pts;
    }
  }
  // A sound packet holds most of a second: the picture places a hole more closely.
  return videoGap.found ? videoGap : audioGap;
}

// Drops fractions and treats negative times as zero: 64.2 gives "1:04", 3723.9 gives "1:02:03".
QString Clock(double seconds)
{
  const auto total = static_cast<int64_t>(std::max(0.0, seconds));
  const int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

}  // namespace

OutputGap FindOutputGap(const QString& path, double videoMinimumSeconds, double audioMinimumSeconds,
                        const std::atomic<int>* stopFlag)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray head = file.read(8);
  if (head.size() == 8 && (head.mid(4, 4) == "ftyp" || head.mid(4, 4) == "moov" || head.mid(4, 4) == "free" ||
                           head.mid(4, 4) == "mdat" || head.mid(4, 4) == "wide"))
    return FindMp4Gap(file, videoMinimumSeconds, audioMinimumSeconds);
  // FindTsGap reads its header from the current position, so the bytes taken for the type test
  // have to be given back.
  if (!file.seek(0))
    return {};
  // One minimum serves both kinds of stream here, so the larger is used.
  return FindTsGap(file, std::max(videoMinimumSeconds, audioMinimumSeconds), stopFlag);
}

QString DescribeOutputGap(const OutputGap& gap)
{
  return QStringLiteral("the output has a %1 s gap at %2").arg(gap.lengthSeconds, 0, 'f', 1).arg(Clock(gap.atSeconds));
}
