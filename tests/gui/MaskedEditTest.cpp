#include "support/TestEnv.h"
#include "ui/MaskedEdit.h"
#include "ui/MaskedEditLogic.h"
#include "ui/TimeEdit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {

CMaskedEditLogic TimeLogic(const QString& text, int start, int end)
{
  CMaskedEditLogic logic(QStringLiteral("##:##:##.###"), QStringLiteral("0123456789"));
  logic.SetState(text, start, end);
  return logic;
}

void ExpectState(const CMaskedEditLogic& logic, const char* text, int start, int end)
{
  EXPECT_EQ(logic.Text(), QString::fromLatin1(text));
  EXPECT_EQ(logic.SelStart(), start);
  EXPECT_EQ(logic.SelEnd(), end);
}

}  // namespace

TEST(MaskedEditLogic, TypingWritesLiteralsAndIgnoresOthers)
{
  auto logic = TimeLogic(QStringLiteral("12"), 2, 2);
  logic.Type(QLatin1Char('1'));
  ExpectState(logic, "12:1", 4, 4);

  logic.Type(QLatin1Char('a'));  // a letter does nothing
  ExpectState(logic, "12:1", 4, 4);
  logic.Type(QLatin1Char(':'));  // ":" is not the literal at position 4
  ExpectState(logic, "12:1", 4, 4);

  logic = TimeLogic(QStringLiteral("12"), 2, 2);
  logic.Type(QLatin1Char(':'));  // the mask's own literal is accepted
  ExpectState(logic, "12:", 3, 3);

  // Typing inside the text overwrites and never shifts.
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 3, 3);
  logic.Type(QLatin1Char('9'));
  ExpectState(logic, "01:92:03.456", 4, 4);

  // Nothing past the mask.
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 12, 12);
  logic.Type(QLatin1Char('7'));
  ExpectState(logic, "01:02:03.456", 12, 12);
}

TEST(MaskedEditLogic, TypingAllTwelvePositionsGivesAParsableTime)
{
  CTimeEdit edit;
  for (QChar ch : QStringLiteral("010203456")) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
    QApplication::sendEvent(&edit, &key);
  }
  EXPECT_EQ(edit.text(), QStringLiteral("01:02:03.456"));
  EXPECT_EQ(edit.Value(), 3723456);
}

TEST(MaskedEditLogic, Backspace)
{
  // In the middle the slot becomes "0" and the caret stops before it.
  auto logic = TimeLogic(QStringLiteral("01:02:03.456"), 5, 5);
  logic.Backspace();
  ExpectState(logic, "01:00:03.456", 4, 4);

  // A selection in the middle zeroes its slots and keeps the literals.
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 1, 7);
  logic.Backspace();
  ExpectState(logic, "00:00:03.456", 1, 1);

  // At the end characters are removed.
  logic = TimeLogic(QStringLiteral("01:02"), 5, 5);
  logic.Backspace();
  ExpectState(logic, "01:0", 4, 4);
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 6, 12);
  logic.Backspace();
  ExpectState(logic, "01:02:", 6, 6);

  logic = TimeLogic(QStringLiteral("01"), 0, 0);
  logic.Backspace();
  ExpectState(logic, "01", 0, 0);
}

TEST(MaskedEditLogic, ClearKeepsFieldsInPlace)
{
  auto logic = TimeLogic(QStringLiteral("01:02:03.456"), 1, 7);
  logic.Clear();
  ExpectState(logic, "00:00:03.456", 1, 7);

  logic = TimeLogic(QStringLiteral("01:02:03.456"), 8, 12);
  logic.Clear();
  ExpectState(logic, "01:02:03", 8, 8);

  logic = TimeLogic(QStringLiteral("01:02:03.456"), 4, 4);  // nothing selected
  logic.Clear();
  ExpectState(logic, "01:02:03.456", 4, 4);
}

TEST(MaskedEditLogic, Paste)
{
  auto logic = TimeLogic(QString(), 0, 0);
  logic.Paste(QStringLiteral("12:34:56.789"));
  ExpectState(logic, "12:34:56.789", 0, 11);

  // Literal positions consume a character, so nine digits land misplaced.
  logic = TimeLogic(QString(), 0, 0);
  logic.Paste(QStringLiteral("123456789"));
  ExpectState(logic, "12:45:78.", 0, 9);

  // A full edit without a selection takes nothing.
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 3, 3);
  logic.Paste(QStringLiteral("99"));
  ExpectState(logic, "01:02:03.456", 3, 3);

  // Over a selection: overwritten in place, letters become "0", selection stays.
  logic = TimeLogic(QStringLiteral("01:02:03.456"), 3, 8);
  logic.Paste(QStringLiteral("7x:9"));
  ExpectState(logic, "01:70:93.456", 3, 8);

  // Appending after existing text only fills the room that is left.
  logic = TimeLogic(QStringLiteral("01:02:03"), 8, 8);
  logic.Paste(QStringLiteral(".12345"));
  ExpectState(logic, "01:02:03.123", 8, 11);
}

TEST(MaskedEdit, KeysOnTheWidget)
{
  CTimeEdit edit;
  edit.setText(QStringLiteral("01:02:03.456"));
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText(QStringLiteral("untouched"));

  edit.setSelection(3, 2);
  QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
  QApplication::sendEvent(&edit, &cut);
  EXPECT_EQ(edit.text(), QStringLiteral("01:00:03.456"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));

  edit.setCursorPosition(5);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(&edit, &back);
  EXPECT_EQ(edit.text(), QStringLiteral("01:00:03.456"));
  EXPECT_EQ(edit.cursorPosition(), 4);

  edit.clear();
  clipboard->setText(QStringLiteral("12:34:56.789"));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  QApplication::sendEvent(&edit, &paste);
  EXPECT_EQ(edit.text(), QStringLiteral("12:34:56.789"));
  EXPECT_EQ(edit.Value(), 45296789);

  edit.setCursorPosition(12);
  clipboard->setText(QStringLiteral("99"));
  QApplication::sendEvent(&edit, &paste);
  EXPECT_EQ(edit.text(), QStringLiteral("12:34:56.789"));
}

TEST(TimeEdit, ShowsValues)
{
  CTimeEdit edit;
  edit.SetValue(3723456);
  EXPECT_EQ(edit.text(), QStringLiteral("01:02:03.456"));
  edit.SetValue(99);
  EXPECT_EQ(edit.text(), QStringLiteral("00:00:00.000"));
  EXPECT_EQ(edit.Value(), 0);
}
