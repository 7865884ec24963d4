/*
 * Joins the WebVTT segments of a stream into one text and compares it with the exact text
 * expected. Cue times move from each segment's own clock to one that starts with the media, and
 * cues are written in one form, without identifiers or notes. A segment that is not WebVTT is
 * reported by its index instead.
 */
#include "engine/hls/WebVttJoin.h"

#include <gtest/gtest.h>

namespace {

TEST(WebVttJoin, MapsEachSegmentOntoTheMediaClock)
{
  struct Case {
    const char* name;
    std::vector<QByteArray> segments;
    // In ticks of 90 kHz. A cue lands at (MPEGTS - start) / 90000 + cue time - LOCAL: with 900000
    // and 810000 the shift is 1 s, so 1.5 becomes 2.5. The difference is taken modulo 2^33: from
    // 2^33 - 90000 to 90000 is 180000 ticks, or 2 s. A negative start is cut to 0, and a cue that
    // ends before 0 is dropped.
    std::optional<int64_t> mediaStart;
    QByteArray expected;
  } cases[] = {
      {"no map: times count from the start",
       {"WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n",
        "WEBVTT\n\nid-2\n00:03.000 --> 00:04.000 align:start\nTwo\nlines\n"},
       std::nullopt,
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nOne\n\n00:00:03.000 --> 00:00:04.000 align:start\nTwo\nlines\n"},
      {"map relative to the media's start, a cue repeated across a boundary kept once",
       {"WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n\n00:01.500 --> 00:02.500\nSpan\n",
        "\xEF\xBB\xBFWEBVTT\r\nX-TIMESTAMP-MAP=LOCAL:00:00:00.000,MPEGTS:900000\r\n\r\nNOTE x\r\n\r\n"
        "00:01.500 --> 00:02.500\r\nSpan\r\n\r\n00:03.000 --> 00:03.500\r\nNext\r\n"},
       int64_t(810000),
       "WEBVTT\n\n00:00:02.500 --> 00:00:03.500\nSpan\n\n00:00:04.000 --> 00:00:04.500\nNext\n"},
      {"each segment with its own map; the first map is the origin when the media's start is not known",
       {"WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:180000,LOCAL:00:00:00.000\n\n00:00.500 --> 00:01.000\nA\n",
        "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:360000,LOCAL:00:00:10.000\n\n00:10.500 --> 00:11.000\nB\n"},
       std::nullopt,
       "WEBVTT\n\n00:00:00.500 --> 00:00:01.000\nA\n\n00:00:02.500 --> 00:00:03.000\nB\n"},
      {"a clock that wraps at 2^33 between the media's start and the cues",
       {"WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:90000,LOCAL:00:00:00.000\n\n00:00.000 --> 00:01.000\nWrapped\n"},
       (int64_t(1) << 33) - 90000,
       "WEBVTT\n\n00:00:02.000 --> 00:00:03.000\nWrapped\n"},
      {"cues before the media are cut at its start or dropped",
       {"WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n00:00.000 --> 00:00.500\nGone\n\n"
        "00:00.500 --> 00:02.000\nCut\n"},
       int64_t(90000),
       "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nCut\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WebVttJoin join = JoinWebVttSegments(c.segments, c.mediaStart);
    EXPECT_EQ(join.badSegment, -1);
    EXPECT_EQ(join.text.toStdString(), c.expected.toStdString());
  }
}

TEST(WebVttJoin, NamesASegmentThatIsNoWebVtt)
{
  // The last one holds a zero byte, so its length is given; a plain literal would end there.
  for (const QByteArray& bad :
       {QByteArray("<html>404</html>"), QByteArray(), QByteArray("WEBVTTX\n"), QByteArray("\x47\x40\x00\x10", 4)}) {
    const WebVttJoin join = JoinWebVttSegments({"WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n", bad}, std::nullopt);
    // Indexes count from 0, and the bad segment comes second.
    EXPECT_EQ(join.badSegment, 1) << bad.toStdString();
  }
  // Segments without cues are whole files that give nothing to keep.
  const WebVttJoin empty = JoinWebVttSegments({"WEBVTT\n", "WEBVTT - empty\n\nNOTE nothing\n"}, std::nullopt);
  EXPECT_EQ(empty.badSegment, -1);
  EXPECT_EQ(empty.cues, 0);
  // Without cues not even the header line is written.
  EXPECT_TRUE(empty.text.isEmpty());
}

}  // namespace
