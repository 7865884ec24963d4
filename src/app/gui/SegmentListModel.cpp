/*
 * Holds the merge rows in one vector and tells the views of each change through Qt's begin/end
 * calls. Paths come in whole, are split by MakeRow into name, folder and icon index, and are
 * joined again by Path. Adding and removing rows also refreshes the name header, which shows the
 * count, and emits countChanged; moving, swapping and sorting keep the count and emit neither. The
 * sorted order comes from SortOrder as a list of row numbers, which AppendSorted uses to build new
 * rows and AutoSort to rearrange existing ones.
 */
#include "SegmentListModel.h"

#include "services/PathUtils.h"
#include "services/SegmentSort.h"
#include "ui/SystemImageList.h"

#include <QDir>
#include <QSize>

#include <algorithm>

CSegmentListModel::CSegmentListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CSegmentListModel::rowCount(const QModelIndex& parent) const
{
  // The table is flat: a valid parent is one of its cells, and cells have no rows below them.
  return parent.isValid() ? 0 : Count();
}

int CSegmentListModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CSegmentListModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= Count())
    return {};
  const Row& row = m_rows[size_t(index.row())];
  switch (role) {
    case Qt::AccessibleTextRole:
      // The remove column is a button drawn in the cell: named for what it does.
      if (index.column() == kRemoveColumn)
        return QStringLiteral("Remove %1").arg(row.name);
      // The name and location columns are read out just as they are displayed.
      [[fallthrough]];
    case Qt::DisplayRole:
      if (index.column() == kNameColumn)
        return row.name;
      if (index.column() == kLocationColumn)
        return QDir::toNativeSeparators(row.location);
      return {};
    case Qt::ToolTipRole:
      return index.column() == kRemoveColumn ? QVariant() : QVariant(QDir::toNativeSeparators(Path(index.row())));
    case Qt::DecorationRole:
      if (index.column() == kNameColumn)
        return CSystemImageList::Instance().Icon(row.icon);
      return {};
    case Qt::SizeHintRole:
      return QSize(-1, kRowHeight);
    case kPathRole:
      // Keeps forward slashes, unlike the tooltip, which shows the platform's separators.
      return Path(index.row());
    default:
      return {};
  }
}

QVariant CSegmentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kNameColumn:
      return m_rows.empty() ? QStringLiteral("File Name") : QStringLiteral("File Name (%1)").arg(Count());
    case kLocationColumn:
      return QStringLiteral("Location");
    default:
      // An empty title for the remove column; the base class would show the section number.
      return QString();
  }
}

Qt::ItemFlags CSegmentListModel::flags(const QModelIndex& index) const
{
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool CSegmentListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                 const QModelIndex& destinationParent, int destinationChild)
{
  // destinationChild counts rows as they stand before the move, and Count() means the end. A
  // destination from sourceRow to sourceRow + count would leave the block where it is, which
  // beginMoveRows refuses too.
  if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
      sourceRow + count > Count() || destinationChild < 0 || destinationChild > Count() ||
      (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
    return false;
  if (!beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild))
    return false;
  const auto first = m_rows.begin() + sourceRow;
  const auto last = first + count;
  // The rotation must make the same move as announced, since Qt shifts persistent indexes by those
  // numbers. With A B C D, moving row 1 to 3 rotates B C into C B and gives A C B D.
  if (destinationChild < sourceRow)
    std::rotate(m_rows.begin() + destinationChild, first, last);
  else
    std::rotate(first, last, m_rows.begin() + destinationChild);
  endMoveRows();
  return true;
}

bool CSegmentListModel::removeRows(int row, int count, const QModelIndex& parent)
{
  if (parent.isValid() || row < 0 || count <= 0 || row + count > Count())
    return false;
  beginRemoveRows({}, row, row + count - 1);
  m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
  endRemoveRows();
  // The title holds the count, so it is refreshed after the rows are gone.
  emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
  emit countChanged(Count());
  return true;
}

// Splits at the last slash: "/v/a.ts" gives "a.ts" in "/v", "/a.ts" gives "a.ts" in "/", and a
// bare "a.ts" gets an empty location.
CSegmentListModel::Row CSegmentListModel::MakeRow(const QString& path)
{
  const QString clean = QDir::fromNativeSeparators(path);
  const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
  Row row;
  row.name = clean.mid(slash + 1);
  row.location = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : clean.left(slash));
  row.icon = CSystemImageList::Instance().IconIndex(row.name, false);
  return row;
}

void CSegmentListModel::Append(const QStringList& paths)
{
  if (paths.isEmpty())
    return;
  // The last row is inclusive, so an empty list has to leave earlier: its last row would lie
  // before its first.
  beginInsertRows({}, Count(), Count() + int(paths.size()) - 1);
  m_rows.reserve(m_rows.size() + size_t(paths.size()));
  for (const QString& path : paths)
    m_rows.push_back(MakeRow(path));
  endInsertRows();
  emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
  emit countChanged(Count());
}

void CSegmentListModel::AppendSorted(const QStringList& paths)
{
  if (!m_rows.empty()) {
    // Append emits countChanged before the sort, so its listeners still see the new rows at the
    // end.
    Append(paths);
    AutoSort();
    return;
  }
  if (paths.isEmpty())
    return;
  std::vector<Row> rows;
  rows.reserve(size_t(paths.size()));
  for (const QString& path : paths)
    rows.push_back(MakeRow(path));
  // Sorted before the insertion is announced, so that the views meet the rows in their final
  // places.
  const std::vector<int> order = SortOrder(rows);
  beginInsertRows({}, 0, int(rows.size()) - 1);
  m_rows.reserve(rows.size());
  for (int from : order)
    m_rows.push_back(std::move(rows[size_t(from)]));
  endInsertRows();
  emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
  emit countChanged(Count());
}

void CSegmentListModel::Clear()
{
  if (m_rows.empty())
    return;
  beginResetModel();
  m_rows.clear();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, kNameColumn, kNameColumn);
  emit countChanged(0);
}

void CSegmentListModel::RemoveRowList(QList<int> rows)
{
  // Highest first, so that a removal does not shift the rows still to go. For 2, 5, 4, 5 the list
  // becomes 5, 4, 2 and the calls are removeRows(4, 2) and removeRows(2, 1).
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Runs of neighbouring rows go in one step, so that removing thousands stays quick.
  for (qsizetype i = 0; i < rows.size();) {
    qsizetype j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
      ++j;
    removeRows(rows[j], int(j - i + 1));
    i = j + 1;
  }
}

bool CSegmentListModel::SwapRows(int a, int b)
{
  if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count())
    return false;
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  // Neighbours go as a move, so persistent indexes follow their rows. Rows further apart exchange
  // contents instead, and persistent indexes stay at their row numbers.
  if (high == low + 1)
    return moveRows({}, high, 1, {}, low);
  std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
  emit dataChanged(index(low, 0), index(low, kColumnCount - 1));
  emit dataChanged(index(high, 0), index(high, kColumnCount - 1));
  return true;
}

std::vector<int> CSegmentListModel::SortOrder(const std::vector<Row>& rows)
{
  std::vector<SegmentSortKey> keys;
  keys.reserve(rows.size());
  for (const Row& row : rows) {
    SegmentSortKey key = SegmentSortKey::FromPath(row.name);
    // The key is made from the bare name, so the folder has to be added by hand.
    key.location = row.location;
    keys.push_back(std::move(key));
  }
  return SegmentSortOrder(keys);
}

void CSegmentListModel::AutoSort()
{
  if (m_rows.size() < 2)
    return;
  const std::vector<int> order = SortOrder(m_rows);
  // Already in order: nothing for the views to redo.
  if (std::is_sorted(order.begin(), order.end()))
    return;
  // Sent before the persistent indexes are read, because views and selection models may create
  // some in answer to it.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> newRowOf(m_rows.size());
  std::vector<Row> sorted;
  sorted.reserve(m_rows.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // The inverse of order, from old row to new: order 2, 0, 1 gives newRowOf 1, 2, 0.
    newRowOf[size_t(order[i])] = int(i);
    sorted.push_back(std::move(m_rows[size_t(order[i])]));
  }
  m_rows = std::move(sorted);
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before)
    after << index(newRowOf[size_t(old.row())], old.column());
  // Keeps the selection and current row on the same files; without it they would stay at the old
  // row numbers.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString CSegmentListModel::Path(int row) const
{
  if (row < 0 || row >= Count())
    return {};
  const Row& r = m_rows[size_t(row)];
  if (r.location.isEmpty())
    return r.name;
  // The root folder "/" already ends in a slash and must not get a second one.
  return r.location.endsWith(QLatin1Char('/')) ? r.location + r.name : r.location + QLatin1Char('/') + r.name;
}

QStringList CSegmentListModel::Paths() const
{
  QStringList paths;
  paths.reserve(Count());
  for (int i = 0; i < Count(); ++i)
    paths << Path(i);
  return paths;
}

QString CSegmentListModel::Name(int row) const
{
  return row >= 0 && row < Count() ? m_rows[size_t(row)].name : QString();
}

QString CSegmentListModel::Location(int row) const
{
  return row >= 0 && row < Count() ? m_rows[size_t(row)].location : QString();
}

int CSegmentListModel::IconIndex(int row) const
{
  return row >= 0 && row < Count() ? m_rows[size_t(row)].icon : -1;
}
