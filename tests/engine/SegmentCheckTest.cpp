/*
 * Checks how a segment is recognised by its content and whether a set of segments can be joined.
 * One test reads single headers; the others hand whole sets to CheckSegmentSet and compare the
 * chosen method or the exact failure text. Failure messages show bare file names, so inputs are
 * copied or written into a temporary folder where a case needs a name or content of its own.
 */
#include "engine/container/SegmentHeader.h"
#include "engine/run/SegmentSetCheck.h"
#include "engine/task/ConvertTask.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessaly::test::FixturePath;

QString Fixture(const char* name)
{
  return FixturePath(QString::fromLatin1(name));
}

// Copies of fixtures and made-up files under the names the messages show.
class SegmentCheckTest : public ::testing::Test {
 protected:
  QString Copy(const char* fixture, const char* name)
  {
    const QString path = dir.filePath(QString::fromLatin1(name));
    // QFile::copy refuses to overwrite, so a file left under this name by an earlier call has to
    // go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(Fixture(fixture), path)) << fixture;
    return path;
  }
  QString Write(const char* name, const QByteArray& bytes)
  {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed when `file` is destroyed on return, before the caller gets to open the
    // path.
    file.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(SegmentCheckTest, HeadersSayWhatASegmentIs)
{
  // The codec lists are compared in order as well as content. A lone fragment lists none, because
  // an MP4 describes its tracks in the init segment and not in the fragments that follow it.
  struct Case {
    const char* fixture;
    SegmentKind kind;
    QStringList codecs;
  } cases[] = {
      {"hls/seg000.ts", SegmentKind::MpegTs, {QStringLiteral("AAC"), QStringLiteral("H.264")}},
      {"other_codec.ts", SegmentKind::MpegTs, {QStringLiteral("MPEG-1 audio"), QStringLiteral("MPEG-2 video")}},
      {"hls_fmp4/init.mp4", SegmentKind::Mp4Init, {QStringLiteral("AAC"), QStringLiteral("H.264")}},
      {"hls_fmp4/seg1.m4s", SegmentKind::Mp4Fragment, {}},
      {"clip.mp4", SegmentKind::Mp4File, {QStringLiteral("AAC"), QStringLiteral("H.264")}},
      {"not_media.txt", SegmentKind::Text, {}},
      {"audio.mp3", SegmentKind::Other, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const SegmentHeader header = ReadSegmentHeader(Fixture(c.fixture));
    EXPECT_EQ(header.kind, c.kind);
    EXPECT_EQ(header.codecs, c.codecs);
    EXPECT_FALSE(header.encrypted);
  }
  // Whole-segment AES leaves no packets; the check finds the playlist's key.
  EXPECT_EQ(ReadSegmentHeader(Fixture("hls_enc/part0.ts")).kind, SegmentKind::Other);

  // Program tables further in than the first read are still found.
  QByteArray padded;
  // Each packet is 4 header bytes and 184 of filling, 188 in all, so the real segment begins 40 *
  // 188 = 7520 bytes in, still on a packet boundary.
  for (int n = 0; n < 40; ++n)
    padded += QByteArray("\x47\x1f\xff\x10", 4) + QByteArray(184, '\xff');  // null packets
  QFile segment(Fixture("hls/seg000.ts"));
  ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
  padded += segment.readAll();
  const SegmentHeader late = ReadSegmentHeader(Write("late.ts", padded));
  EXPECT_EQ(late.kind, SegmentKind::MpegTs);
  EXPECT_EQ(late.codecs, (QStringList{QStringLiteral("AAC"), QStringLiteral("H.264")}));

  // A tiny file that starts like a packet is not taken for one.
  EXPECT_EQ(ReadSegmentHeader(Write("g.ts", "G")).kind, SegmentKind::Text);
}

TEST_F(SegmentCheckTest, SetsThatJoin)
{
  // Fragments after their init segment form one MP4 when appended byte by byte, hence the binary
  // method. Whole MP4 files each carry their own index and cannot be joined that way, so they go
  // to the encoder, as do the MPEG-TS sets. A change of picture size within one codec is no reason
  // to refuse.
  struct Case {
    const char* what;
    QStringList segments;
    int method;
    bool mpegTs;
  } cases[] = {
      {"MPEG-TS of one stream",
       {Fixture("hls/seg000.ts"), Fixture("hls/seg001.ts"), Fixture("hls/seg002.ts")},
       kMergeEncoder,
       true},
      {"one codec at two sizes", {Fixture("hls_disc/a0.ts"), Fixture("hls_disc/b0.ts")}, kMergeEncoder, true},
      {"init segment and its fragments",
       {Fixture("hls_fmp4/init.mp4"), Fixture("hls_fmp4/seg0.m4s"), Fixture("hls_fmp4/seg1.m4s")},
       kMergeBinary,
       false},
      {"whole MP4 files", {Fixture("clip.mp4"), Copy("clip.mp4", "clip2.mp4")}, kMergeEncoder, false},
      {"files the probe reads", {Fixture("audio.mp3"), Copy("audio.mp3", "more.mp3")}, kMergeEncoder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SegmentSetCheck check = CheckSegmentSet(c.segments, nullptr);
    // Qt treats a null and an empty string as equal, so either one passes as "no failure".
    EXPECT_EQ(check.failure, QString());
    EXPECT_EQ(check.method, c.method);
    EXPECT_EQ(check.mpegTs, c.mpegTs);
  }
}

TEST_F(SegmentCheckTest, SetsThatWouldGiveABrokenFileAreRefusedWithTheReason)
{
  const QString ts = Copy("hls/seg000.ts", "seg000.ts");
  QByteArray noise(4096, '\0');
  // The fixed seed gives the same noise on each run, so a failing case can be repeated.
  QRandomGenerator generator(7);
  for (char& byte : noise)
    byte = static_cast<char>(generator.bounded(256));
  noise[0] = 0x01;  // never a packet's sync byte nor a box
  const QByteArray segment1 = tessaly::test::ReadBytes(Fixture("hls/seg001.ts"));
  // The noise is 4096 bytes, a whole number of 16-byte AES blocks, and its message allows for
  // encryption; the zeros are 4097 bytes and theirs does not. "cut short" keeps about a third of
  // the segment, rounded down to whole packets, plus 77 bytes: 188000 would give 333 * 188 + 77 =
  // 62681. "last cut short" has no following segment to compare times with, so the incomplete
  // packet must give it away: 1000 bytes are 5 packets and 60 bytes.
  struct Case {
    const char* what;
    QStringList segments;
    QString failure;
  } cases[] = {
      {"text", {ts, Copy("not_media.txt", "notes.ts")}, QStringLiteral("segment is not media: notes.ts")},
      {"noise",
       {ts, Write("noise.ts", noise)},
       QStringLiteral("segment is not media, or is encrypted: noise.ts; an encrypted stream is converted from its "
                      "playlist")},
      {"bytes the probe cannot read",
       {Write("zeros.dat", QByteArray(4097, '\0'))},
       QStringLiteral("segment is not media: zeros.dat")},
      {"encrypted",
       {Fixture("hls_enc/part0.ts"), Fixture("hls_enc/part1.ts")},
       QStringLiteral("segment is encrypted: part0.ts; convert its playlist list.m3u8 instead")},
      {"fragments without their init segment",
       {Fixture("hls_fmp4/seg0.m4s"), Fixture("hls_fmp4/seg1.m4s")},
       QStringLiteral("fragmented MP4 segments need their init segment first: none comes before seg0.m4s")},
      {"other codecs",
       {ts, Fixture("other_codec.ts")},
       QStringLiteral("segments hold different codecs: seg000.ts has AAC, H.264, other_codec.ts has MPEG-1 audio, "
                      "MPEG-2 video")},
      {"MPEG-TS and MP4",
       {ts, Fixture("clip.mp4")},
       QStringLiteral("segments are of different kinds: seg000.ts is MPEG-TS, clip.mp4 is MP4")},
      {"containers the probe tells apart",
       {Fixture("audio.mp3"), Fixture("anim.gif")},
       QStringLiteral("segments are of different kinds: audio.mp3 is mp3, anim.gif is gif")},
      {"a playlist",
       {ts, Fixture("hls/playlist.m3u8")},
       QStringLiteral("segment is a playlist: playlist.m3u8; convert it instead")},
      {"missing", {ts, dir.filePath(QStringLiteral("gone.ts"))}, QStringLiteral("segment is missing: gone.ts")},
      {"empty", {ts, Write("empty.ts", {})}, QStringLiteral("segment is empty: empty.ts")},
      // Cut mid-packet on its way: the time it lacks shows against the next one.
      {"cut short",
       {ts, Write("cut.ts", segment1.left(segment1.size() / 3 / 188 * 188 + 77)), Copy("hls/seg002.ts", "seg002.ts")},
       QStringLiteral("cut.ts is cut short: 0.* s missing")},
      {"last cut short",
       {ts, Write("last.ts", segment1.left(1000))},
       QStringLiteral("last.ts is cut short: its last packet is incomplete")},
      {"a folder",
       {ts, dir.path()},
       QStringLiteral("segment is not a regular file: %1").arg(QFileInfo(dir.path()).fileName())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "*" stands for a figure that depends on the encoder's packets.
    const QString failure = CheckSegmentSet(c.segments, nullptr).failure;
    // The text before the star must open the message and the text after it must close it: "cut.ts
    // is cut short: 0.42 s missing" passes, "1.42 s missing" does not.
    if (const qsizetype star = c.failure.indexOf(QLatin1Char('*')); star >= 0)
      EXPECT_TRUE(failure.startsWith(c.failure.left(star)) && failure.endsWith(c.failure.mid(star + 1)))
          << failure.toStdString();
    else
      EXPECT_EQ(failure, c.failure);
  }
}

TEST_F(SegmentCheckTest, AStopEndsTheCheckWithoutAVerdict)
{
  // The stop is already set when the check begins. The two segments hold different codecs and
  // would be refused if compared, so the empty failure shows that no verdict was reached; the
  // undecided method tells this apart from a set that passed.
  const std::atomic<int> stop{1};
  const SegmentSetCheck check = CheckSegmentSet({Fixture("hls/seg000.ts"), Fixture("other_codec.ts")}, &stop);
  EXPECT_TRUE(check.failure.isEmpty());
  EXPECT_EQ(check.method, kMergeUndecided);
}

}  // namespace
