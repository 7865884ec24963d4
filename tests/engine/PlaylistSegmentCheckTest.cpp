// The look at a playlist's segments before the encoder runs: damaged files,
// media that ends early, codecs that change, and the streams that are sound.
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "engine/hls/PlaylistSegmentCheck.h"
#include "engine/hls/PreparedPlaylist.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tessaly::test::FixturePath;
using tessaly::test::WriteBytes;

// A copy of a fixture folder that a case may damage.
QString CopyFolder(const QString& from, const QString& to)
{
  // QFile::copy does not overwrite, so `to` must not hold these names yet. Subfolders are left
  // out.
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files))
    QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
  return to;
}

// Overwrites `bytes` at `at` without changing the file's length.
void Overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
  // ReadWrite opens the file without emptying it, so the bytes around the written ones survive. A
  // failed assertion in this void helper leaves only the helper; the calling case runs on, already
  // marked as failed.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(at));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Fills the `index`th byte range of the folder's list.m3u8 with `pattern`, repeated.
void FillRange(const QString& folder, int index, const QByteArray& pattern)
{
  QFile list(QDir(folder).filePath(QStringLiteral("list.m3u8")));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  // Counts byte-range tags only: on other lines the || stops before the increment. Index 2 is
  // therefore the third tagged range.
  int n = 0;
  for (const QByteArray& line : list.readAll().split('\n')) {
    if (!line.startsWith("#EXT-X-BYTERANGE:") || n++ != index)
      continue;
    // 17 is the length of "#EXT-X-BYTERANGE:", and what follows reads length@offset. A tag without
    // an offset fails here, because the place to overwrite would be unknown.
    const QList<QByteArray> range = line.mid(17).trimmed().split('@');
    ASSERT_EQ(range.size(), 2);
    const qint64 length = range[0].toLongLong();
    // The extra repeat covers the remainder of the division: 3 bytes over a range of 10 repeat 10
    // / 3 + 1 = 4 times, and left() cuts those 12 bytes back to 10.
    Overwrite(QDir(folder).filePath(QStringLiteral("all.ts")), range[1].toLongLong(),
              pattern.repeated(length / pattern.size() + 1).left(length));
    return;
  }
  FAIL() << "no byte range " << index;
}

// Packets in the right places and nothing in them: a sync byte every 188 bytes.
QByteArray SyncedNoise(int packets)
{
  QByteArray bytes;
  // A fixed seed gives the same bytes on each run. The shift below takes higher bits of the state,
  // since the lowest bits of this kind of generator repeat in short cycles.
  uint32_t state = 12345;
  for (int n = 0; n < packets * 188; ++n) {
    state = state * 1103515245 + 12345;
    bytes += n % 188 == 0 ? '\x47' : static_cast<char>(state >> 16);
  }
  return bytes;
}

// Keeps the leading `keep` share of the file and drops the tail. Part of a byte is rounded down:
// 0.2 of 1004 bytes leaves 200.
void Truncate(const QString& path, double keep)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(static_cast<qint64>(file.size() * keep)));
}

// Returns the reason the check gives, empty when it has none. The "prepare: " prefix keeps a
// playlist that could not be prepared from matching a case that expects the start of a segment
// reason.
QString Check(const QString& playlist)
{
  CPreparedPlaylist prepared;
  if (prepared.Prepare(playlist) != 0)
    return QStringLiteral("prepare: ") + prepared.Error();
  return CheckPlaylistSegments(prepared.Segments(), nullptr);
}

// Each row copies its fixture folder, damages the copy, runs Check on the playlist and compares
// the reason. Rows without damage guard against false alarms, such as a change of resolution being
// taken for a fault.
TEST(PlaylistSegmentCheck, FindsWhatWouldLeaveAHole)
{
  const QByteArray errorPage = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n";
  struct Case {
    const char* name;
    const char* folder;    // fixture folder
    const char* playlist;  // in it
    std::function<void(const QString& folder)> damage;
    // A leading '*' is a third form, for rows where only the file named in the reason is fixed and
    // not the wording.
    const char* expected;  // "" when sound; else the start of the reason
  } cases[] = {
      {"sound", "hls", "playlist.m3u8", nullptr, ""},
      {"error page", "hls", "playlist.m3u8",
       [&](const QString& f) { WriteBytes(QDir(f).filePath(QStringLiteral("seg002.ts")), errorPage); },
       "segment is damaged: seg002.ts (not MPEG-TS data)"},
      {"cut short in the middle", "hls", "playlist.m3u8",
       [](const QString& f) { Truncate(QDir(f).filePath(QStringLiteral("seg001.ts")), 0.2); }, "seg001.ts ends "},
      {"last cut short", "hls", "playlist.m3u8",
       [](const QString& f) { Truncate(QDir(f).filePath(QStringLiteral("seg003.ts")), 0.2); }, "seg003.ts ends "},
      {"resolution change", "hls_disc", "list.m3u8", nullptr, ""},
      {"codec change", "hls_codec", "list.m3u8", nullptr,
       "segments hold different codecs: c0.ts has AAC, H.264, c2.ts has AC-3, H.264"},
      {"fragmented MP4", "hls_fmp4", "list.m3u8", nullptr, ""},
      {"fragment replaced by MPEG-TS", "hls_fmp4", "list.m3u8",
       [](const QString& f) {
         // The old fragment has to go first: QFile::copy would refuse the existing name and leave
         // the sound fragment in place.
         QFile::remove(QDir(f).filePath(QStringLiteral("seg1.m4s")));
         QFile::copy(FixturePath(QStringLiteral("hls/seg001.ts")), QDir(f).filePath(QStringLiteral("seg1.m4s")));
       },
       "segment is damaged: seg1.m4s (not MP4 data)"},
      {"no timestamps", "hls", "playlist.m3u8",
       [](const QString& f) { WriteBytes(QDir(f).filePath(QStringLiteral("seg001.ts")), SyncedNoise(300)); },
       "segment is damaged: seg001.ts (no timestamps of the playlist's streams)"},
      {"encrypted, sound", "hls_enc", "list.m3u8", nullptr, ""},
      {"encrypted, cut off mid-block", "hls_enc", "list.m3u8",
       [](const QString& f) {
         QFile file(QDir(f).filePath(QStringLiteral("part1.ts")));
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // Rounds 40 percent of the size down to whole 16-byte blocks, then adds 5 bytes so the
         // end falls inside a block: 30010 becomes 12004, then 12000, then 12005.
         ASSERT_TRUE(file.resize(file.size() * 4 / 10 / 16 * 16 + 5));
       },
       "segment is cut short or not encrypted (not whole cipher blocks): part1.ts"},
      {"encrypted, cut off at a block", "hls_enc", "list.m3u8",
       [](const QString& f) { Truncate(QDir(f).filePath(QStringLiteral("part1.ts")), 0.4); }, "*part1.ts"},
      {"encrypted, error page", "hls_enc", "list.m3u8",
       [&](const QString& f) { WriteBytes(QDir(f).filePath(QStringLiteral("part2.ts")), errorPage); }, "*part2.ts"},
      {"encrypted, a segment not encrypted", "hls_enc", "list.m3u8",
       [](const QString& f) {
         // Puts plain MPEG-TS under a name the playlist still lists as encrypted; the playlist and
         // the key stay as they were.
         QFile::remove(QDir(f).filePath(QStringLiteral("part2.ts")));
         QFile::copy(FixturePath(QStringLiteral("hls/seg002.ts")), QDir(f).filePath(QStringLiteral("part2.ts")));
       },
       "*part2.ts"},
      {"encrypted, the wrong key", "hls_enc", "list.m3u8",
       [](const QString& f) { WriteBytes(QDir(f).filePath(QStringLiteral("enc.key")), "fedcba9876543210"); },
       "segment does not decrypt with its key (damaged, cut short, or not encrypted): part0.ts (key enc.key)"},
      {"encrypted, a key of 15 bytes", "hls_enc", "list.m3u8",
       [](const QString& f) { WriteBytes(QDir(f).filePath(QStringLiteral("enc.key")), "0123456789abcde"); },
       "the key is not 16 bytes: enc.key (15 bytes)"},
      {"byte ranges, sound", "hls_range", "list.m3u8", nullptr, ""},
      {"byte range zeroed", "hls_range", "list.m3u8", [](const QString& f) { FillRange(f, 2, QByteArray(1, '\0')); },
       "segment is damaged: all.ts (bytes "},
      {"byte range overwritten with a page", "hls_range", "list.m3u8",
       [&](const QString& f) { FillRange(f, 2, errorPage); }, "segment is damaged: all.ts (bytes "},
      {"byte range past the end of its file", "hls_range", "list.m3u8",
       [](const QString& f) { Truncate(QDir(f).filePath(QStringLiteral("all.ts")), 0.9); },
       "segment is cut short (its byte range runs "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, removed at the end of the pass, so one row's damage cannot reach
    // the next.
    QTemporaryDir dir;
    const QString folder = CopyFolder(FixturePath(QString::fromLatin1(c.folder)), dir.filePath(QStringLiteral("in")));
    // Rows with nullptr hold an empty std::function, and calling that would throw.
    if (c.damage)
      c.damage(folder);
    const QString reason = Check(QDir(folder).filePath(QString::fromLatin1(c.playlist)));
    // "*text": the reason names it somewhere, whatever it says of it.
    if (*c.expected == 0)
      EXPECT_EQ(reason, QString());
    else if (*c.expected == '*')
      EXPECT_TRUE(reason.contains(QString::fromLatin1(c.expected + 1))) << reason.toStdString();
    else
      EXPECT_TRUE(reason.startsWith(QString::fromLatin1(c.expected))) << reason.toStdString();
  }
}

// Two whole one-second segments come before the damaged one, so what is left of it ends shortly
// after 2 s and the gap is reported at 0:02. The number of seconds missing stands between the two
// checked parts of the text and is left open.
TEST(PlaylistSegmentCheck, AGapIsPlacedOnTheOutputsTimeline)
{
  QTemporaryDir dir;
  const QString folder = CopyFolder(FixturePath(QStringLiteral("hls")), dir.filePath(QStringLiteral("in")));
  // The third one-second segment keeps about its first tenth.
  Truncate(QDir(folder).filePath(QStringLiteral("seg002.ts")), 0.1);
  const QString reason = Check(QDir(folder).filePath(QStringLiteral("playlist.m3u8")));
  EXPECT_TRUE(reason.startsWith(QStringLiteral("seg002.ts ends "))) << reason.toStdString();
  EXPECT_TRUE(reason.endsWith(QStringLiteral("s early: the output would have a gap at 0:02"))) << reason.toStdString();
}

// seg002.ts is damaged on purpose: without the stop the check would have a reason to give. An
// empty result can thus mean sound or stopped, and a caller has to look at its own flag to tell
// them apart.
TEST(PlaylistSegmentCheck, AStopEndsTheCheckWithoutAReason)
{
  QTemporaryDir dir;
  const QString folder = CopyFolder(FixturePath(QStringLiteral("hls")), dir.filePath(QStringLiteral("in")));
  WriteBytes(QDir(folder).filePath(QStringLiteral("seg002.ts")), "<html></html>");
  CPreparedPlaylist prepared;
  ASSERT_EQ(prepared.Prepare(QDir(folder).filePath(QStringLiteral("playlist.m3u8"))), 0);
  // Set before the call, so the result does not depend on timing between threads.
  const std::atomic<int> stop{2};
  EXPECT_EQ(CheckPlaylistSegments(prepared.Segments(), &stop), QString());
}

}  // namespace

namespace {

// One 188-byte packet of pid 0x100: a PES start with a presentation time, or a continuation.
QByteArray TsPacket(bool pesStart, int64_t pts = 0)
{
  // Bytes that are not set below stay 0xff, which fills the packet up to its 188 bytes.
  QByteArray packet(188, '\xff');
  packet[0] = 0x47;
  // 0x40 marks the start of a payload unit; the low bits 0x01 and the next byte 0x00 together form
  // pid 0x100.
  packet[1] = static_cast<char>((pesStart ? 0x40 : 0x00) | 0x01);
  packet[2] = 0x00;
  packet[3] = 0x10;
  if (pesStart) {
    // Start code, video stream id E0, length 0 for an open-ended packet, flags announcing a
    // presentation time only, and 5 header bytes to follow. These 9 bytes fill 4 to 12, so the
    // time begins at 13.
    const char pes[] = {
        0x00, 0x00, 0x01, static_cast<char>(0xE0), 0x00, 0x00, static_cast<char>(0x80), static_cast<char>(0x80), 0x05};
    packet.replace(4, sizeof(pes), QByteArray(pes, sizeof(pes)));
    // The 33-bit time is spread over five bytes in groups of 3, 15 and 15 bits, each closed by a
    // marker bit of 1. 90000 becomes 21 00 05 BF 21 in hex.
    packet[13] = static_cast<char>(0x21 | ((pts >> 29) & 0x0E));
    packet[14] = static_cast<char>(pts >> 22);
    packet[15] = static_cast<char>(((pts >> 14) & 0xFE) | 1);
    packet[16] = static_cast<char>(pts >> 7);
    packet[17] = static_cast<char>(((pts << 1) & 0xFE) | 1);
  }
  return packet;
}

}  // namespace

// The last time stamp lies 2178 continuation packets, 409464 bytes, before the end of the file. A
// reader that looked only at a shorter tail would find no time there and could miss 90000, which
// is 1 s at 90 kHz.
TEST(SegmentTimes, ALastFrameLargerThanTheTailReadIsStillFound)
{
  // A frame at 0 s, one at 1 s, then 400 KB of that last frame's packets.
  QByteArray bytes = TsPacket(true, 0);
  for (int n = 0; n < 100; ++n)
    bytes += TsPacket(false);
  bytes += TsPacket(true, 90000);
  for (int n = 0; n < 400 * 1024 / 188; ++n)
    bytes += TsPacket(false);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.ts"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  // Closing writes out what QFile still buffers; the readers below open the file by its path.
  file.close();
  // The data holds no program tables, only packets of one pid, so the kind has to be recognised
  // from the packets themselves.
  const SegmentHeader header = ReadSegmentHeader(path);
  ASSERT_EQ(header.kind, SegmentKind::MpegTs);
  const SegmentTimes times = ReadSegmentTimes(path, header);
  ASSERT_TRUE(times.known);
  EXPECT_EQ(times.first, 0);
  EXPECT_EQ(times.last, 90000);
}
