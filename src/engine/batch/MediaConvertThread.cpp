/*
 * Drives the batch's steps on the worker thread and reports the end with the worker's generation.
 */
#include "engine/batch/MediaConvertThread.h"

#include "engine/batch/TaskBatch.h"

CMediaConvertThread::CMediaConvertThread(CTaskBatch& batch, int generation, std::atomic<int>* stopFlag)
    : m_batch(batch), m_generation(generation), m_stop(stopFlag ? stopFlag : &m_stopFlag)
{
  setObjectName(QStringLiteral("CMediaConvertThread"));
}

void CMediaConvertThread::run()
{
  if (m_batch.PreRun()) {
    m_batch.RunAll(m_stop);
    m_batch.PostRun();
  }
  // Posted even when PreRun returns false, since the event loop in StopWorker waits for this
  // notice.
  m_batch.PostWorkerEnded(m_generation);
  // Last: everything this thread did, posting included, comes before it.
  m_bodyDone.store(true, std::memory_order_release);
}
