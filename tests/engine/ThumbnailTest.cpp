#include "engine/Thumbnail.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

TEST(Thumbnail, JobTakesOneFrameWithoutAudio)
{
  CEncodeJob job = MakeThumbnailJob(QStringLiteral("/in/a.m3u8"), QStringLiteral("/tmp/pic"), 1000);
  job.Normalize();
  EXPECT_EQ(BuildEncoderArguments(job).display,
            QStringLiteral("-ss 0:00:01.000 -i \"/in/a.m3u8\" -frames:v 1 -an -f image2 \"/tmp/pic\" -y"));
  job = MakeThumbnailJob(QStringLiteral("/in/a.m3u8"), QStringLiteral("/tmp/pic"), 0);
  job.Normalize();
  EXPECT_EQ(BuildEncoderArguments(job).display,
            QStringLiteral("-i \"/in/a.m3u8\" -frames:v 1 -an -f image2 \"/tmp/pic\" -y"));
}

TEST(Thumbnail, OfTheRealFixturesFitsTheThumbnailBox)
{
  const struct {
    const char* name;
    int atMs;
  } cases[] = {{"clip.mp4", 1000},
               {"hls/playlist.m3u8", 1000},
               // Fragmented MP4: the tools find no frame after a seek into the playlist itself.
               {"hls_fmp4/list.m3u8", 1000},
               {"hls_fmp4/list.m3u8", 0},
               {"anim.gif", 1000},
               {"still.png", 0}};
  for (const auto& [name, atMs] : cases) {
    QImage image;
    ASSERT_EQ(MakeThumbnail(FixturePath(QString::fromLatin1(name)), image, atMs, nullptr), 0) << name;
    EXPECT_LE(image.width(), kThumbnailWidth) << name;
    EXPECT_LE(image.height(), kThumbnailHeight) << name;
    EXPECT_TRUE(image.width() == kThumbnailWidth || image.height() == kThumbnailHeight) << name;
  }
  QImage image;
  ASSERT_EQ(MakeThumbnail(FixturePath(QStringLiteral("clip.mp4")), image, 0, nullptr), 0);
  EXPECT_EQ(image.size(), QSize(96, 72));
  // testsrc2 is colourful: a picture of one flat colour would mean a blank frame.
  EXPECT_NE(image.pixel(10, 10), image.pixel(80, 60));
}

TEST(Thumbnail, FailureLeavesTheImageAlone)
{
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("not_media.mp4")), image, 0, nullptr), -1);
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("audio.mp3")), image, 0, nullptr), -1);
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("missing.mp4")), image, 0, nullptr), -1);
  EXPECT_EQ(image.size(), QSize(2, 2));
  // Past the end there is no frame to take.
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("still.png")), image, 1000, nullptr), -1);
  std::atomic<int> stop{2};
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("clip.mp4")), image, 0, &stop), -1);
  EXPECT_EQ(image.size(), QSize(2, 2));
}

TEST(Thumbnail, PlaylistsAreReadThroughTheirNormalisedCopy)
{
  // The tools refuse this playlist's key file unless its extension checks are lifted.
  QImage image;
  ASSERT_EQ(MakeThumbnail(tessaly::test::FixturePath(QStringLiteral("hls_enc/list.m3u8")), image, 1000, nullptr), 0);
  EXPECT_EQ(image.size(), QSize(96, 72));
}
