#pragma once

#include <QString>

// The editing rules of a masked edit, kept apart from the widget so that
// tests can type into it key by key. In the mask "#" is a slot for one
// allowed character and anything else is a literal that the edit writes by
// itself. Typing overwrites; nothing ever shifts.
class CMaskedEditLogic final {
 public:
  explicit CMaskedEditLogic(const QString& mask = QStringLiteral("##.##.##.###"),
                            const QString& allowed = QStringLiteral("0123456789"));

  void SetMask(const QString& mask, const QString& allowed);
  const QString& Mask() const { return m_mask; }
  const QString& Allowed() const { return m_allowed; }

  // Text and selection (start <= end, caret at start after an edit).
  void SetState(const QString& text, int selStart, int selEnd);
  const QString& Text() const { return m_text; }
  int SelStart() const { return m_start; }
  int SelEnd() const { return m_end; }

  void Type(QChar ch);
  void Backspace();
  // Delete, Ctrl+X and the edit's clear and cut requests.
  void Clear();
  void Paste(const QString& clipboard);

 private:
  bool IsSlot(int pos) const { return pos < m_mask.size() && m_mask[pos] == QLatin1Char('#'); }
  bool IsAllowed(QChar ch) const { return m_allowed.contains(ch); }
  QChar MaskAt(int pos) const { return pos < m_mask.size() ? m_mask[pos] : QLatin1Char(' '); }
  // Overwrites inside the text, appends at its end.
  void WriteAt(int pos, QChar ch);
  void Collapse(int pos) { m_start = m_end = pos; }

  QString m_mask;
  QString m_allowed;
  QString m_text;
  int m_start = 0;
  int m_end = 0;
};
