/*
 * Applies typing, deleting and pasting to a text held against a mask, with no widget involved. The
 * caller loads text and selection with SetState, runs one edit, then reads the text and selection
 * back. Text and mask positions match one to one, so an edit either overwrites in place or works
 * at the tail.
 */
#include "MaskedEditLogic.h"

#include <algorithm>

CMaskedEditLogic::CMaskedEditLogic(const QString& mask, const QString& allowed) : m_mask(mask), m_allowed(allowed) {}

void CMaskedEditLogic::SetMask(const QString& mask, const QString& allowed)
{
  m_mask = mask;
  m_allowed = allowed;
}

void CMaskedEditLogic::SetState(const QString& text, int selStart, int selEnd)
{
  m_text = text;
  const int size = static_cast<int>(m_text.size());
  // The two ends may come in either order or out of range: 5 and 2 in a five-character text become
  // 2 and 5.
  m_start = std::clamp(std::min(selStart, selEnd), 0, size);
  m_end = std::clamp(std::max(selStart, selEnd), 0, size);
}

void CMaskedEditLogic::WriteAt(int pos, QChar ch)
{
  if (pos < m_text.size())
    m_text[pos] = ch;
  else
    m_text.append(ch);
}

void CMaskedEditLogic::Type(QChar typed)
{
  // Raised to upper case before the test, so the allowed set must hold capitals for letters to
  // pass.
  const QChar ch = typed.toUpper();
  int pos = m_start;
  if (pos >= m_mask.size())
    return;
  if (IsAllowed(ch)) {
    // At a literal the mask's character goes in first: with ##.##, text 12 and caret 2, typing 3
    // gives 12.3 and caret 4.
    if (!IsSlot(pos)) {
      WriteAt(pos, m_mask[pos]);
      ++pos;
    }
    if (IsSlot(pos)) {
      WriteAt(pos, ch);
      ++pos;
    }
    Collapse(pos);
    return;
  }
  if (!IsSlot(pos) && m_mask[pos] == ch) {
    WriteAt(pos, ch);
    Collapse(pos + 1);
  }
}

void CMaskedEditLogic::Backspace()
{
  const int size = static_cast<int>(m_text.size());
  // A range reaching the text's end can be cut off, as nothing behind it would shift.
  if (m_end == size) {
    int from = m_start;
    if (m_start == m_end && from > 0)
      --from;
    m_text.truncate(from);
    Collapse(from);
    return;
  }
  // Inside the text slots are zeroed in place, so the fields keep their positions.
  int from = m_start;
  if (m_start == m_end && from > 0)
    --from;
  for (int pos = from; pos < m_end; ++pos) {
    if (IsSlot(pos))
      m_text[pos] = QLatin1Char('0');
  }
  Collapse(from);
}

void CMaskedEditLogic::Clear()
{
  if (m_end == m_text.size()) {
    m_text.truncate(m_start);
    Collapse(m_start);
    return;
  }
  for (int pos = m_start; pos < m_end; ++pos)
    m_text[pos] = IsSlot(pos) ? QLatin1Char('0') : MaskAt(pos);
}

void CMaskedEditLogic::Paste(const QString& clipboard)
{
  if (clipboard.isEmpty())
    return;
  // Every position consumes one clipboard character, literal positions too.
  auto fill = [&](int pos, QChar ch) {
    if (IsSlot(pos)) {
      const QChar upper = ch.toUpper();
      WriteAt(pos, IsAllowed(upper) ? upper : QLatin1Char('0'));
    } else {
      WriteAt(pos, MaskAt(pos));
    }
  };
  int next = 0;
  if (m_start == m_end) {
    // A bare caret fills at most as many positions as the text is short of the mask: 4 of 12
    // characters leave 8, a full text takes none.
    const int room = static_cast<int>(m_mask.size() - m_text.size());
    if (room <= 0)
      return;
    const int caret = m_start;
    for (int pos = caret; pos < caret + room && next < clipboard.size(); ++pos)
      fill(pos, clipboard[next++]);
    m_start = std::min(caret, static_cast<int>(m_text.size()));
    m_end = std::min(caret + room - 1, static_cast<int>(m_text.size()));
    return;
  }
  for (int pos = m_start; pos < m_end && next < clipboard.size(); ++pos)
    fill(pos, clipboard[next++]);
}
