/*
 * Save keeps just the newest queue under the mutex and starts a pool job when none is running;
 * that job loops, turning what is pending into JSON and writing it, until nothing is left.
 */
#include "QueueWriter.h"

CQueueWriter::CQueueWriter(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
  m_pool.setMaxThreadCount(1);
}

CQueueWriter::~CQueueWriter()
{
  Flush();
}

void CQueueWriter::Save(QueueContents queue)
{
  std::lock_guard lock(m_mutex);
  m_pending = std::move(queue);
  if (m_writing)
    return;  // the running write takes it next
  m_writing = true;
  m_pool.start([this] { WriteWhilePending(); });
}

void CQueueWriter::Flush()
{
  m_pool.waitForDone();
}

void CQueueWriter::WriteWhilePending()
{
  for (;;) {
    QueueContents queue;
    {
      std::lock_guard lock(m_mutex);
      if (!m_pending) {
        // Cleared under the lock that found nothing pending, so a Save arriving now starts a new
        // job.
        m_writing = false;
        return;
      }
      queue = std::move(*m_pending);
      m_pending.reset();
    }
    const QByteArray json = QueueToJson(queue);
    if (json == m_lastWritten)
      continue;
    QString error;
    const bool ok = WriteQueueFile(m_path, json, error);
    if (ok)
      m_lastWritten = json;
    emit written(ok, error);
  }
}
