/*
 * Runs one drag as a small state machine: Press arms it, Move starts it, SetTarget aims it, and
 * Release returns the drop and resets. Move does nothing unless a row is pressed, and SetTarget
 * nothing until the drag has started.
 */
#include "DragReorderTracker.h"

#include <cstdlib>

void CDragReorderTracker::Press(int row, const QPoint& pos)
{
  m_pressedRow = row;
  m_pressPoint = pos;
  m_dragging = false;
  m_target = -1;
}

bool CDragReorderTracker::Move(const QPoint& pos, int rowUnderCursor, bool cellButtonPressed)
{
  if (m_dragging || m_pressedRow < 0 || cellButtonPressed || rowUnderCursor < 0)
    return false;
  const QPoint delta = pos - m_pressPoint;
  // Either axis is enough: a move of (4, 0) starts the drag, while (3, 3) does not.
  if (std::abs(delta.x()) < kThreshold && std::abs(delta.y()) < kThreshold)
    return false;
  m_dragging = true;
  m_target = -1;
  return true;
}

bool CDragReorderTracker::SetTarget(int row)
{
  if (!m_dragging || row == m_target)
    return false;
  m_target = row;
  return true;
}

std::optional<CDragReorderTracker::Drop> CDragReorderTracker::Release()
{
  std::optional<Drop> drop;
  // Must come before the reset below, since CanDrop reads all three fields.
  if (CanDrop())
    drop = Drop{m_pressedRow, m_target};
  m_pressedRow = -1;
  m_dragging = false;
  m_target = -1;
  return drop;
}

CDragReorderTracker::Edge CDragReorderTracker::MarkEdge() const
{
  if (!CanDrop())
    return Edge::kNone;
  return m_target < m_pressedRow ? Edge::kTop : Edge::kBottom;
}
