#pragma once

#include "QueueFile.h"

#include <QObject>
#include <QThreadPool>

#include <mutex>
#include <optional>

// Writes the queue file off the user-interface thread. What arrives while a
// write runs waits, and only the latest of it is written next: a burst of
// changes costs one write or two. A text equal to the last one written is
// not written again.
class CQueueWriter final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CQueueWriter)

 public:
  explicit CQueueWriter(const QString& path, QObject* parent = nullptr);
  // Finishes what was handed over.
  ~CQueueWriter() override;

  const QString& Path() const { return m_path; }
  void Save(QueueContents queue);
  // Waits until everything handed over is on disk.
  void Flush();

 signals:
  // A write has ended (emitted on the writing thread; queued to receivers).
  void written(bool ok, const QString& error);

 private:
  void WriteWhilePending();

  QString m_path;
  std::mutex m_mutex;
  std::optional<QueueContents> m_pending;
  bool m_writing = false;
  QByteArray m_lastWritten;  // writing thread
  QThreadPool m_pool;
};
