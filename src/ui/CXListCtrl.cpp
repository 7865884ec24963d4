/*
 * Handles painting, cell buttons and row dragging for a flat list on top of QTreeView. A left
 * press is offered to the cell parts first; if none is hit, it may start a drag and also reaches
 * the tree for selection. m_cells and m_drag hold the state between press, move and release, and
 * paintEvent draws the focus frame and drag marks from it over the finished rows. Derived lists
 * change the look and the reactions through the virtual methods, with HitCellButton deciding what
 * is clickable.
 */
#include "CXListCtrl.h"

#include "CXHeaderCtrl.h"
#include "UiResources.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Routes cell painting to the list's virtual DrawItemReportView. PaintDefault calls the base paint
// by its qualified name; going through the delegate's own paint would lead back to
// DrawItemReportView and recurse without end.
class CCXListCtrl::CDelegate final : public QStyledItemDelegate {
 public:
  explicit CDelegate(CCXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    m_list->DrawItemReportView(painter, option, index);
  }
  void PaintDefault(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
  {
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  CCXListCtrl* m_list;
};

CCXListCtrl::CCXListCtrl(QWidget* parent) : QTreeView(parent)
{
  m_header = new CCXHeaderCtrl(this);
  setHeader(m_header);
  m_header->setStretchLastSection(true);
  m_delegate = new CDelegate(this);
  setItemDelegate(m_delegate);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Lets the tree measure one row and use its height for the rest, so rows must not differ in
  // height.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Reordering is done by the mouse handlers below, so the view's built-in drag and drop stays
  // off.
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // Move events must arrive with no button held, or UpdateHover would not see the pointer pass
  // over cell parts.
  setMouseTracking(true);
}

CCXListCtrl::~CCXListCtrl() = default;

int CCXListCtrl::FirstSelectedRow() const
{
  const QList<int> rows = SelectedRows();
  return rows.isEmpty() ? -1 : rows.first();
}

QList<int> CCXListCtrl::SelectedRows() const
{
  QList<int> rows;
  if (!selectionModel())
    return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    rows << index.row();
  // The selection model promises no row order; sorting makes FirstSelectedRow the topmost selected
  // row.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CCXListCtrl::SelectRow(int row)
{
  if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount(rootIndex()))
    return;
  const QModelIndex index = model()->index(row, 0, rootIndex());
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void CCXListCtrl::SelectAllRows()
{
  selectAll();
}

QRect CCXListCtrl::RowRect(int row) const
{
  if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
    return {};
  const QRect first = visualRect(model()->index(row, 0, rootIndex()));
  // This also happens while the list is hidden in a showing window, because visualRect is
  // overridden to give a null rectangle then.
  if (!first.isValid())
    return {};
  return QRect(0, first.top(), qMax(viewport()->width(), header()->length()), first.height());
}

QLine CCXListCtrl::InsertionLine() const
{
  const auto edge = m_drag.MarkEdge();
  if (edge == CDragReorderTracker::Edge::kNone)
    return {};
  const QRect row = RowRect(m_drag.Target());
  if (row.isEmpty())
    return {};
  const int y = edge == CDragReorderTracker::Edge::kTop ? row.top() : row.bottom();
  return QLine(0, y, viewport()->width() - 1, y);
}

void CCXListCtrl::DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
  m_delegate->PaintDefault(painter, option, index);
}

int CCXListCtrl::HitCellButton(int, const QPoint&) const
{
  // 0 means no clickable part, so a plain list sends its presses on to dragging and selection.
  return 0;
}

void CCXListCtrl::CellButtonHover(int, int)
{
  viewport()->update();
}

void CCXListCtrl::CellButtonClicked(int row, int code)
{
  emit cellButtonClicked(row, code);
}

int CCXListCtrl::DropItem(int from, int to)
{
  return MoveItem(from, to);
}

int CCXListCtrl::MoveItem(int from, int to)
{
  if (!model() || from == to || from < 0 || to < 0)
    return -1;
  // Model rows move in front of a destination row counted before the move.
  const int destination = from < to ? to + 1 : to;
  // In A B C D, moving 0 to 2 asks for a place before row 3 and gives B C A D; moving 3 to 1 asks
  // for row 1 directly and gives A D B C. The model must implement moveRows, since the base
  // version refuses and the result is then -1.
  return model()->moveRow(rootIndex(), from, rootIndex(), destination) ? 0 : -1;
}

int CCXListCtrl::RowAt(const QPoint& pos) const
{
  const QModelIndex index = indexAt(pos);
  return index.isValid() ? index.row() : -1;
}

int CCXListCtrl::CellButtonAt(const QPoint& pos, int* row) const
{
  *row = RowAt(pos);
  // The row is stored even when the code is 0. Off the rows it is -1 and HitCellButton is not
  // asked, so overrides get a valid row from here.
  return *row >= 0 ? HitCellButton(*row, pos) : 0;
}

void CCXListCtrl::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton) {
    QTreeView::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  int row = -1;
  const int code = CellButtonAt(pos, &row);
  if (code > 0) {
    // The click belongs to the cell part, not to the row selection.
    m_cells.Press(row, code);
    // The drag tracker gets -1 as the row, just as it does when dragging is disabled.
    m_drag.Press(-1, pos);
    event->accept();
    return;
  }
  // The tree still gets the press, so a row that may be dragged is also selected by it.
  m_drag.Press(m_dragEnabled ? row : -1, pos);
  QTreeView::mousePressEvent(event);
}

void CCXListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  int row = -1;
  // The second press of a double click arrives here, not in mousePressEvent. Over a cell part it
  // is swallowed, so the tree does not report a double click on the row.
  if (event->button() == Qt::LeftButton && CellButtonAt(event->position().toPoint(), &row) > 0) {
    event->accept();
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void CCXListCtrl::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint pos = event->position().toPoint();
  // The order matters: a running drag takes the move first, then a new drag may start, and
  // hovering comes last. Moves used for dragging do not reach the tree, which could otherwise
  // extend the selection over the rows passed.
  if (m_drag.IsDragging()) {
    UpdateDrag(pos);
    event->accept();
    return;
  }
  if ((event->buttons() & Qt::LeftButton) && m_dragEnabled && m_drag.Move(pos, RowAt(pos), m_cells.IsPressed())) {
    StartDrag(pos);
    event->accept();
    return;
  }
  UpdateHover(pos);
  if (m_cells.IsPressed()) {
    event->accept();
    return;
  }
  QTreeView::mouseMoveEvent(event);
}

void CCXListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton) {
    QTreeView::mouseReleaseEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (m_cells.IsPressed()) {
    int row = -1;
    const int code = CellButtonAt(pos, &row);
    // Read before Release, so the row reported does not depend on what Release does to the press
    // state.
    const int pressedRow = m_cells.PressedRow();
    if (const int clicked = m_cells.Release(row, code); clicked > 0)
      CellButtonClicked(pressedRow, clicked);
    m_drag.Release();
    event->accept();
    return;
  }
  if (m_drag.IsDragging()) {
    // The pointer may have moved since the last move event, so the target is refreshed at the
    // release point before the drop is decided.
    UpdateDrag(pos);
    FinishDrag();
    event->accept();
    return;
  }
  m_drag.Release();
  m_cells.Reset();
  QTreeView::mouseReleaseEvent(event);
}

void CCXListCtrl::StartDrag(const QPoint& pos)
{
  const QRect row = RowRect(m_drag.PressedRow());
  // Grabbing runs paintEvent. m_dragImage is still null here, as FinishDrag clears it, so no older
  // drag picture gets into the new one.
  m_dragImage = viewport()->grab(row);
  // Keeps the picture under the point where it was gripped. A press at (40, 65) on a row with top
  // 60 gives (40, 5); with the pointer at (50, 120), paintEvent draws the picture at (10, 115).
  m_dragHotSpot = m_drag.PressPoint() - row.topLeft();
  UpdateDrag(pos);
}

void CCXListCtrl::UpdateDrag(const QPoint& pos)
{
  m_dragPos = pos;
  // Outside the viewport there is no target row, so -1 is passed.
  m_drag.SetTarget(viewport()->rect().contains(pos) ? RowAt(pos) : -1);
  viewport()->setCursor(m_drag.CanDrop() ? CUiResources::MoveCursor() : CUiResources::NoDropCursor());
  viewport()->update();
}

void CCXListCtrl::FinishDrag()
{
  // The drag is ended and its picture and cursor are cleared before DropItem runs, so a repaint
  // during an override shows no leftovers.
  const auto drop = m_drag.Release();
  m_dragImage = QPixmap();
  viewport()->unsetCursor();
  viewport()->update();
  // An override of DropItem must return 0 just when the row has ended at the target: that position
  // is then selected and reported. The signal comes last, so receivers find the new order and
  // selection in place.
  if (drop && DropItem(drop->from, drop->to) == 0) {
    SelectRow(drop->to);
    emit rowMoved(drop->from, drop->to);
  }
}

void CCXListCtrl::UpdateHover(const QPoint& pos)
{
  int row = -1;
  const int code = CellButtonAt(pos, &row);
  // Cursor and hover callback are touched on a change alone, not on each pixel of movement.
  if (m_cells.Hover(row, code)) {
    if (code > 0)
      viewport()->setCursor(CUiResources::HandCursor());
    else
      viewport()->unsetCursor();
    CellButtonHover(m_cells.HoverRow(), m_cells.HoverCode());
  }
}

bool CCXListCtrl::viewportEvent(QEvent* event)
{
  // No move event follows once the pointer has left, so the hover state is cleared here.
  if (event->type() == QEvent::Leave && m_cells.Hover(-1, 0)) {
    viewport()->unsetCursor();
    CellButtonHover(-1, 0);
  }
  return QTreeView::viewportEvent(event);
}

void CCXListCtrl::paintEvent(QPaintEvent* event)
{
  // The rows must be painted first; the focus frame, drag picture and insertion line go on top.
  QTreeView::paintEvent(event);
  QPainter painter(viewport());
  if (hasFocus()) {
    const QRect row = currentIndex().isValid() ? RowRect(currentIndex().row()) : QRect();
    if (row.isValid()) {
      // Dotted, so it shows on a selected row's highlight as well.
      painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
      // A one-pixel outline covers one pixel more than the rectangle's width and height, hence the
      // -1. Clipping to the viewport keeps the frame's sides in view when the columns are wider.
      painter.drawRect(row.intersected(viewport()->rect()).adjusted(0, 0, -1, -1));
    } else {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
      painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
  }
  if (!m_drag.IsDragging())
    return;
  if (!m_dragImage.isNull()) {
    painter.setOpacity(0.6);
    painter.drawPixmap(m_dragPos - m_dragHotSpot, m_dragImage);
    painter.setOpacity(1.0);
  }
  const QLine line = InsertionLine();
  if (!line.isNull()) {
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawLine(line);
  }
}

QRect CCXListCtrl::visualRect(const QModelIndex& index) const
{
  if (!isVisible() && window()->isVisible())
    return {};
  return QTreeView::visualRect(index);
}

void CCXListCtrl::focusInEvent(QFocusEvent* event)
{
  QTreeView::focusInEvent(event);
  // The frame may surround the whole list, so repainting the current row alone would not be
  // enough.
  viewport()->update();
}

void CCXListCtrl::focusOutEvent(QFocusEvent* event)
{
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void CCXListCtrl::keyPressEvent(QKeyEvent* event)
{
  // Shift must be the sole modifier; other F10 combinations go to the tree.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    // Where the window system puts the Menu key's menu: the focused item.
    const QPoint pos = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, mapToGlobal(pos), event->modifiers());
    QApplication::sendEvent(this, &menu);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}
