/*
 * Looks for the longest hole in a written file's timeline, by one of two routes chosen from the
 * file's first eight bytes. An MP4 is judged from the sample deltas in its moov, with separate
 * minimums for picture and sound. Anything else is read from the start as MPEG-TS, comparing the
 * times in its PES headers packet by packet. Both routes return an OutputGap whose found flag
 * stays false when nothing exceeds the minimum. The stop flag is looked at in the MPEG-TS route
 * alone, once per chunk.
 */
#include "engine/container/OutputTimeline.h"

#include "engine/container/Mp4Boxes.h"
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kMaxMoovBytes = 256 * 1024 * 1024;
constexpr double kTsTicksPerSecond = 90000.0;

// Each sample's decoding time runs on by its stts delta: a long delta is a hole.
OutputGap FindMp4Gap(QFile& file, double videoMinimum, double audioMinimum)
{
  OutputGap largest;
  bool fragmented = false;
  const QByteArray moov = ReadMp4Moov(file, kMaxMoovBytes, &fragmented);
  if (moov.size() < 8 || fragmented)
    return largest;
  for (const Mp4Box& trak : Mp4Children(moov, 8, moov.size())) {
    if (trak.type != "trak")
      continue;
    const std::vector<Mp4Box> inTrak = Mp4Children(moov, trak.body, trak.end);
    const Mp4Box* mdia = FindMp4Box(inTrak, "mdia");
    if (!mdia)
      continue;
    const std::vector<Mp4Box> inMdia = Mp4Children(moov, mdia->body, mdia->end);
    const Mp4Box* mdhd = FindMp4Box(inMdia, "mdhd");
    const Mp4Box* hdlr = FindMp4Box(inMdia, "hdlr");
    const Mp4Box* minf = FindMp4Box(inMdia, "minf");
    if (!mdhd || !hdlr || !minf || hdlr->body + 12 > hdlr->end)
      continue;
    const QByteArray handler = moov.mid(hdlr->body + 8, 4);
    if (handler != "vide" && handler != "soun")
      continue;
    const char* m = moov.constData() + mdhd->body;
    const bool version1 = mdhd->body < mdhd->end && m[0] == 1;
    // The duration is not used here, so mdhd need reach no further than the timescale: 24 bytes in
    // version 1, else 16.
    if (mdhd->body + (version1 ? 24 : 16) > mdhd->end)
      continue;
    const uint32_t timescale = qFromBigEndian<quint32>(m + (version1 ? 20 : 12));
    const Mp4Box* stbl = FindMp4Box(Mp4Children(moov, minf->body, minf->end), "stbl");
    if (timescale == 0 || !stbl)
      continue;
    const Mp4Box* stts = FindMp4Box(Mp4Children(moov, stbl->body, stbl->end), "stts");
    if (!stts || stts->body + 8 > stts->end)
      continue;
    const char* t = moov.constData() + stts->body;
    const uint32_t entries = qFromBigEndian<quint32>(t + 4);
    // The entry count comes from the file, so the table must fit in its box before an entry is
    // read. The product is taken in 64 bits because a count near 2^32 would wrap in 32.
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
      // A final entry of one sample is passed over, but one of two or more holds a real step
      // between samples. At timescale 90000, 240 samples of 3000 bring time to 720000; a following
      // delta of 360000 is then a 4 s hole at 8 s.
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
  OutputGap largest, videoGap, audioGap;
  const SegmentHeader header = ReadTsSegmentHeader(file.read(64 * 1024));
  // Starting at the first sync byte's packet and reading whole multiples of the packet size keeps
  // each chunk aligned, so no packet is split between two chunks.
  if (header.kind != SegmentKind::MpegTs || !file.seek(header.syncOffset))
    return largest;
  QHash<int, int64_t> latest;  // per stream, the latest time so far
  int64_t origin = -1;
  constexpr qint64 kChunkPackets = 8192;
  for (;;) {
    // A stopped search drops what it has found so far, since a partial answer could miss a longer
    // hole.
    if (stopFlag && stopFlag->load() != 0)
      return {};
    const QByteArray chunk = file.read(kChunkPackets * header.packetSize);
    if (chunk.size() < 188)
      break;
    for (qsizetype at = 0; at + 188 <= chunk.size(); at += header.packetSize) {
      TsPesStart start;
      if (!ReadTsPesStart(reinterpret_cast<const unsigned char*>(chunk.constData() + at), header, start))
        continue;
      const int pid = start.pid;
      const bool video = start.video;
      const int64_t pts = start.pts;
      if (origin < 0)
        origin = pts;
      const auto found = latest.find(pid);
      if (found == latest.end()) {
        // The first time of a stream has nothing before it to be compared with.
        latest.insert(pid, pts);
        continue;
      }
      const int64_t jump = PtsDelta(pts, *found);
      // A picture shown earlier than one already seen must not move the latest time back, or the
      // next step would look too long. Times 0, 9000, 3000, 6000, 12000 give jumps of 9000 and
      // 3000; the two in the middle are skipped.
      if (jump <= 0)
        continue;
      const double seconds = jump / kTsTicksPerSecond;
      OutputGap& gap = video ? videoGap : audioGap;
      // The place is that of the packet before the hole, counted from the first time read in any
      // stream, so this must run before the latest time is overwritten.
      if (seconds > minimumSeconds && seconds > gap.lengthSeconds)
        gap = {true, video, PtsDelta(*found, origin) / kTsTicksPerSecond, seconds};
      *found = pts;
    }
  }
  // A sound packet holds most of a second: the picture places a hole more closely.
  return videoGap.found ? videoGap : audioGap;
}

QString Clock(double seconds)
{
  // Parts of a second are cut off and negative times count as 0: 8.9 gives "0:08", 3725 gives
  // "1:02:05".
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
  if (!file.seek(0))
    return {};
  // With one minimum for both streams, the larger is taken so that long sound packets do not count
  // as holes.
  return FindTsGap(file, std::max(videoMinimumSeconds, audioMinimumSeconds), stopFlag);
}

QString DescribeOutputGap(const OutputGap& gap)
{
  return QStringLiteral("the output has a %1 s gap at %2").arg(gap.lengthSeconds, 0, 'f', 1).arg(Clock(gap.atSeconds));
}
