/*
 * Tells what kind of media segment a file is, which codecs it names and whether it is encrypted.
 * ReadSegmentHeader tries the head as MPEG-TS first, then steps through the top-level MP4 boxes,
 * and calls what is left text or other. The MPEG-TS route works on bytes in memory, so
 * ReadTsSegmentHeader can also be used without a file; the MP4 route needs a device that can seek
 * and knows its size. Both gather their findings in one SegmentHeader, with the codec names sorted
 * at the end.
 */
#include "engine/container/SegmentHeader.h"

#include "engine/container/SegmentFiles.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

namespace {

// The program tables of a segment cut by a muxer are in its first packets;
// further in only when the first read does not find them.
constexpr qint64 kFirstReadBytes = 4 * 1024;
constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint64 kMaxMoovBytes = 16 * 1024 * 1024;
// Bounds the walk in ReadMp4Header, so a file of countless tiny boxes costs at most 64 seeks.
constexpr int kMaxTopBoxes = 64;

// Neither this nor Be64 checks a length: the caller must have made sure of 4 or 8 readable bytes.
uint32_t Be32(const char* p)
{
  return qFromBigEndian<quint32>(p);
}

uint64_t Be64(const char* p)
{
  return qFromBigEndian<quint64>(p);
}

// ---- MPEG-TS ------------------------------------------------------------

QString StreamTypeName(int type)
{
  switch (type) {
    case 0x01:
      return QStringLiteral("MPEG-1 video");
    case 0x02:
      return QStringLiteral("MPEG-2 video");
    case 0x03:
      return QStringLiteral("MPEG-1 audio");
    case 0x04:
      return QStringLiteral("MPEG-2 audio");
    case 0x06:
      return QStringLiteral("private data");
    case 0x0F:
      return QStringLiteral("AAC");
    case 0x10:
      return QStringLiteral("MPEG-4 video");
    case 0x11:
      return QStringLiteral("AAC (LATM)");
    case 0x1B:
      return QStringLiteral("H.264");
    case 0x24:
      return QStringLiteral("HEVC");
    case 0x81:
      return QStringLiteral("AC-3");
    case 0x87:
      return QStringLiteral("E-AC-3");
    default:
      // An unknown type keeps its number, so that two different unknown types do not look alike.
      return QStringLiteral("stream type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
  }
}

// Stream types of SAMPLE-AES: the packets are there, the samples are not readable.
bool IsEncryptedStreamType(int type)
{
  return type == 0xDB || type == 0xCF || type == 0xC1 || type == 0xC2;
}

// Timed metadata and splice cues come and go between segments of one stream.
bool IsSideStreamType(int type)
{
  // Their types stay out of the codecs and their PIDs out of mediaPids; otherwise two segments of
  // one stream could seem to differ.
  return type == 0x15 || type == 0x86;
}

// 188-byte packets, or 192 with a 4-byte time code in front (.m2ts).
int TsPacketSize(const QByteArray& head, int& syncOffset)
{
  for (const int size : {188, 192}) {
    syncOffset = size == 192 ? 4 : 0;
    // Up to five sync bytes must line up, since a lone 0x47 can occur by chance. A head with room
    // for just one packet is accepted on its single sync byte.
    const qsizetype packets = std::min<qsizetype>((head.size() - syncOffset) / size, 5);
    if (packets < 1)
      continue;
    bool synced = head.at(syncOffset) == 0x47;
    for (qsizetype n = 1; synced && n < packets; ++n)
      synced = head.at(syncOffset + n * size) == 0x47;
    if (synced && (packets >= 2 || head.size() < syncOffset + 2 * size))
      return size;
  }
  return 0;
}

// The first section of a payload that starts one (pointer field skipped).
const char* SectionStart(const char* payload, const char* end)
{
  if (payload >= end)
    return nullptr;
  // The first payload byte says how many bytes to skip before the section. It can point past the
  // packet, so the three bytes of table id and length are checked before use.
  const char* section = payload + 1 + static_cast<unsigned char>(*payload);
  return section + 3 <= end ? section : nullptr;
}

// Finds the PMT's PID in the PAT, then takes the streams from the PMT. A PMT that comes before the
// PAT is passed over, as its PID is not known yet. Just the part of a section inside its first
// packet is read.
void ReadTsHeader(const QByteArray& head, int packetSize, int syncOffset, SegmentHeader& header)
{
  int pmtPid = -1;
  bool pmtRead = false;
  QList<int> types;
  for (qsizetype at = syncOffset; at + 188 <= head.size() && !pmtRead; at += packetSize) {
    const char* packet = head.constData() + at;
    if (packet[0] != 0x47)
      break;
    const auto b1 = static_cast<unsigned char>(packet[1]);
    const auto b3 = static_cast<unsigned char>(packet[3]);
    const int pid = ((b1 & 0x1F) << 8) | static_cast<unsigned char>(packet[2]);
    // PID 0x1FFF carries null packets, whose scrambling bits say nothing about the media.
    if ((b3 >> 6) != 0 && pid != 0x1FFF)
      header.encrypted = true;  // scrambled packets
    if (!(b1 & 0x40) || !(b3 & 0x10))
      continue;  // no section starts here
    const char* payload = packet + 4;
    const char* end = packet + 188;
    // An adaptation field comes before the payload: one length byte, then that many bytes. A
    // length that runs past the packet is caught by SectionStart.
    if (b3 & 0x20)
      payload += 1 + static_cast<unsigned char>(packet[4]);
    const char* section = SectionStart(payload, end);
    if (!section)
      continue;
    const int sectionLength =
        ((static_cast<unsigned char>(section[1]) & 0x0F) << 8) | static_cast<unsigned char>(section[2]);
    // The length counts from after its own field and includes the 4-byte CRC. A PAT with one
    // program has length 13, so the entries end at byte 12 and the loop from byte 8 runs once.
    const char* sectionEnd = std::min(end, section + 3 + sectionLength - 4);  // CRC left out
    if (pid == 0 && section[0] == 0x00) {
      for (const char* p = section + 8; p + 4 <= sectionEnd; p += 4) {
        const int program = (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]);
        // Program 0 gives the network PID, not a PMT. The first real program is taken and others
        // are ignored.
        if (program != 0) {
          pmtPid = ((static_cast<unsigned char>(p[2]) & 0x1F) << 8) | static_cast<unsigned char>(p[3]);
          break;
        }
      }
    } else if (pid == pmtPid && section[0] == 0x02 && section + 12 <= end) {
      const int infoLength =
          ((static_cast<unsigned char>(section[10]) & 0x0F) << 8) | static_cast<unsigned char>(section[11]);
      // The program's own descriptors lie between the fixed 12 bytes and the first stream entry.
      for (const char* p = section + 12 + infoLength; p + 5 <= sectionEnd;) {
        const int type = static_cast<unsigned char>(p[0]);
        types << type;
        if (!IsSideStreamType(type))
          header.mediaPids << (((static_cast<unsigned char>(p[1]) & 0x1F) << 8) | static_cast<unsigned char>(p[2]));
        // An entry is 5 bytes plus its descriptors: with 6 descriptor bytes the next one starts 11
        // further on.
        p += 5 + (((static_cast<unsigned char>(p[3]) & 0x0F) << 8) | static_cast<unsigned char>(p[4]));
      }
      pmtRead = true;
    }
  }
  for (const int type : types) {
    if (IsEncryptedStreamType(type))
      header.encrypted = true;
    else if (!IsSideStreamType(type))
      header.codecs << StreamTypeName(type);
  }
  // Sorted so that the same codecs compare equal whatever order the streams are listed in.
  header.codecs.sort();
}

// ---- MP4 ----------------------------------------------------------------

struct Box {
  // The offsets count from the start of the byte array that was scanned, not from the parent box,
  // so they can be passed straight back to ChildBoxes.
  QByteArray type;
  qint64 start = 0;  // of the header
  qint64 body = 0;   // of the contents
  qint64 end = 0;
};

// Tells a box header from arbitrary bytes. A type with any other character ends the scan that
// meets it.
bool IsBoxType(const char* type)
{
  for (int n = 0; n < 4; ++n) {
    const char c = type[n];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'))
      return false;
  }
  return true;
}

// Boxes of [from, to) in `bytes`; stops at the first that does not fit.
QList<Box> ChildBoxes(const QByteArray& bytes, qint64 from, qint64 to)
{
  QList<Box> boxes;
  for (qint64 at = from; at + 8 <= to;) {
    const char* p = bytes.constData() + at;
    uint64_t size = Be32(p);
    qint64 body = at + 8;
    // Size 1 means that the real size follows as 64 bits, making the header 16 bytes long; size 0
    // means that the box runs to the end of its range.
    if (size == 1) {
      if (at + 16 > to)
        break;
      size = Be64(p + 8);
      body = at + 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(to - at);
    }
    // A box must at least hold its own header, which also keeps the loop moving forward. Comparing
    // unsigned before the cast stops a huge 64-bit size from turning negative.
    if (size < static_cast<uint64_t>(body - at) || size > static_cast<uint64_t>(to - at) || !IsBoxType(p + 4))
      break;
    boxes.append({QByteArray(p + 4, 4), at, body, at + static_cast<qint64>(size)});
    at += static_cast<qint64>(size);
  }
  return boxes;
}

QString SampleEntryName(const QByteArray& type)
{
  static const QHash<QByteArray, QString> names{
      {"avc1", QStringLiteral("H.264")},  {"avc3", QStringLiteral("H.264")}, {"hvc1", QStringLiteral("HEVC")},
      {"hev1", QStringLiteral("HEVC")},   {"mp4a", QStringLiteral("AAC")},   {"ac-3", QStringLiteral("AC-3")},
      {"ec-3", QStringLiteral("E-AC-3")}, {"Opus", QStringLiteral("Opus")},  {"fLaC", QStringLiteral("FLAC")},
      {"vp09", QStringLiteral("VP9")},    {"av01", QStringLiteral("AV1")},   {"mp4v", QStringLiteral("MPEG-4 video")}};
  // A type not in the table is reported by its own four characters.
  return names.value(type, QString::fromLatin1(type));
}

// The sample entries of every track, and whether any is protected.
void ReadMoov(const QByteArray& moov, SegmentHeader& header, bool& fragmented)
{
  const QList<Box> children = ChildBoxes(moov, 8, moov.size());
  for (const Box& child : children) {
    // The mvex box announces that samples follow in fragments, which marks the file as an init
    // segment even when no moof comes after it.
    if (child.type == "mvex")
      fragmented = true;
    else if (child.type == "pssh")
      header.encrypted = true;
    if (child.type != "trak")
      continue;
    QList<Box> level = ChildBoxes(moov, child.body, child.end);
    // Goes down one box per step. A missing box leaves an empty list, so the later steps and the
    // stsd loop find nothing. The new list is complete before it replaces the one that found
    // points into.
    for (const char* step : {"mdia", "minf", "stbl"}) {
      const auto found = std::find_if(level.begin(), level.end(), [step](const Box& b) { return b.type == step; });
      level = found == level.end() ? QList<Box>{} : ChildBoxes(moov, found->body, found->end);
    }
    for (const Box& stsd : level) {
      if (stsd.type != "stsd" || stsd.body + 8 > stsd.end)
        continue;
      // The 8 bytes skipped are version, flags and the entry count. The count is not needed,
      // because the entries are boxes and are read until the range ends.
      for (const Box& entry : ChildBoxes(moov, stsd.body + 8, stsd.end)) {
        // A protected entry hides its real codec deeper inside, so it adds no name to codecs.
        if (entry.type == "encv" || entry.type == "enca")
          header.encrypted = true;
        else
          header.codecs << SampleEntryName(entry.type);
      }
    }
  }
  header.codecs.sort();
}

bool ReadMp4Header(QIODevice& file, const QByteArray& head, SegmentHeader& header)
{
  static const QList<QByteArray> kFirstBoxes{"ftyp", "styp", "sidx", "moof", "moov", "emsg", "prft", "free", "skip"};
  static const QList<QByteArray> kFragmentStarts{"styp", "sidx", "moof", "emsg", "prft"};
  if (head.size() < 8 || !IsBoxType(head.constData() + 4) || !kFirstBoxes.contains(head.mid(4, 4)))
    return false;
  const qint64 fileSize = file.size();
  bool hasMoov = false;
  bool hasMoof = false;
  bool fragmented = false;
  qint64 at = 0;
  for (int n = 0; n < kMaxTopBoxes && at + 8 <= fileSize; ++n) {
    if (!file.seek(at))
      return false;
    // 16 bytes cover a 64-bit size too. Fewer come back near the end of the file; a size of 1 then
    // stays 1 and is turned down below.
    const QByteArray boxHeader = file.read(16);
    if (boxHeader.size() < 8 || !IsBoxType(boxHeader.constData() + 4))
      break;
    uint64_t size = Be32(boxHeader.constData());
    if (size == 1 && boxHeader.size() == 16)
      size = Be64(boxHeader.constData() + 8);
    else if (size == 0)
      size = static_cast<uint64_t>(fileSize - at);
    if (size < 8 || size > static_cast<uint64_t>(fileSize - at))
      break;
    const QByteArray type = boxHeader.mid(4, 4);
    // A first box of this kind marks a fragment before any moof has been seen, so the walk can end
    // at once unless that box is large or odd enough to fail the size check above.
    if (n == 0 && kFragmentStarts.contains(type))
      hasMoof = true;
    if (type == "moof")
      hasMoof = true;
    // A moov over 16 MiB is stepped over without being read and does not count as found.
    if (type == "moov" && static_cast<qint64>(size) <= kMaxMoovBytes && file.seek(at)) {
      hasMoov = true;
      ReadMoov(file.read(static_cast<qint64>(size)), header, fragmented);
    }
    // Once a moov has been found the walk goes on, since a later moof still turns Mp4File into
    // Mp4Init.
    if (hasMoof && !hasMoov)
      break;  // a fragment: the rest is more of the same
    at += static_cast<qint64>(size);
  }
  // For example, ftyp, moov and mdat without mvex give Mp4File; ftyp and a moov with mvex give
  // Mp4Init; styp, moof and mdat give Mp4Fragment. With neither moov nor moof the caller decides
  // between text and other.
  if (hasMoov)
    header.kind = fragmented || hasMoof ? SegmentKind::Mp4Init : SegmentKind::Mp4File;
  else if (hasMoof)
    header.kind = SegmentKind::Mp4Fragment;
  else
    return false;
  return true;
}

bool LooksLikeText(const QByteArray& head)
{
  const QByteArray sample = head.left(4096);
  // Bytes from 0x80 up are let through so that UTF-8 passes, while a NUL or another control byte
  // rules text out. An empty sample counts as text.
  return std::none_of(sample.begin(), sample.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\n' && c != '\r' && c != '\t';
  });
}
}  // namespace

SegmentFamily FamilyOf(SegmentKind kind)
{
  switch (kind) {
    case SegmentKind::MpegTs:
      return SegmentFamily::MpegTs;
    case SegmentKind::Mp4Init:
    case SegmentKind::Mp4Fragment:
    case SegmentKind::Mp4File:
      return SegmentFamily::Mp4;
    default:
      return SegmentFamily::None;
  }
}

SegmentHeader ReadSegmentHeader(const QString& path)
{
  SegmentHeader header;
  // The wording is changed so that it reads on from a file name, as "is empty" already does.
  if (const QString problem = LocalFileProblem(path); !problem.isEmpty()) {
    header.problem = problem == QLatin1String("missing") ? QStringLiteral("is missing") : problem;
    return header;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    header.problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
    return header;
  }
  return ReadSegmentHeader(file);
}

SegmentHeader ReadSegmentHeader(QIODevice& file)
{
  SegmentHeader header;
  QByteArray head = file.read(kFirstReadBytes);
  header = ReadTsSegmentHeader(head);
  if (header.kind == SegmentKind::MpegTs) {
    // No codec and no encryption usually means that the tables lie further in. The second read
    // continues at 4 KiB and brings the head to at most 64 KiB.
    if (header.codecs.isEmpty() && !header.encrypted && !file.atEnd()) {
      head += file.read(kHeadBytes - head.size());
      // Built anew from the longer head, so nothing from the first attempt is counted twice.
      header = ReadTsSegmentHeader(head);
    }
  } else if (!ReadMp4Header(file, head, header)) {
    header.kind = LooksLikeText(head) ? SegmentKind::Text : SegmentKind::Other;
  }
  return header;
}

SegmentHeader ReadTsSegmentHeader(const QByteArray& head)
{
  SegmentHeader header;
  header.kind = SegmentKind::Other;
  int syncOffset = 0;
  if (const int packetSize = TsPacketSize(head, syncOffset); packetSize > 0) {
    // Packet size and sync offset are kept so that a caller can step through the packets, as
    // FindTsGap does.
    header.kind = SegmentKind::MpegTs;
    header.packetSize = packetSize;
    header.syncOffset = syncOffset;
    ReadTsHeader(head, packetSize, syncOffset, header);
  }
  return header;
}
