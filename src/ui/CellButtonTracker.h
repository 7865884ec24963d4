#pragma once

// Clickable parts of list cells: which one is pressed and which one the
// mouse is over. A button code above 0 names a part; 0 is none.
class CCellButtonTracker final {
 public:
  void Press(int row, int code);
  // The clicked code when released over the part that was pressed, else 0. Always clears the press.
  int Release(int row, int code);
  // True when the hovered part changed.
  bool Hover(int row, int code);
  void Reset();

  bool IsPressed() const { return m_pressedCode > 0; }
  int PressedRow() const { return m_pressedRow; }
  int PressedCode() const { return m_pressedCode; }
  int HoverRow() const { return m_hoverRow; }
  int HoverCode() const { return m_hoverCode; }

 private:
  int m_pressedRow = -1;
  int m_pressedCode = 0;
  int m_hoverRow = -1;
  int m_hoverCode = 0;
};
