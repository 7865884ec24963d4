#pragma once

#include <QPoint>

#include <optional>

// The state of a row drag inside one list: armed by a press, started once
// the mouse has moved 4 pixels, aimed at a target row, ended by the release.
class CDragReorderTracker final {
 public:
  static constexpr int kThreshold = 4;

  enum class Edge { kNone, kTop, kBottom };
  struct Drop {
    int from = -1;
    int to = -1;
  };

  // A press on a row arms the drag; a press elsewhere (row -1) disarms it.
  void Press(int row, const QPoint& pos);
  // True when this move starts the drag.
  bool Move(const QPoint& pos, int rowUnderCursor, bool cellButtonPressed);
  // The row under the cursor while dragging, -1 outside the list. True when it changed.
  bool SetTarget(int row);
  // Ends everything; a drop when a drag ran onto another row.
  std::optional<Drop> Release();

  bool IsDragging() const { return m_dragging; }
  int PressedRow() const { return m_pressedRow; }
  int DraggedRow() const { return m_dragging ? m_pressedRow : -1; }
  int Target() const { return m_target; }
  QPoint PressPoint() const { return m_pressPoint; }
  // Where the insertion line goes: above a target that lies above the dragged row, below it otherwise.
  Edge MarkEdge() const;
  // A target that would accept the row (the move cursor rather than no-drop).
  bool CanDrop() const { return m_dragging && m_target >= 0 && m_target != m_pressedRow; }

 private:
  int m_pressedRow = -1;
  QPoint m_pressPoint;
  bool m_dragging = false;
  int m_target = -1;
};
