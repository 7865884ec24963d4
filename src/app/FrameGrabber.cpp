#include "FrameGrabber.h"

#include "engine/process/Thumbnail.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <climits>

struct CFrameGrabber::Pending {
  std::atomic<int> stop{0};
  int64_t atMs = 0;
};

CFrameGrabber::CFrameGrabber(QObject* parent) : QObject(parent) {}

CFrameGrabber::~CFrameGrabber()
{
  Cancel();
}

void CFrameGrabber::Request(const QString& path, int64_t atMs, const QSize& box)
{
  Cancel();
  auto request = std::make_shared<Pending>();
  request->atMs = atMs;
  m_pending = request;
  QPointer<CFrameGrabber> guard(this);
  const int at = static_cast<int>(std::clamp<int64_t>(atMs, 0, INT_MAX));
  QThreadPool::globalInstance()->start([guard, request, path, at, box] {
    // Decoded here too: the thread that asked never waits for a picture.
    QByteArray picture;
    QImage image;
    if (MakeFrame(path, picture, at, box, &request->stop) == 0)
      image = QImage::fromData(picture);
    // The application object outlives the pool's work; the grabber may not,
    // and the guard is only looked at on the grabber's own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, request, image] {
          if (guard)
            guard->Deliver(request, image);
        },
        Qt::QueuedConnection);
  });
}

void CFrameGrabber::Cancel()
{
  if (m_pending)
    m_pending->stop = 2;
  m_pending.reset();
}

void CFrameGrabber::Deliver(const std::shared_ptr<Pending>& request, const QImage& image)
{
  if (request != m_pending)
    return;
  m_pending.reset();
  emit frameReady(request->atMs, image);
}
