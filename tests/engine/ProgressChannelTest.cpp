/*
 * Feeds ffmpeg's key=value progress text to CProgressChannelParser and, line by line, to
 * ApplyProgressLine. Lines gather in a block until a progress= line closes it, and only closed
 * blocks are returned. Values that are unknown or unusable read as -1.
 */
#include "engine/tools/ProgressChannel.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// A block as ffmpeg 5.1 writes it, with the values that matter substituted.
QByteArray Block(const char* outTimeUs, const char* totalSize, const char* progress)
{
  // One value serves both time keys, while the frame count stays 12 and out_time stays fixed.
  return QByteArray("frame=12\nfps=0.00\nstream_0_0_q=28.0\nbitrate=N/A\ntotal_size=") + totalSize +
         "\nout_time_us=" + outTimeUs + "\nout_time_ms=" + outTimeUs +
         "\nout_time=00:00:00.480000\ndup_frames=0\ndrop_frames=0\nspeed=N/A\nprogress=" + progress + "\n";
}

TEST(ProgressChannel, ParsesBlocksWithUnknownValuesAndTheEnd)
{
  CProgressChannelParser parser;
  const QByteArray stream = Block("N/A", "N/A", "continue") + Block("-9223372036854775807", "48", "continue") +
                            Block("2000000", "4096", "continue") + Block("4000000", "90210", "end");
  const std::vector<ProgressBlock> blocks = parser.Feed(stream);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].outTimeUs, -1);
  EXPECT_EQ(blocks[0].totalSize, -1);
  EXPECT_EQ(blocks[1].outTimeUs, -1);  // the placeholder before the first timestamp
  EXPECT_EQ(blocks[1].totalSize, 48);
  EXPECT_EQ(blocks[2].outTimeUs, 2000000);
  EXPECT_EQ(blocks[2].totalSize, 4096);
  EXPECT_FALSE(blocks[2].end);
  EXPECT_EQ(blocks[3].outTimeUs, 4000000);
  EXPECT_EQ(blocks[3].totalSize, 90210);
  EXPECT_EQ(blocks[3].frames, 12);  // what the short-copy check compares
  EXPECT_TRUE(blocks[3].end);
}

TEST(ProgressChannel, JoinsLinesSplitAcrossReadsAndCarriageReturns)
{
  const QByteArray stream = "total_size=1024\r\nout_time_us=1500000\r\nprogress=continue\r\nout_time_us=25";
  // Tries every cut, including 0 and the full length, where one of the two reads is empty. The two
  // reads together must give exactly one block.
  for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
    CProgressChannelParser parser;
    std::vector<ProgressBlock> blocks = parser.Feed(QByteArrayView(stream).first(cut));
    const std::vector<ProgressBlock> rest = parser.Feed(QByteArrayView(stream).sliced(cut));
    blocks.insert(blocks.end(), rest.begin(), rest.end());
    ASSERT_EQ(blocks.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(blocks[0].outTimeUs, 1500000);
    EXPECT_EQ(blocks[0].totalSize, 1024);
    // The unfinished "out_time_us=25" belongs to the next block.
    const std::vector<ProgressBlock> next = parser.Feed("00000\nprogress=end\n");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].outTimeUs, 2500000);
    // The 1024 of the closed block must not leak into the next one, which had no size line.
    EXPECT_EQ(next[0].totalSize, -1);
    EXPECT_TRUE(next[0].end);
  }
}

// Both keys carry microseconds. A usable out_time_us wins over out_time_ms, and N/A lets the other
// key count.
TEST(ProgressChannel, OutTimeMsIsMicrosecondsAndYieldsToOutTimeUs)
{
  struct Case {
    const char* lines;
    int64_t expected;
  } cases[] = {
      {"out_time_ms=700000\nprogress=continue", 700000},
      {"out_time_us=900000\nout_time_ms=1\nprogress=continue", 900000},
      {"out_time_us=N/A\nout_time_ms=300\nprogress=continue", 300},
      {"garbage line\n=5\nout_time_us=\nprogress=continue", -1},
  };
  // `closed` keeps the answer for the last line only. The texts end without a newline, so split()
  // adds no empty line after progress=.
  for (const Case& c : cases) {
    ProgressBlock block;
    bool closed = false;
    for (const QByteArray& line : QByteArray(c.lines).split('\n'))
      closed = ApplyProgressLine(line, block);
    EXPECT_TRUE(closed) << c.lines;
    EXPECT_EQ(block.outTimeUs, c.expected) << c.lines;
  }
}

}  // namespace
