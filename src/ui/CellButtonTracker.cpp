/*
 * Turns press, release and hover reports into clicks and change notices, with press and hover
 * state held apart so that neither disturbs the other.
 */
#include "CellButtonTracker.h"

void CCellButtonTracker::Press(int row, int code)
{
  m_pressedRow = code > 0 ? row : -1;
  m_pressedCode = code > 0 ? code : 0;
}

int CCellButtonTracker::Release(int row, int code)
{
  const int clicked = (m_pressedCode > 0 && row == m_pressedRow && code == m_pressedCode) ? code : 0;
  m_pressedRow = -1;
  m_pressedCode = 0;
  return clicked;
}

bool CCellButtonTracker::Hover(int row, int code)
{
  if (code <= 0) {
    code = 0;
    row = -1;
  }
  if (row == m_hoverRow && code == m_hoverCode)
    return false;
  m_hoverRow = row;
  m_hoverCode = code;
  return true;
}

// Only the press is dropped; the hover state stays, so a following Hover on the same part still
// returns false.
void CCellButtonTracker::Reset()
{
  m_pressedRow = -1;
  m_pressedCode = 0;
}
