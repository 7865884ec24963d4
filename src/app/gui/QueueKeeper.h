#pragma once

#include "app/QueueWriter.h"

#include <QObject>
#include <QTimer>

class CMergePage;
class CTaskListPage;

// Keeps both pages' lists in the queue file: brings them back at start and
// writes them again a moment after each change, so that a crash, a power
// cut or a closed session loses at most the last fraction of a second.
// Nothing is saved on the way out: what is on disk is always current.
class CQueueKeeper final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CQueueKeeper)

 public:
  CQueueKeeper(const QString& path, CTaskListPage& convert, CMergePage& merge, QObject* parent = nullptr);
  ~CQueueKeeper() override;

  // Puts the kept rows into the pages, says once when the file could not be
  // read, then follows the pages' changes.
  void Restore();
  CQueueWriter& Writer() { return m_writer; }
  // The pages' lists now, as they are written.
  QueueContents Snapshot() const;

 private:
  void ScheduleSave();
  void Save();

  CTaskListPage& m_convert;
  CMergePage& m_merge;
  CQueueWriter m_writer;
  QTimer m_delay;
};
