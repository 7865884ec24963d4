#pragma once

#include "app/RowTextLayout.h"
#include "ui/CXListCtrl.h"

#include <QList>
#include <QRect>
#include <QStringList>

class CConvertTaskModel;
struct ConvertRow;
struct TaskRowView;

// Where the parts of a card cell go; shared by painting and hit testing.
struct TaskCardLayout {
  QRect picture;   // thumbnail or kind picture, 128 x 72
  QRect name;      // first line
  QRect details;   // size, duration and frame size
  QRect details2;  // what of those did not fit the first line; empty when all did
  QRect playLink;  // empty when the links do not show
  QRect folderLink;
};

// The convert page's task list: one owner-drawn row per task with an input
// card, an output card, a status cell with its progress bar, row links and a
// remove button on the hovered row. No widget per row.
class CTaskListCtrl final : public CCXListCtrl {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTaskListCtrl)

 public:
  static constexpr int kRowHeight = 79;  // thumbnail height plus 7
  static constexpr int kIconColumnWidth = 40;
  // Cell button codes.
  enum Button { kInputPlay = 1, kInputFolder, kOutputPlay, kOutputFolder, kRemove };

  explicit CTaskListCtrl(QWidget* parent = nullptr);
  ~CTaskListCtrl() override;

  void SetTaskModel(CConvertTaskModel* model);
  CConvertTaskModel* TaskModel() const { return m_model; }

  // The parts of a card in a cell; links only when `links`; the details on
  // one line or two.
  TaskCardLayout LayoutCard(const QRect& cell, bool links, int detailLines = 1) const;
  // The card of a row's input or output cell as it is drawn now.
  TaskCardLayout CardLayout(int row, int column) const;
  // What a cell shows, line by line as drawn: a card's name and its detail
  // lines, a status cell's lines.
  QStringList ShownTexts(int row, int column) const;
  QRect RemoveButtonRect(int row) const;
  // The rectangle of a cell in viewport coordinates.
  QRect CellRect(int row, int column) const;
  // Starts in-place editing of the row's output name.
  bool EditOutputName(int row);

  void DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
  int HitCellButton(int row, const QPoint& pos) const override;
  void CellButtonHover(int row, int code) override;

 signals:
  // A press on the output name of a row that was already selected.
  void outputNameClicked(int row);
  // A double click below the rows.
  void emptyAreaDoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  class CEditDelegate;

  void DrawCard(QPainter& painter, const QRect& cell, const TaskRowView& view, bool input, int row) const;
  // The card's details packed in the width of its text column.
  QList<QList<RowDetail>> CardDetails(const TaskRowView& view, bool input, int cellWidth) const;
  bool HasLinks(int row, bool input) const;
  // A finished row's status (up to three lines) or a running row's (one or two).
  QStringList StatusTexts(const TaskRowView& view, int cellWidth) const;
  void DrawStatus(QPainter& painter, const QRect& cell, const TaskRowView& view) const;
  void DrawLink(QPainter& painter, const QRect& rect, const QString& text, bool hot) const;
  const ConvertRow* RowData(int row) const;

  CConvertTaskModel* m_model = nullptr;
  CEditDelegate* m_editDelegate = nullptr;
};
