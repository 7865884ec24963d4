// What an encoder's log tells beyond its exit code, wherever in the log it is.
#include "engine/tools/EncoderLog.h"

#include <gtest/gtest.h>

namespace {

// Each line is classified by itself, with no context from its neighbours. The wording decides
// closely related cases: "corrupt decoded frame" counts as damage, while "corrupt input packet"
// does not.
TEST(EncoderLog, LinesThatNameACause)
{
  struct Case {
    const char* line;
    EncoderLogIssue issue;
  } cases[] = {
      {"av_interleaved_write_frame(): No space left on device", EncoderLogIssue::DiskFull},
      {"Error writing trailer of /v/out.mp4: Disk quota exceeded", EncoderLogIssue::QuotaExceeded},
      {"/v/out.mp4: File too large", EncoderLogIssue::FileTooLarge},
      {"/mnt/ro/out.mp4: Read-only file system", EncoderLogIssue::ReadOnlyFileSystem},
      {"/v/out.mp4: Permission denied", EncoderLogIssue::PermissionDenied},
      {"/in/x.m3u8: Invalid data found when processing input", EncoderLogIssue::InvalidInput},
      {"/tmp/x.m3u8: corrupt decoded frame in stream 0", EncoderLogIssue::CorruptInput},
      // What a discontinuity's restarted packet counters give: no damage.
      {"[mpegts @ 0x5581b1e2c0c0] Packet corrupt (stream = 0, dts = 180000).", EncoderLogIssue::None},
      {"/tmp/x.m3u8: corrupt input packet in stream 0", EncoderLogIssue::None},
      {"[hls @ 0x55d0c2a1c2c0] Failed to open segment 2 of playlist 0", EncoderLogIssue::SegmentUnreadable},
      {"frame=  100 fps=0.0 q=-1.0 size=     256kB time=00:00:04.00 bitrate= 524.3kbits/s", EncoderLogIssue::None},
      {"Stream mapping:", EncoderLogIssue::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyEncoderLogLine(QString::fromLatin1(c.line)), c.issue) << c.line;
}

TEST(EncoderLog, TheCauseIsFoundUnderAnyAmountOfStatistics)
{
  CEncoderLogScanner log;
  // Fed in pieces that cut lines, as a pipe delivers them.
  log.Feed("frame=  10 fps=0.0 q=-1.0 size=  256kB\r[mp4 @ 0x1] av_interleaved_write_frame(): No space");
  // Completes the message begun in the piece before, which stopped after "No space". Neither piece
  // holds the whole phrase, so the scanner has to carry the unfinished line from one call to the
  // next.
  log.Feed(" left on device\n");
  // Thirty lines of 96 bytes put nearly 3 kB after the cause, so a search limited to a short tail
  // of the log would miss it.
  for (int n = 0; n < 30; ++n)
    log.Feed("video:1234kB audio:56kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 0.1%\n");
  log.Feed("Conversion failed!");
  // The last piece has no line end, so the end of the log has to be announced before the results
  // are read.
  log.Finish();
  EXPECT_EQ(log.Worst(), EncoderLogIssue::DiskFull);
  // A full disk is a fault on the output side and must not be reported as damage to the input.
  EXPECT_TRUE(log.InputDamageLine().isEmpty());
  // The matching line names no path, so the place comes from the output path: its folder, without
  // the temporary file name.
  EXPECT_EQ(DescribeEncoderLogIssue(log.Worst(), log.WorstLine(), QStringLiteral("/videos/[converting] a.mp4")),
            QStringLiteral("disk full: /videos"));
}

TEST(EncoderLog, DescriptionsNameThePlaceOrTheDamage)
{
  const QString out = QStringLiteral("/videos/[converting] a.mp4");
  // A path in the log line wins over the output path. Here the unreadable file is a key, and
  // naming /videos would send the user to the wrong place.
  EXPECT_EQ(
      DescribeEncoderLogIssue(EncoderLogIssue::PermissionDenied, QStringLiteral("/keys/k.bin: Permission denied"), out),
      QStringLiteral("permission denied: /keys/k.bin"));
  // With no line to take a path from, the output's folder is named instead.
  EXPECT_EQ(DescribeEncoderLogIssue(EncoderLogIssue::ReadOnlyFileSystem, QString(), out),
            QStringLiteral("read-only file system: /videos"));
  // For damaged input the line itself is quoted, but without the leading "[aac @ 0x...]" tag,
  // whose address means nothing to a user.
  EXPECT_EQ(DescribeEncoderLogIssue(EncoderLogIssue::InvalidInput,
                                    QStringLiteral("[aac @ 0x5581b1e2c0c0] Error while decoding stream #0:1: Invalid "
                                                   "data found when processing input"),
                                    out),
            QStringLiteral("the input is damaged: Error while decoding stream #0:1: Invalid data found when processing "
                           "input"));
  // No issue gives no text, even though an output path is at hand.
  EXPECT_EQ(DescribeEncoderLogIssue(EncoderLogIssue::None, QString(), out), QString());
}

}  // namespace
