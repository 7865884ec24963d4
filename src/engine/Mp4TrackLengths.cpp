/*
 * Reads how long each picture and sound track of an MP4-family file says it lasts, using only the
 * moov box. ReadMoov hops over the top-level boxes and loads moov into memory; ReadMp4TrackLengths
 * then goes down from trak through mdia to mdhd and hdlr with Children and Find. A file that
 * cannot be opened or has no usable moov gives an empty list, and a track whose boxes are missing
 * or cut short is left out.
 */
#include "Mp4TrackLengths.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr int kMaxTopBoxes = 1024;
constexpr qint64 kMaxMoovBytes = 64 * 1024 * 1024;

struct Box {
  QByteArray type;
  qint64 body = 0;
  qint64 end = 0;
};

// The boxes in bytes[from, to); stops at the first that does not fit.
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
    // A size below the header's own length would stall the walk or move it backwards, and one past
    // `to` would lead later reads out of the buffer.
    if (size < static_cast<uint64_t>(body - from) || size > static_cast<uint64_t>(to - from))
      break;
    boxes.push_back({QByteArray(p + 4, 4), body, from + static_cast<qint64>(size)});
    from += static_cast<qint64>(size);
  }
  return boxes;
}

// The result points into `boxes`, so that vector has to outlive it.
const Box* Find(const std::vector<Box>& boxes, const char* type)
{
  for (const Box& box : boxes) {
    if (box.type == type)
      return &box;
  }
  return nullptr;
}

// Seeks from box to box, so the media data is never loaded. The returned bytes start with moov's
// own header, which is why the caller's walk begins at 8.
QByteArray ReadMoov(QFile& file)
{
  const qint64 fileSize = file.size();
  qint64 at = 0;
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
    if (header.mid(4, 4) == "moov") {
      if (static_cast<qint64>(size) > kMaxMoovBytes || !file.seek(at))
        return {};
      return file.read(static_cast<qint64>(size));
    }
    at += static_cast<qint64>(size);
  }
  return {};
}

}  // namespace

bool IsMp4FamilyExtension(const QString& extension)
{
  static const QStringList kExtensions{QStringLiteral(".mp4"), QStringLiteral(".m4v"), QStringLiteral(".m4a"),
                                       QStringLiteral(".mov"), QStringLiteral(".3gp"), QStringLiteral(".3g2")};
  return kExtensions.contains(extension, Qt::CaseInsensitive);
}

std::vector<Mp4TrackLength> ReadMp4TrackLengths(const QString& path)
{
  std::vector<Mp4TrackLength> tracks;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return tracks;
  const QByteArray moov = ReadMoov(file);
  if (moov.size() < 8)
    return tracks;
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
    if (!mdhd || !hdlr || hdlr->body + 12 > hdlr->end)
      continue;
    const QByteArray handler = moov.mid(hdlr->body + 8, 4);
    if (handler != "vide" && handler != "soun")
      continue;
    const char* m = moov.constData() + mdhd->body;
    // Version 1 stores its times in 64 bits, which moves the timescale from offset 12 to 20 and
    // the duration from 16 to 24.
    const bool version1 = mdhd->body < mdhd->end && m[0] == 1;
    if (mdhd->body + (version1 ? 32 : 20) > mdhd->end)
      continue;
    const uint32_t timescale = qFromBigEndian<quint32>(m + (version1 ? 20 : 12));
    const uint64_t duration = version1 ? qFromBigEndian<quint64>(m + 24) : qFromBigEndian<quint32>(m + 16);
    Mp4TrackLength track;
    track.video = handler == "vide";
    // A zero timescale cannot be divided by; the track is still listed, with its default length.
    // 450000 units at 90000 per second give 5000000 us.
    if (timescale > 0 && duration < (uint64_t(1) << 50))
      track.durationUs = static_cast<int64_t>(duration * 1000000 / timescale);
    tracks.push_back(track);
  }
  return tracks;
}
