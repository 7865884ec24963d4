/*
 * Checks how one picture is taken from a media input: the command line built for the job, the size
 * and content of the result, and what a failed attempt leaves behind. The first test only compares
 * argument text, while the others run the extraction on fixture files and decode the bytes they
 * get back. A result of 0 comes with a filled picture, and -1 with the caller's picture untouched.
 */
#include "engine/process/Thumbnail.h"
#include "support/TestEnv.h"

#include <QImage>

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

TEST(Thumbnail, JobTakesOneFrameWithoutAudio)
{
  // The time is in milliseconds: 1000 becomes "-ss 0:00:01.000". It stands before -i, so the
  // encoder seeks in the input instead of decoding and dropping frames.
  CEncodeJob job = MakeThumbnailJob(QStringLiteral("/in/a.m3u8"), QStringLiteral("/tmp/pic"), 1000);
  job.Normalize();
  EXPECT_EQ(BuildEncoderArguments(job).display,
            QStringLiteral("-ss 0:00:01.000 -i \"/in/a.m3u8\" -frames:v 1 -an -f image2 \"/tmp/pic\" -y"));
  // At time 0 no -ss is written at all.
  job = MakeThumbnailJob(QStringLiteral("/in/a.m3u8"), QStringLiteral("/tmp/pic"), 0);
  job.Normalize();
  EXPECT_EQ(BuildEncoderArguments(job).display,
            QStringLiteral("-i \"/in/a.m3u8\" -frames:v 1 -an -f image2 \"/tmp/pic\" -y"));
  // With a box the encoder scales the frame, so that only a small picture is kept.
  job = MakeThumbnailJob(QStringLiteral("/in/a.m3u8"), QStringLiteral("/tmp/pic"), 0, QSize(128, 72));
  job.Normalize();
  EXPECT_EQ(BuildEncoderArguments(job).display,
            QStringLiteral("-i \"/in/a.m3u8\" -frames:v 1 -filter:v "
                           "\"scale=w=128:h=72:force_original_aspect_ratio=decrease\" -an -f image2 \"/tmp/pic\" -y"));
}

TEST(Thumbnail, OfTheRealFixturesFitsTheThumbnailBox)
{
  // still.png is asked for at 0, because at 1000 it has no frame to give, as the failure test
  // shows.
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
    QByteArray picture;
    ASSERT_EQ(MakeThumbnail(FixturePath(QString::fromLatin1(name)), picture, atMs, nullptr), 0) << name;
    EXPECT_TRUE(LooksLikePicture(picture)) << name;
    // Bytes that cannot be decoded give a null QImage of 0 by 0, which passes both upper limits
    // and is caught by the last check, that one side fills the box.
    const QImage image = QImage::fromData(picture);
    EXPECT_LE(image.width(), kThumbnailWidth) << name;
    EXPECT_LE(image.height(), kThumbnailHeight) << name;
    EXPECT_TRUE(image.width() == kThumbnailWidth || image.height() == kThumbnailHeight) << name;
  }
  QByteArray picture;
  ASSERT_EQ(MakeThumbnail(FixturePath(QStringLiteral("clip.mp4")), picture, 0, nullptr), 0);
  const QImage image = QImage::fromData(picture);
  // The clip is 320 by 240. Brought down to a height of 72 it is scaled by 0.3, and 320 * 0.3 =
  // 96.
  EXPECT_EQ(image.size(), QSize(96, 72));
  // testsrc2 is colourful: a picture of one flat colour would mean a blank frame.
  EXPECT_NE(image.pixel(10, 10), image.pixel(80, 60));
}

TEST(Thumbnail, FailureLeavesThePictureAlone)
{
  // The starting value is not empty, so a failure that clears the picture is noticed as well as
  // one that fills it.
  const QByteArray before("\xFF\xD8\xFF before");
  QByteArray picture = before;
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("not_media.mp4")), picture, 0, nullptr), -1);
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("audio.mp3")), picture, 0, nullptr), -1);
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("missing.mp4")), picture, 0, nullptr), -1);
  EXPECT_EQ(picture, before);
  // Past the end there is no frame to take.
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("still.png")), picture, 1000, nullptr), -1);
  // The flag is at 2 before the call, so a clip that is otherwise readable at 0 gives no picture.
  std::atomic<int> stop{2};
  EXPECT_EQ(MakeThumbnail(FixturePath(QStringLiteral("clip.mp4")), picture, 0, &stop), -1);
  EXPECT_EQ(picture, before);
}

TEST(Thumbnail, PlaylistsAreReadThroughTheirNormalisedCopy)
{
  // The tools refuse this playlist's key file unless its extension checks are lifted.
  QByteArray picture;
  ASSERT_EQ(MakeThumbnail(tessaly::test::FixturePath(QStringLiteral("hls_enc/list.m3u8")), picture, 1000, nullptr), 0);
  EXPECT_EQ(QImage::fromData(picture).size(), QSize(96, 72));
}

TEST(Thumbnail, FrameAtItsOwnSizeAndOnlyPicturesAreTaken)
{
  QByteArray picture;
  // No box applies here: the clip that MakeThumbnail reduces to 96 by 72 keeps its 320 by 240.
  ASSERT_EQ(ExtractFrame(FixturePath(QStringLiteral("clip.mp4")), picture, 0, nullptr), 0);
  EXPECT_EQ(QImage::fromData(picture).size(), QSize(320, 240));
  // The check goes by how the data begins: a PNG signature with filler behind it is enough, though
  // no decoder could read it.
  EXPECT_TRUE(LooksLikePicture(QByteArray("\x89PNG\r\n\x1A\n....")));
  EXPECT_FALSE(LooksLikePicture(QByteArray()));
  EXPECT_FALSE(LooksLikePicture(QByteArray("GIF89a")));
}
