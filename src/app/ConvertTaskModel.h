#pragma once

#include "TaskRowView.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CConvertTask;

// One row of the convert list: its task and what the row shows.
struct ConvertRow {
  quint64 id = 0;  // never reused; the worker names rows by it
  QString path;    // as added
  std::shared_ptr<CConvertTask> task;
  bool reading = true;  // the input is still being probed
  TaskRowView view;
  QElapsedTimer runClock;  // since the row's run began
  // A row brought back from the kept list without its request headers or
  // cookies (their values are never kept on disk): what it needs again.
  QStringList missingHeaders;
  bool missingCookies = false;
  bool NeedsSecrets() const { return !missingHeaders.isEmpty() || missingCookies; }
};

// The convert page's rows in list order. Lives on the user-interface thread;
// the worker reaches it only through calls queued to that thread.
class CConvertTaskModel final : public QAbstractTableModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CConvertTaskModel)

 public:
  enum Column { kColumnIcon = 0, kColumnInput, kColumnOutput, kColumnStatus, kColumnCount };
  // A `const ConvertRow*` for any index of the row.
  static constexpr int kRowRole = Qt::UserRole + 1;
  // Rows are as high as a 72-pixel thumbnail plus 7.
  static constexpr int kRowHeight = 79;

  explicit CConvertTaskModel(QObject* parent = nullptr);
  ~CConvertTaskModel() override;

  // Appends a row in the "Reading..." state; returns its id.
  quint64 AppendReading(const QString& path, std::shared_ptr<CConvertTask> task);
  // The same for many rows at once (one insertion for the view); the ids in order.
  std::vector<quint64> AppendReadingRows(const QStringList& paths,
                                         const std::vector<std::shared_ptr<CConvertTask>>& tasks);
  // The input has been read: the row shows it.
  void FinishReading(quint64 id);
  // The row's input is read again ("Reading..." until FinishReading).
  void StartReading(int row);
  // The task's input changed without being read again (a row being read is left to its reading).
  void ShowInput(int row);
  int RowOfId(quint64 id) const;
  // -1 when no row holds the task.
  int RowOfTask(const CConvertTask* task) const;
  ConvertRow* Row(int row);
  const ConvertRow* Row(int row) const;
  ConvertRow* RowById(quint64 id);
  int Count() const { return static_cast<int>(m_rows.size()); }
  int ReadingCount() const;
  // Rows whose input is a web address.
  int AddressCount() const;
  void RemoveRowAt(int row);
  void RemoveAll();
  // The row's texts changed: redraw it.
  void RefreshRow(int row);

  // Renames the completed row's output; true when the row took the new name.
  std::function<bool(int row, const QString& newName)> renameOutput;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<std::unique_ptr<ConvertRow>> m_rows;
  quint64 m_nextId = 1;
};
