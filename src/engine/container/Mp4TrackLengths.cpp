/*
 * Loads the moov box into memory and walks trak, mdia, mdhd and hdlr to give one length for each
 * picture or sound track. A track whose boxes are missing or too short is skipped, so the list can
 * be shorter than the file's own. The media data is not needed.
 */
#include "engine/container/Mp4TrackLengths.h"

#include "engine/container/Mp4Boxes.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr qint64 kMaxMoovBytes = 64 * 1024 * 1024;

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
  const QByteArray moov = ReadMp4Moov(file, kMaxMoovBytes);
  if (moov.size() < 8)
    return tracks;
  // The moov bytes include the box's own 8-byte header, so its children start at 8.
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
    if (!mdhd || !hdlr || hdlr->body + 12 > hdlr->end)
      continue;
    const QByteArray handler = moov.mid(hdlr->body + 8, 4);
    if (handler != "vide" && handler != "soun")
      continue;
    const char* m = moov.constData() + mdhd->body;
    const bool version1 = mdhd->body < mdhd->end && m[0] == 1;
    // Version 1 stores 64-bit times, which moves the timescale from byte 12 to 20 and the duration
    // from 16 to 24.
    if (mdhd->body + (version1 ? 32 : 20) > mdhd->end)
      continue;
    const uint32_t timescale = qFromBigEndian<quint32>(m + (version1 ? 20 : 12));
    const uint64_t duration = version1 ? qFromBigEndian<quint64>(m + 24) : qFromBigEndian<quint32>(m + 16);
    // The track is listed even when a zero timescale leaves its length 0. A duration of 450000 at
    // timescale 90000 gives 5000000 us.
    Mp4TrackLength track;
    track.video = handler == "vide";
    if (timescale > 0 && duration < (uint64_t(1) << 50))
      track.durationUs = static_cast<int64_t>(duration * 1000000 / timescale);
    tracks.push_back(track);
  }
  return tracks;
}
