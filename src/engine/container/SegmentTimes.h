#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>

struct SegmentHeader;

// The first and last presentation times of an MPEG-TS segment, in 90 kHz
// ticks, read from the packets at its start and at its end only.
struct SegmentTimes {
  bool known = false;
  int64_t first = 0;  // the earliest time among the first packets of its streams
  int64_t last = 0;   // the latest time among its last packets
};

// `header` is what ReadSegmentHeader found in the same file (MPEG-TS).
SegmentTimes ReadSegmentTimes(const QString& path, const SegmentHeader& header);
// The same from a device (a byte range, a decrypted segment).
SegmentTimes ReadSegmentTimes(QIODevice& device, const SegmentHeader& header);

// The earliest presentation time among the first packets of the streams in
// `head`, the first bytes of a segment; -1 when they hold none.
int64_t FirstSegmentTime(const QByteArray& head, const SegmentHeader& header);

// What the 188-byte MPEG-TS packet at `packet` says when it starts a PES
// packet of one of the header's media streams with a presentation time.
struct TsPesStart {
  int pid = 0;
  bool video = false;  // else sound
  int64_t pts = 0;
};
bool ReadTsPesStart(const unsigned char* packet, const SegmentHeader& header, TsPesStart& start);

// a - b for times that wrap at 2^33 ticks.
int64_t PtsDelta(int64_t a, int64_t b);
