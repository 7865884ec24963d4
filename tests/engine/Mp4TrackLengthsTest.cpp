/*
 * Checks that both track lengths read from a two-track MP4 come out near four seconds, counted in
 * microseconds, and that files of other kinds give an empty list.
 */
#include "engine/container/Mp4TrackLengths.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

TEST(Mp4TrackLengths, EachTrackOfAWrittenFile)
{
  const std::vector<Mp4TrackLength> tracks = ReadMp4TrackLengths(FixturePath(QStringLiteral("clip.mp4")));
  ASSERT_EQ(tracks.size(), 2u);
  for (const Mp4TrackLength& track : tracks)
    EXPECT_NEAR(static_cast<double>(track.durationUs), 4e6, 0.1e6) << track.video;
  // One track is video and the other is not.
  EXPECT_NE(tracks[0].video, tracks[1].video);
  // Other files have no movie header to read.
  EXPECT_TRUE(ReadMp4TrackLengths(FixturePath(QStringLiteral("hls/seg000.ts"))).empty());
  EXPECT_TRUE(ReadMp4TrackLengths(FixturePath(QStringLiteral("not_media.mp4"))).empty());
}
