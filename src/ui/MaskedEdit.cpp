/*
 * Routes typing, pasting and deleting through m_logic, which holds the mask. These edits share one
 * round trip: LoadState copies text and selection in, an m_logic call changes them, and StoreState
 * writes the result back. Keys that move, select, copy or leave the field go on to QLineEdit.
 */
#include "MaskedEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

CMaskedEdit::CMaskedEdit(QWidget* parent) : QLineEdit(parent)
{
  setAcceptDrops(false);
  setDragEnabled(false);
  // Composed input would bypass the mask.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CMaskedEdit::SetMask(const QString& mask, const QString& allowed)
{
  m_logic.SetMask(mask, allowed);
}

void CMaskedEdit::LoadState()
{
  // Without a selection, start and end are both the cursor position.
  int start = cursorPosition();
  int end = start;
  if (hasSelectedText()) {
    start = selectionStart();
    end = selectionEnd();
  }
  m_logic.SetState(text(), start, end);
}

void CMaskedEdit::StoreState()
{
  // setText moves the cursor to the end and drops the selection, so the text goes first and the
  // position is set afterwards.
  if (text() != m_logic.Text())
    setText(m_logic.Text());
  // Equal ends mean a bare cursor; otherwise the end is turned into a length, so 2 to 5 is passed
  // as (2, 3).
  if (m_logic.SelStart() == m_logic.SelEnd())
    setCursorPosition(m_logic.SelStart());
  else
    setSelection(m_logic.SelStart(), m_logic.SelEnd() - m_logic.SelStart());
}

void CMaskedEdit::ClearSelection()
{
  LoadState();
  m_logic.Clear();
  StoreState();
}

void CMaskedEdit::PasteClipboard()
{
  const QString clip = QGuiApplication::clipboard()->text();
  if (clip.isEmpty())
    return;
  LoadState();
  m_logic.Paste(clip);
  StoreState();
}

void CMaskedEdit::keyPressEvent(QKeyEvent* event)
{
  // Shortcuts are matched before the modifier test further down, which would otherwise ignore
  // Ctrl+V and its kin.
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteClipboard();
    return;
  }
  if (event->matches(QKeySequence::Cut) || event->key() == Qt::Key_Delete) {
    ClearSelection();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Backspace:
      LoadState();
      m_logic.Backspace();
      StoreState();
      return;
    case Qt::Key_Insert:
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  const QString typed = event->text();
  if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || typed.isEmpty() ||
      !typed[0].isPrint()) {
    // Undo, redo and the like would restore texts the mask never saw.
    event->ignore();
    return;
  }
  // One key event may carry several characters; each result is stored before the next load, so
  // every character starts from the position the previous one left.
  for (QChar ch : typed) {
    LoadState();
    m_logic.Type(ch);
    StoreState();
  }
}

void CMaskedEdit::contextMenuEvent(QContextMenuEvent* event)
{
  // Built here in place of QLineEdit's own menu, so undo and redo are not offered. exec() returns
  // only once the menu has closed, so a local object lives long enough.
  QMenu menu(this);
  const bool selected = hasSelectedText();
  const bool writable = !isReadOnly() && isEnabled();
  QAction* cut = menu.addAction(QStringLiteral("Cu&t"), this, &CMaskedEdit::ClearSelection);
  cut->setEnabled(selected && writable);
  menu.addAction(QStringLiteral("&Copy"), this, &QLineEdit::copy)->setEnabled(selected);
  QAction* paste = menu.addAction(QStringLiteral("&Paste"), this, &CMaskedEdit::PasteClipboard);
  paste->setEnabled(writable && !QGuiApplication::clipboard()->text().isEmpty());
  menu.addAction(QStringLiteral("&Delete"), this, &CMaskedEdit::ClearSelection)->setEnabled(selected && writable);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Select &All"), this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty());
  menu.exec(event->globalPos());
}
