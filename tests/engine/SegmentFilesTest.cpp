/*
 * Tests the file work behind joining segments: a title taken from a file name, the quoted list for
 * the concat input, and two ways of appending files. AppendFiles is told the total and returns a
 * number, while AppendOneStreamTs returns an enum and can explain a failure in text. Joined output
 * is compared with the inputs read back whole, and the stop flag is raised from inside the
 * progress callback, so the point where copying ends is known.
 */
#include "engine/container/SegmentFiles.h"
#include "engine/hls/SegmentAppend.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using tessaly::test::ReadBytes;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Callers give each file its own fill letter, so pieces joined in the wrong order would show when
// the bytes are compared.
QString MakeFile(const QTemporaryDir& dir, const QString& name, int64_t size, char fill)
{
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, fill));
  return path;
}

TEST(SegmentFiles, TitleWithoutTrailingDigits)
{
  // The extension goes first, then only the digits at the very end: "a 1.2.ts" becomes "a 1.2" and
  // then "a 1.", while "part2b" keeps its inner digit. A name made of digits alone leaves an empty
  // title.
  const std::pair<const char*, const char*> cases[] = {
      {"/v/segment_00012.ts", "segment_"}, {"/v/video12.ts", "video"}, {"/v/0042.ts", ""}, {"/v/intro.ts", "intro"},
      {"/v/part2b.ts", "part2b"},          {"/v/a 1.2.ts", "a 1."},
  };
  for (const auto& [path, title] : cases)
    EXPECT_EQ(TitleWithoutTrailingDigits(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

TEST(SegmentFiles, ConcatListQuotesEveryPath)
{
  EXPECT_EQ(QuoteConcatPath(QStringLiteral("/a/b c.ts")), QStringLiteral("'/a/b c.ts'"));
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again. Two quotes alone thus become 10 characters: the outer pair and twice
  // four.
  EXPECT_EQ(QuoteConcatPath(QStringLiteral("/a/it's.ts")), QStringLiteral("'/a/it'\\''s.ts'"));
  EXPECT_EQ(QuoteConcatPath(QStringLiteral("''")), QStringLiteral("''\\'''\\'''"));
  EXPECT_EQ(BuildConcatList({QStringLiteral("/x/1.ts"), QStringLiteral("/x/2.ts")}),
            QStringLiteral("file '/x/1.ts'\r\nfile '/x/2.ts'\r\n"));
}

TEST(SegmentFiles, AppendReportsEachChunkAndEqualsTheConcatenatedBytes)
{
  QTemporaryDir dir;
  const QStringList segments = {MakeFile(dir, QStringLiteral("a.ts"), 3 * kMiB, 'a'),
                                MakeFile(dir, QStringLiteral("b.ts"), 5 * kMiB, 'b'),
                                MakeFile(dir, QStringLiteral("c.ts"), 0, 'c')};
  // The missing file counts as zero: 3 + 5 + 0 + 0 = 8 MiB.
  const int64_t total = SumFileSizes(segments + QStringList{dir.filePath(QStringLiteral("missing.ts"))});
  EXPECT_EQ(total, 8 * kMiB);

  std::vector<int64_t> reports;
  const QString output = dir.filePath(QStringLiteral("out.ts"));
  ASSERT_EQ(AppendFiles(
                segments, output, total,
                [&](int64_t done, int64_t t) {
                  EXPECT_EQ(t, total);
                  reports.push_back(done);
                },
                nullptr),
            0);
  // Start, the 3 MiB segment in 2 MiB chunks, then the 5 MiB one, the end.
  EXPECT_EQ(reports, (std::vector<int64_t>{0, 2 * kMiB, 3 * kMiB, 5 * kMiB, 7 * kMiB, 8 * kMiB, 8 * kMiB}));
  EXPECT_EQ(ReadBytes(output), ReadBytes(segments[0]) + ReadBytes(segments[1]));
}

TEST(SegmentFiles, AppendStopsBeforeTheNextChunkAndFailsOnAMissingSegment)
{
  QTemporaryDir dir;
  const QStringList segments = {MakeFile(dir, QStringLiteral("a.ts"), 6 * kMiB, 'a'),
                                MakeFile(dir, QStringLiteral("b.ts"), kMiB, 'b')};
  std::atomic<int> stop{0};
  int64_t lastDone = -1;
  const QString output = dir.filePath(QStringLiteral("out.ts"));
  // The stop is raised in the report of the second 2 MiB chunk and seen before the third is
  // written, so 4 MiB reach the output and the result is 1. The closing report still gives the
  // full 7 MiB passed in, so it is no measure of what was written.
  EXPECT_EQ(AppendFiles(
                segments, output, 7 * kMiB,
                [&](int64_t done, int64_t) {
                  lastDone = done;
                  if (done == 4 * kMiB)
                    stop = 2;
                },
                &stop),
            1);
  EXPECT_EQ(QFileInfo(output).size(), 4 * kMiB);
  EXPECT_EQ(lastDone, 7 * kMiB);  // the end report always comes

  // The 1 MiB file comes first and stays in the output; the 6 MiB one after the gap is never
  // copied. The size also shows that the 4 MiB left by the stopped run were cleared.
  const QStringList withMissing = {segments[1], dir.filePath(QStringLiteral("gone.ts")), segments[0]};
  EXPECT_EQ(AppendFiles(withMissing, output, 7 * kMiB, {}, nullptr), -1);
  EXPECT_EQ(QFileInfo(output).size(), kMiB);
  EXPECT_EQ(AppendFiles(segments, dir.filePath(QStringLiteral("no/such/folder/out.ts")), 7 * kMiB, {}, nullptr), -1);
}

// Small segments gather in memory and large ones are copied straight on: both
// give the plain concatenation, a stop ends the append and an output that
// cannot be written fails naming it.
TEST(SegmentFiles, OneStreamAppendOfSmallAndLargeSegments)
{
  QTemporaryDir dir;
  QStringList small;
  for (int n = 0; n < 400; ++n)
    small << tessaly::test::FixturePath(
        QStringLiteral("segments3000/recording_of_the_evening_broadcast_on_channel_four_part_%1.ts")
            .arg(n, 5, 10, QLatin1Char('0')));
  QStringList large;
  for (int n = 0; n < 4; ++n)
    large << tessaly::test::FixturePath(QStringLiteral("hls/seg%1.ts").arg(n, 3, 10, QLatin1Char('0')));
  for (const QStringList& segments : {small, large}) {
    const QString output = dir.filePath(QStringLiteral("out.ts"));
    // The large set's output holds bytes of an earlier attempt: none may stay.
    QFile outputFile(output);
    // Both sets use the same path, and opening it for writing also empties what the previous set
    // left.
    ASSERT_TRUE(outputFile.open(QIODevice::WriteOnly));
    if (segments == large)
      outputFile.write(QByteArray(3 * kMiB, 'x'));
    outputFile.close();
    int64_t lastDone = -1;
    int64_t lastTotal = -1;
    QString failure;
    ASSERT_EQ(AppendOneStreamTs(
                  segments, output,
                  [&](int64_t done, int64_t total) {
                    lastDone = done;
                    lastTotal = total;
                  },
                  nullptr, &failure),
              OneStreamAppend::Appended)
        << failure.toStdString();
    QByteArray expected;
    for (const QString& segment : segments)
      expected += ReadBytes(segment);
    EXPECT_EQ(ReadBytes(output), expected);
    EXPECT_EQ(lastDone, expected.size());
    EXPECT_EQ(lastTotal, expected.size());
  }

  // Segments of 8 MiB (null packets after the real ones): a stop ends the copy
  // within one of them, after its first progress report.
  QByteArray nullPacket(188, '\xff');
  // A null packet's header: the sync byte, then PID 0x1FFF spread over the next two bytes, then a
  // flag byte that announces payload only.
  nullPacket[0] = 0x47;
  nullPacket[1] = 0x1F;
  nullPacket[2] = char(0xFF);
  nullPacket[3] = 0x10;
  QStringList padded;
  for (int n = 0; n < 2; ++n) {
    padded << dir.filePath(QStringLiteral("padded%1.ts").arg(n));
    QFile file(padded.last());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ReadBytes(large[n]));
    // Only whole packets are added: 44620 * 188 = 8388560 bytes, 48 short of 8 MiB. The real
    // segment written before them takes the file past that size.
    file.write(nullPacket.repeated(8 * kMiB / 188));
  }
  std::atomic<int> stop{0};
  const QString output = dir.filePath(QStringLiteral("stopped.ts"));
  QFile(output).open(QIODevice::WriteOnly);
  int64_t stoppedAt = 0;
  EXPECT_EQ(AppendOneStreamTs(
                padded, output,
                [&](int64_t done, int64_t) {
                  // The opening report of zero is skipped, and the second condition keeps the
                  // first position from being overwritten by a later report.
                  if (done > 0 && stop.load() == 0) {
                    stoppedAt = done;
                    stop = 2;
                  }
                },
                &stop, nullptr),
            OneStreamAppend::Stopped);
  EXPECT_GT(stoppedAt, 0);
  // Each padded file is larger than 8 MiB, so a smaller output means the copy ended inside the
  // first one instead of running on to the boundary.
  EXPECT_LT(QFileInfo(output).size(), 8 * kMiB);

  QString failure;
  EXPECT_EQ(AppendOneStreamTs(large, dir.filePath(QStringLiteral("no/such/folder/out.ts")), {}, nullptr, &failure),
            OneStreamAppend::Failed);
  // Only the start is compared, since the rest is a reason that can differ between systems.
  EXPECT_TRUE(failure.startsWith(QStringLiteral("cannot write out.ts: "))) << failure.toStdString();
}

}  // namespace
