/*
 * Sends mouse events to a list control and checks what a press, move and release turn into: a
 * selection, a row drag or a click on a cell part. The fixture supplies a shown list of seven
 * rows, r0 to r6, and helpers that build the events; the row order is read back from the model, so
 * a drop counts only if the data really moved. A separate test paints the header into an image and
 * measures where picture, text and separator land.
 */
#include "support/TestEnv.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/CXListCtrl.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStringListModel>

namespace {

// A list whose first 20 pixels of every row are a clickable part (code 7).
class CButtonList final : public CCXListCtrl {
 public:
  // The row is ignored, so x from 0 to 19 hits code 7 in any row. Code 0 means no clickable part,
  // and the press is then free to select or drag.
  int HitCellButton(int, const QPoint& pos) const override { return pos.x() < 20 ? 7 : 0; }
  void CellButtonHover(int row, int code) override { hovers.push_back({row, code}); }
  std::vector<std::pair<int, int>> hovers;
};

// Members are destroyed in reverse order, so the list goes before the model it shows. Keep m_model
// declared first.
class ListCtrl : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_model.setStringList({QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                           QStringLiteral("r4"), QStringLiteral("r5"), QStringLiteral("r6")});
    m_list.setModel(&m_model);
    m_list.EnableDrag(true);
    m_list.resize(300, 300);
    m_list.show();
    // Showing the list and handling pending events lets the layout settle, since the tests take
    // their mouse positions from RowRect.
    QApplication::processEvents();
  }

  QPoint Centre(int row) const { return m_list.RowRect(row).center(); }

  // The event goes to the viewport, where a scroll area receives its mouse input, in viewport
  // coordinates. The held argument is the button state after the event, which is why a release
  // passes NoButton. sendEvent returns after handling, so results can be checked at once.
  void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButtons held)
  {
    QMouseEvent event(type, QPointF(pos), QPointF(m_list.viewport()->mapToGlobal(pos)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(m_list.viewport(), &event);
  }
  void Press(const QPoint& pos) { Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton); }
  void MoveHeld(const QPoint& pos) { Mouse(QEvent::MouseMove, pos, Qt::LeftButton); }
  void Release(const QPoint& pos) { Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton); }

  QString Order() const { return m_model.stringList().join(QLatin1Char(' ')); }

  QStringListModel m_model;
  CButtonList m_list;
};

}  // namespace

TEST_F(ListCtrl, ShortMoveIsAClick)
{
  Press(Centre(1));
  // Three pixels on both axes are still a click, while 4 pixels on one axis start a drag in the
  // next test. The distance is therefore judged per axis, not as the sum, which would be 6 here.
  MoveHeld(Centre(1) + QPoint(3, 3));
  EXPECT_FALSE(m_list.DragState().IsDragging());
  Release(Centre(1) + QPoint(3, 3));
  EXPECT_EQ(Order(), QStringLiteral("r0 r1 r2 r3 r4 r5 r6"));
  EXPECT_EQ(m_list.SelectedRows(), QList<int>{1});
}

TEST_F(ListCtrl, DragUpMarksTopEdgeAndSelectsDroppedRow)
{
  QList<int> moved;
  QObject::connect(&m_list, &CCXListCtrl::rowMoved, [&moved](int from, int to) { moved << from << to; });
  Press(Centre(5));
  // This first move only gets the drag going; the target row is set by the moves that follow.
  MoveHeld(Centre(5) + QPoint(0, 4));
  ASSERT_TRUE(m_list.DragState().IsDragging());
  EXPECT_EQ(m_list.DragState().DraggedRow(), 5);

  MoveHeld(Centre(2));
  EXPECT_EQ(m_list.DragState().Target(), 2);
  // Dragging upwards, the dropped row lands before the target, so the line is at the target's top
  // edge. Dragging down it is at the bottom edge.
  EXPECT_EQ(m_list.InsertionLine().y1(), m_list.RowRect(2).top());
  EXPECT_EQ(m_list.viewport()->cursor().shape(), Qt::DragMoveCursor);
  // The red mark is on screen.
  const QImage shot = m_list.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(m_list.viewport()->width() / 2, m_list.RowRect(2).top())), QColor(255, 0, 0));

  // r5 is taken out and put in at index 2, which pushes r2, r3 and r4 down by one. The selection
  // follows the row to its new index, and rowMoved reports 5 and 2.
  Release(Centre(2));
  EXPECT_EQ(Order(), QStringLiteral("r0 r1 r5 r2 r3 r4 r6"));
  EXPECT_EQ(m_list.SelectedRows(), QList<int>{2});
  EXPECT_EQ(moved, (QList<int>{5, 2}));
  EXPECT_FALSE(m_list.DragState().IsDragging());
}

TEST_F(ListCtrl, DragDownMarksBottomEdge)
{
  Press(Centre(1));
  MoveHeld(Centre(1) + QPoint(5, 0));
  MoveHeld(Centre(4));
  EXPECT_EQ(m_list.InsertionLine().y1(), m_list.RowRect(4).bottom());
  // The target is the final index: with r1 taken out, r2 to r4 move up and r1 becomes row 4.
  Release(Centre(4));
  EXPECT_EQ(Order(), QStringLiteral("r0 r2 r3 r4 r1 r5 r6"));
  EXPECT_EQ(m_list.SelectedRows(), QList<int>{4});
}

TEST_F(ListCtrl, DropOnItselfOrOutsideMovesNothing)
{
  Press(Centre(3));
  // Eight pixels sideways are enough to start a drag, but the pointer is still over row 3. A row
  // cannot be dropped on itself, so there is no insertion line and the cursor says so.
  MoveHeld(Centre(3) + QPoint(8, 0));
  EXPECT_EQ(m_list.viewport()->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_TRUE(m_list.InsertionLine().isNull());
  Release(Centre(3) + QPoint(8, 0));

  Press(Centre(3));
  MoveHeld(Centre(3) + QPoint(0, 6));
  // The list is 300 pixels high, so y = 400 hits no row and the target becomes -1. Releasing there
  // leaves the order alone.
  MoveHeld(QPoint(150, 400));  // below the list
  EXPECT_EQ(m_list.DragState().Target(), -1);
  Release(QPoint(150, 400));
  EXPECT_EQ(Order(), QStringLiteral("r0 r1 r2 r3 r4 r5 r6"));
}

TEST_F(ListCtrl, CellButtons)
{
  QList<int> clicks;
  QObject::connect(&m_list, &CCXListCtrl::cellButtonClicked, [&clicks](int row, int code) { clicks << row << code; });
  // Selects a row other than the one pressed below, so that a press changing the selection would
  // be noticed.
  m_list.SelectRow(0);

  const QPoint button(10, Centre(2).y());
  Mouse(QEvent::MouseMove, button, Qt::NoButton);
  EXPECT_EQ(m_list.viewport()->cursor().shape(), Qt::PointingHandCursor);
  ASSERT_FALSE(m_list.hovers.empty());
  EXPECT_EQ(m_list.hovers.back(), std::make_pair(2, 7));

  Press(button);
  EXPECT_FALSE(m_list.DragState().IsDragging());
  MoveHeld(button + QPoint(0, 5));  // no drag starts from a cell part
  EXPECT_FALSE(m_list.DragState().IsDragging());
  // The click is reported on release, and only if the release is on the part as well.
  Release(button);
  EXPECT_EQ(clicks, (QList<int>{2, 7}));
  // The press went to the part, not to the selection.
  EXPECT_EQ(m_list.SelectedRows(), QList<int>{0});

  // Released somewhere else: no click.
  Press(button);
  Release(QPoint(150, Centre(2).y()));
  // A click appends two numbers, so a size of 2 still means the one click from before.
  EXPECT_EQ(clicks.size(), 2);

  Mouse(QEvent::MouseMove, QPoint(150, Centre(2).y()), Qt::NoButton);
  // Leaving the part is reported as row -1 with code 0, which lets the list clear its hover
  // display.
  EXPECT_EQ(m_list.hovers.back(), std::make_pair(-1, 0));
  EXPECT_NE(m_list.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(CXHeaderCtrl, CentredColumnWithPicture)
{
  QStandardItemModel model(0, 2);
  QPixmap red(16, 16);
  red.fill(Qt::red);
  // The model takes ownership of the header items, so they are not deleted here.
  model.setHorizontalHeaderItem(0, new QStandardItem(QIcon(red), QStringLiteral("Status")));
  model.horizontalHeaderItem(0)->setTextAlignment(Qt::AlignHCenter);
  model.setHorizontalHeaderItem(1, new QStandardItem(QStringLiteral("Size")));
  CCXListCtrl list;
  list.setModel(&model);
  list.Header()->SetFixedHeight(28);
  list.Header()->resizeSection(0, 200);
  list.resize(400, 100);
  list.show();
  QApplication::processEvents();
  ASSERT_EQ(list.Header()->height(), 28);

  const QImage image = list.Header()->viewport()->grab().toImage();
  // The start values lie outside the column, so the first match sets both ends. If no text is
  // found, textRight stays below textLeft and the assertion further down fails.
  int redLeft = 1000, redRight = -1, textLeft = 1000, textRight = -1;
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // Pure red can only be the picture. Text is recognised by darker pixels with equal red and
      // green, and column 199 is left out because the separator is drawn there.
      if (c == QColor(Qt::red)) {
        redLeft = std::min(redLeft, x);
        redRight = std::max(redRight, x);
      } else if (x < 199 && c.red() < 200 && c.red() == c.green()) {
        textLeft = std::min(textLeft, x);
        textRight = std::max(textRight, x);
      }
    }
  }
  // The picture sits at the right end of the column ...
  EXPECT_EQ(redRight, 200 - 6 - 1);
  // With a margin of 6 the 16 pixel picture covers x = 178 to 193.
  EXPECT_EQ(redLeft, 200 - 6 - 16);
  // ... and the text is centred in what is left of it.
  ASSERT_GT(textRight, textLeft);
  // The text has the room from 6 to 178, so its centre should be near 92. A few pixels of
  // tolerance allow for the blank space around the glyphs.
  const int restCentre = (6 + (200 - 6 - 16)) / 2;
  EXPECT_NEAR((textLeft + textRight) / 2, restCentre, 3);
  // A separator at the column's right edge, 4 pixels short of top and bottom.
  EXPECT_EQ(image.pixelColor(199, 14), QColor(224, 224, 224));
  // The header is 28 high, so y = 14 is on the separator and y = 2 falls in the gap above it.
  EXPECT_EQ(image.pixelColor(199, 2), QColor(255, 255, 255));
  // The flat background continues after the last column.
  EXPECT_EQ(image.pixelColor(390, 14), QColor(255, 255, 255));
}
