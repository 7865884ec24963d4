#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>

// What the first bytes of a segment file say it is, read without starting a
// tool: MPEG-TS packets, the boxes of an MP4 (an init segment, a fragment, or
// a whole file), or something else.
enum class SegmentKind { Unreadable, MpegTs, Mp4Init, Mp4Fragment, Mp4File, Text, Other };

struct SegmentHeader {
  SegmentKind kind = SegmentKind::Unreadable;
  QString problem;     // Unreadable: "missing", "is empty", "is not a regular file", "cannot be read"
  QStringList codecs;  // readable names, sorted; empty when the header does not say
  bool encrypted = false;
  // MPEG-TS: the packet size (188, or 192 with a time code first), where the
  // first packet starts, and the audio and video streams the program table lists.
  int packetSize = 0;
  int syncOffset = 0;
  QList<int> mediaPids;
};

SegmentHeader ReadSegmentHeader(const QString& path);
// The same from a device open at its start (a byte range, a decrypted segment).
SegmentHeader ReadSegmentHeader(QIODevice& device);
// The header of an MPEG-TS segment from its first bytes; kind Other when they
// are not MPEG-TS packets.
SegmentHeader ReadTsSegmentHeader(const QByteArray& head);

// MPEG-TS or MP4, whatever the part of an MP4 the header is.
enum class SegmentFamily { None, MpegTs, Mp4 };
SegmentFamily FamilyOf(SegmentKind kind);
