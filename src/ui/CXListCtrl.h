#pragma once

#include "CellButtonTracker.h"
#include "DragReorderTracker.h"

#include <QLine>
#include <QPixmap>
#include <QTreeView>

class CCXHeaderCtrl;
class QStyleOptionViewItem;

// The kit's report list: model/view rows drawn through one virtual, a flat
// header, clickable parts inside cells (hand cursor, hover and click), and
// rows the user can drag into a new order (a red line shows where the row
// will go; the moved row ends up selected).
class CCXListCtrl : public QTreeView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CCXListCtrl)

 public:
  explicit CCXListCtrl(QWidget* parent = nullptr);
  ~CCXListCtrl() override;

  CCXHeaderCtrl* Header() const { return m_header; }

  int FirstSelectedRow() const;
  QList<int> SelectedRows() const;
  // Makes the row the only selected one and the current one.
  void SelectRow(int row);
  void SelectAllRows();

  void EnableDrag(bool on) { m_dragEnabled = on; }
  bool IsDragEnabled() const { return m_dragEnabled; }
  const CDragReorderTracker& DragState() const { return m_drag; }
  const CCellButtonTracker& CellButtons() const { return m_cells; }
  // The row across all columns, in viewport coordinates; empty for a bad row.
  QRect RowRect(int row) const;
  // The insertion mark of a running drag; null when there is none.
  QLine InsertionLine() const;
  // Null while the list is hidden in a showing window (a page behind
  // another): screen readers take rows with a place for showing ones.
  QRect visualRect(const QModelIndex& index) const override;

  // Draws one cell; the default is the standard item look.
  virtual void DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const;
  // The code (above 0) of the clickable part at pos (viewport coordinates) in the row, or 0.
  virtual int HitCellButton(int row, const QPoint& pos) const;
  virtual void CellButtonHover(int row, int code);
  virtual void CellButtonClicked(int row, int code);
  // A dragged row let go over the target; the default moves it there.
  virtual int DropItem(int from, int to);
  // Moves the row so that it ends at position to. 0 when moved.
  virtual int MoveItem(int from, int to);

 signals:
  void cellButtonClicked(int row, int code);
  void rowMoved(int from, int to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Focus is always drawn: around the current row, else around the whole list.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Shift+F10 opens the context menu as the Menu key does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class CDelegate;
  friend class CDelegate;

  int RowAt(const QPoint& pos) const;
  int CellButtonAt(const QPoint& pos, int* row) const;
  void StartDrag(const QPoint& pos);
  void UpdateDrag(const QPoint& pos);
  void FinishDrag();
  void UpdateHover(const QPoint& pos);

  CCXHeaderCtrl* m_header = nullptr;
  CDelegate* m_delegate = nullptr;
  CDragReorderTracker m_drag;
  CCellButtonTracker m_cells;
  bool m_dragEnabled = false;
  QPixmap m_dragImage;
  QPoint m_dragHotSpot;
  QPoint m_dragPos;
};
