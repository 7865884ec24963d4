/*
 * Holds the convert list's rows and gives them to a Qt view as names, status texts and tooltips. A
 * row is appended in a reading state, gets its input details when the reading finishes, and can
 * then be changed from outside through its pointer; whoever does so must call RefreshRow, which
 * tells the view to redraw. Positions shift when rows are removed but ids do not, so calls that
 * arrive later look their row up by id. The first column's header shows the number of rows, so
 * adding and removing rows also announces a header change.
 */
#include "ConvertTaskModel.h"

#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"

#include <QFileInfo>
#include <QSize>

#include <algorithm>

CConvertTaskModel::CConvertTaskModel(QObject* parent) : QAbstractTableModel(parent) {}

CConvertTaskModel::~CConvertTaskModel() = default;

quint64 CConvertTaskModel::AppendReading(const QString& path, std::shared_ptr<CConvertTask> task)
{
  // One path and one task yield exactly one id, so front() has an element to return.
  return AppendReadingRows({path}, {std::move(task)}).front();
}

std::vector<quint64> CConvertTaskModel::AppendReadingRows(const QStringList& paths,
                                                          const std::vector<std::shared_ptr<CConvertTask>>& tasks)
{
  std::vector<quint64> ids;
  // Paths and tasks are paired by position; what the longer list has beyond the shorter one is
  // left out.
  const int count = std::min(static_cast<int>(paths.size()), static_cast<int>(tasks.size()));
  // beginInsertRows needs a last row that is not before the first, so an empty batch has to leave
  // here.
  if (count == 0)
    return ids;
  const int position = Count();
  // The range is inclusive: two new rows after three existing ones are rows 3 to 4.
  beginInsertRows({}, position, position + count - 1);
  for (int i = 0; i < count; ++i) {
    auto row = std::make_unique<ConvertRow>();
    // Counts up from 1, which leaves 0 free to mean "no row".
    row->id = m_nextId++;
    row->path = paths[i];
    row->task = tasks[i];
    row->view.inputName = IsWebAddress(paths[i]) ? ShownAddress(paths[i]) : QFileInfo(paths[i]).fileName();
    row->view.statusText = QStringLiteral("Reading...");
    ids.push_back(row->id);
    // Each row has its own heap allocation, so pointers from Row() stay valid when the vector
    // grows or other rows go, until the row itself is removed.
    m_rows.push_back(std::move(row));
  }
  endInsertRows();
  emit headerDataChanged(Qt::Horizontal, kColumnIcon, kColumnIcon);
  return ids;
}

// An id whose row was removed during the reading is ignored. The status text is cleared here, so
// "Waiting" for a row that joined a run has to be set after this call.
void CConvertTaskModel::FinishReading(quint64 id)
{
  const int row = RowOfId(id);
  if (row < 0)
    return;
  ConvertRow& entry = *m_rows[row];
  entry.reading = false;
  ApplyTaskInput(entry.view, *entry.task);
  entry.view.statusText.clear();
  entry.view.statusToolTip.clear();
  RefreshRow(row);
}

void CConvertTaskModel::ShowInput(int row)
{
  if (row < 0 || row >= Count() || m_rows[row]->reading)
    return;
  ApplyTaskInput(m_rows[row]->view, *m_rows[row]->task);
  RefreshRow(row);
}

void CConvertTaskModel::StartReading(int row)
{
  if (row < 0 || row >= Count())
    return;
  ConvertRow& entry = *m_rows[row];
  // While this is set, a running batch that reaches the row waits for it instead of taking it.
  entry.reading = true;
  entry.view.statusText = QStringLiteral("Reading...");
  entry.view.statusToolTip.clear();
  RefreshRow(row);
}

// Searches the list, since positions change with removals. The -1 for an unknown id can go
// straight into Row or RefreshRow, which check the range.
int CConvertTaskModel::RowOfId(quint64 id) const
{
  for (int i = 0; i < Count(); ++i) {
    if (m_rows[i]->id == id)
      return i;
  }
  return -1;
}

int CConvertTaskModel::RowOfTask(const CConvertTask* task) const
{
  for (int i = 0; i < Count(); ++i) {
    if (m_rows[i]->task.get() == task)
      return i;
  }
  return -1;
}

ConvertRow* CConvertTaskModel::Row(int row)
{
  return row >= 0 && row < Count() ? m_rows[row].get() : nullptr;
}

const ConvertRow* CConvertTaskModel::Row(int row) const
{
  return row >= 0 && row < Count() ? m_rows[row].get() : nullptr;
}

ConvertRow* CConvertTaskModel::RowById(quint64 id)
{
  return Row(RowOfId(id));
}

int CConvertTaskModel::AddressCount() const
{
  return static_cast<int>(
      std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return IsWebAddress(row->path); }));
}

int CConvertTaskModel::ReadingCount() const
{
  int count = 0;
  for (const auto& row : m_rows)
    count += row->reading ? 1 : 0;
  return count;
}

void CConvertTaskModel::RemoveRowAt(int row)
{
  if (row < 0 || row >= Count())
    return;
  // Qt needs the announcement before the rows change and endRemoveRows after it; otherwise views
  // and selections keep wrong positions.
  beginRemoveRows({}, row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  emit headerDataChanged(Qt::Horizontal, kColumnIcon, kColumnIcon);
}

void CConvertTaskModel::RemoveAll()
{
  beginResetModel();
  // m_nextId is not reset, so a late call for a removed row cannot hit a new one.
  m_rows.clear();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, kColumnIcon, kColumnIcon);
}

void CConvertTaskModel::RefreshRow(int row)
{
  if (row >= 0 && row < Count())
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

int CConvertTaskModel::rowCount(const QModelIndex& parent) const
{
  // Cells of a table have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : Count();
}

int CConvertTaskModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CConvertTaskModel::data(const QModelIndex& index, int role) const
{
  const ConvertRow* row = index.isValid() ? Row(index.row()) : nullptr;
  if (!row)
    return {};
  // This is a raw pointer to the model's own row: use it while drawing but do not keep it, because
  // removing the row destroys it.
  if (role == kRowRole)
    return QVariant::fromValue(static_cast<const void*>(row));
  if (role == Qt::SizeHintRole)
    return QSize(-1, kRowHeight);
  const TaskRowView& view = row->view;
  // The picture cell is read out by what it shows.
  if (role == Qt::AccessibleTextRole && index.column() == kColumnIcon)
    return view.inputName;
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (index.column()) {
      case kColumnInput:
        return view.inputName;
      case kColumnOutput:
        return view.outputName;
      case kColumnStatus:
        return view.statusText;
      default:
        return {};
    }
  }
  if (role == Qt::EditRole && index.column() == kColumnOutput)
    return view.outputName;
  // The tooltips give what the cells leave out: the input as it was added, the output's whole path
  // and, where there is one, a longer status text.
  if (role == Qt::ToolTipRole) {
    switch (index.column()) {
      case kColumnInput:
        return row->path;
      case kColumnOutput:
        return row->task ? row->task->OutputPath() : QString();
      case kColumnStatus:
        return view.statusToolTip.isEmpty() ? view.statusText : view.statusToolTip;
      default:
        return {};
    }
  }
  return {};
}

// Takes a new output name typed into the list. The edit is refused for other columns and roles,
// for a row not completed, and while no renameOutput callback is set.
bool CConvertTaskModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if (role != Qt::EditRole || index.column() != kColumnOutput || !renameOutput)
    return false;
  ConvertRow* row = Row(index.row());
  if (!row || !row->view.completed)
    return false;
  if (!renameOutput(index.row(), value.toString().trimmed()))
    return false;
  // The name is read back from the task and not from the typed text, so the callback must have
  // updated the task's output path before it returns true.
  row->view.outputName = QFileInfo(row->task->OutputPath()).fileName();
  RefreshRow(index.row());
  return true;
}

QVariant CConvertTaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == kColumnIcon)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kColumnIcon:
      // An empty list shows no number rather than 0.
      return Count() > 0 ? QString::number(Count()) : QString();
    case kColumnInput:
      return QStringLiteral("Input");
    case kColumnOutput:
      return QStringLiteral("Output");
    case kColumnStatus:
      return QStringLiteral("Status");
    default:
      return {};
  }
}

Qt::ItemFlags CConvertTaskModel::flags(const QModelIndex& index) const
{
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  const ConvertRow* row = index.isValid() ? Row(index.row()) : nullptr;
  // The same column and completed test as in setData, so the view opens no editor on a row whose
  // new name would be refused there.
  if (row && index.column() == kColumnOutput && row->view.completed)
    flags |= Qt::ItemIsEditable;
  return flags;
}
