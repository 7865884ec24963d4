#include "QueueKeeper.h"

#include "MergePage.h"
#include "SegmentListModel.h"
#include "TaskListPage.h"

namespace {

// Long enough to gather a burst of changes (a drop of 500 files read one by
// one), short enough that a crash loses next to nothing.
constexpr int kSaveDelayMs = 300;

}  // namespace

CQueueKeeper::CQueueKeeper(const QString& path, CTaskListPage& convert, CMergePage& merge, QObject* parent)
    : QObject(parent), m_convert(convert), m_merge(merge), m_writer(path)
{
  m_delay.setSingleShot(true);
  m_delay.setInterval(kSaveDelayMs);
  connect(&m_delay, &QTimer::timeout, this, &CQueueKeeper::Save);
}

CQueueKeeper::~CQueueKeeper() = default;

void CQueueKeeper::Restore()
{
  const QueueLoad load = LoadQueueFile(m_writer.Path());
  if (!load.queue.convertRows.empty())
    m_convert.RestoreRows(load.queue.convertRows);
  if (!load.queue.mergeSegments.isEmpty())
    m_merge.RestoreSegments(load.queue.mergeSegments);
  if (!load.problem.isEmpty())
    m_convert.AddNote(load.problem);
  connect(&m_convert, &CTaskListPage::rowsChanged, this, &CQueueKeeper::ScheduleSave);
  CSegmentListModel* segments = m_merge.Model();
  connect(segments, &QAbstractItemModel::rowsInserted, this, &CQueueKeeper::ScheduleSave);
  connect(segments, &QAbstractItemModel::rowsRemoved, this, &CQueueKeeper::ScheduleSave);
  connect(segments, &QAbstractItemModel::rowsMoved, this, &CQueueKeeper::ScheduleSave);
  connect(segments, &QAbstractItemModel::modelReset, this, &CQueueKeeper::ScheduleSave);
  connect(segments, &QAbstractItemModel::layoutChanged, this, &CQueueKeeper::ScheduleSave);
  connect(segments, &QAbstractItemModel::dataChanged, this, &CQueueKeeper::ScheduleSave);
  // A file that could not be read is replaced by what the pages hold now.
  if (!load.problem.isEmpty())
    ScheduleSave();
}

QueueContents CQueueKeeper::Snapshot() const
{
  QueueContents queue;
  queue.convertRows = m_convert.QueuedRows();
  queue.mergeSegments = m_merge.Model()->Paths();
  return queue;
}

void CQueueKeeper::ScheduleSave()
{
  // Not restarted by later changes: a steady stream of progress still saves.
  if (!m_delay.isActive())
    m_delay.start();
}

void CQueueKeeper::Save()
{
  m_writer.Save(Snapshot());
}
