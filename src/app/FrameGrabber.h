#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Takes single frames of a media file with the encoder on a pool thread, so
// that the thread that asks never waits. One request at a time: a new one
// stops the one before, and only the latest result is delivered. Destroying
// the grabber stops its encoder run and drops the result.
class CFrameGrabber final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFrameGrabber)

 public:
  explicit CFrameGrabber(QObject* parent = nullptr);
  ~CFrameGrabber() override;

  // The frame at atMs, scaled to fit box.
  void Request(const QString& path, int64_t atMs, const QSize& box);
  void Cancel();
  bool IsBusy() const { return m_pending != nullptr; }

 signals:
  // On the application's thread, where the grabber lives; a null image when
  // no frame could be taken.
  void frameReady(qint64 atMs, const QImage& image);

 private:
  struct Pending;
  void Deliver(const std::shared_ptr<Pending>& request, const QImage& image);

  std::shared_ptr<Pending> m_pending;
};
