#include "app/FrameGrabber.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tessaly::test::FixturePath;

namespace {

struct Frame {
  qint64 atMs;
  QImage image;
};

// Every frame the grabber delivers, until the pool has no work left and the
// queued results have arrived.
class FrameLog {
 public:
  explicit FrameLog(CFrameGrabber& grabber)
  {
    QObject::connect(&grabber, &CFrameGrabber::frameReady, [this](qint64 atMs, const QImage& image) {
      frames.push_back({atMs, image});
    });
  }
  std::vector<Frame> frames;
};

void Settle()
{
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}

}  // namespace

TEST(FrameGrabber, OnlyTheLatestRequestIsDelivered)
{
  CFrameGrabber grabber;
  FrameLog log(grabber);
  const QString clip = FixturePath(QStringLiteral("clip.mp4"));
  grabber.Request(clip, 0, QSize(64, 36));
  grabber.Request(clip, 2000, QSize(64, 36));
  EXPECT_TRUE(grabber.IsBusy());
  Settle();
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0].atMs, 2000);
  EXPECT_EQ(log.frames[0].image.size(), QSize(48, 36));  // 4:3 fitted into the box
  EXPECT_FALSE(grabber.IsBusy());

  // Past the end there is no frame: a null image says so.
  grabber.Request(clip, 600000, QSize(64, 36));
  Settle();
  ASSERT_EQ(log.frames.size(), 2u);
  EXPECT_TRUE(log.frames[1].image.isNull());

  // A cancelled request delivers nothing.
  grabber.Request(clip, 1000, QSize(64, 36));
  grabber.Cancel();
  Settle();
  EXPECT_EQ(log.frames.size(), 2u);
}

TEST(FrameGrabber, AGrabberGoneBeforeItsFrameIsNotTouched)
{
  auto grabber = std::make_unique<CFrameGrabber>();
  FrameLog log(*grabber);
  grabber->Request(FixturePath(QStringLiteral("hls/playlist.m3u8")), 1000, QSize(64, 36));
  grabber.reset();
  Settle();
  EXPECT_TRUE(log.frames.empty());
}
