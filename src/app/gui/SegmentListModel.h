#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

// The merge page's rows: one segment file each, in merge order. Column 0
// holds the hover remove button, 1 the icon and file name, 2 the folder.
class CSegmentListModel final : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSegmentListModel)

 public:
  enum Column { kRemoveColumn = 0, kNameColumn = 1, kLocationColumn = 2, kColumnCount = 3 };
  enum Role { kPathRole = Qt::UserRole + 1 };
  static constexpr int kRowHeight = 24;

  explicit CSegmentListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                int destinationChild) override;
  bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  // Adds the files at the end, in the given order; no check for existence or repeats.
  void Append(const QStringList& paths);
  // Adds the files and puts every row in the automatic order. Into an empty
  // list they go sorted: views, and assistive technology through them, hear
  // of one insertion rather than an insertion and a reordering of it all.
  void AppendSorted(const QStringList& paths);
  void Clear();
  // Removes these rows (any order, repeats allowed).
  void RemoveRowList(QList<int> rows);
  // Exchanges two rows whole.
  bool SwapRows(int a, int b);
  // The automatic order of the segment sort.
  void AutoSort();

  int Count() const { return int(m_rows.size()); }
  // Folder + "/" + name; empty for a bad row.
  QString Path(int row) const;
  QStringList Paths() const;
  QString Name(int row) const;
  QString Location(int row) const;
  int IconIndex(int row) const;

 signals:
  // The number of rows changed.
  void countChanged(int count);

 private:
  struct Row {
    QString name;
    QString location;
    int icon = -1;
  };
  static Row MakeRow(const QString& path);
  // The automatic order of these rows: the row to show first, then the next...
  static std::vector<int> SortOrder(const std::vector<Row>& rows);

  std::vector<Row> m_rows;
};
