/*
 * Lays two number edits and a separator over an editable combo box and keeps both sides in step.
 * Typed numbers are formatted into the combo's text and announced with editTextChanged; a chosen
 * preset is parsed back into the edits without that signal. Missing values travel as 0 and appear
 * as "Auto" in the edits. The parts are placed anew on each resize, from the text area the style
 * reports for the combo.
 */
#include "ResolutionEdit.h"

#include "services/TextFormat.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>

CResolutionEdit::CResolutionEdit(QWidget* parent)
    : QWidget(parent),
      m_combo(new QComboBox(this)),
      m_width(new QLineEdit(this)),
      m_separator(new QLabel(QStringLiteral("x"), this)),
      m_height(new QLineEdit(this))
{
  m_combo->setEditable(true);
  // Text typed into the combo must not become a new preset.
  m_combo->setInsertPolicy(QComboBox::NoInsert);
  m_combo->setObjectName(QStringLiteral("resolutionPresets"));
  m_width->setObjectName(QStringLiteral("resolutionWidth"));
  m_height->setObjectName(QStringLiteral("resolutionHeight"));
  m_separator->setAlignment(Qt::AlignCenter);
  for (QLineEdit* edit : {m_width, m_height}) {
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaxLength(6);
    connect(edit, &QLineEdit::textEdited, this, &CResolutionEdit::OnNumberEdited);
  }
  m_separator->setAutoFillBackground(true);
  m_separator->setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  // Focus given to the editor goes to the width.
  setFocusProxy(m_width);
  setSizePolicy(m_combo->sizePolicy());
  connect(m_combo, &QComboBox::activated, this, &CResolutionEdit::OnPresetChosen);
  SetResolution(0, 0);
}

QString CResolutionEdit::NumberText(int value)
{
  return value > 0 ? QString::number(value) : QStringLiteral("Auto");
}

void CResolutionEdit::SetResolution(int width, int height)
{
  // OnNumberEdited does nothing while m_notify is false, so values set by code are not announced
  // as typing.
  m_notify = false;
  m_width->setText(NumberText(width));
  m_height->setText(NumberText(height));
  m_combo->setEditText(FormatResolution(width, height, "%d x %d", kValueBare));
  m_notify = true;
}

int CResolutionEdit::ResolutionWidth() const
{
  // "Auto" and empty text fail the conversion, and toInt then gives 0, the same value that
  // NumberText shows as "Auto".
  return m_width->text().trimmed().toInt();
}

int CResolutionEdit::ResolutionHeight() const
{
  return m_height->text().trimmed().toInt();
}

QString CResolutionEdit::Text() const
{
  return m_combo->currentText();
}

void CResolutionEdit::SetPresets(const QStringList& items)
{
  // Refilling the combo changes its edit text, so the current value is saved here and put back
  // afterwards.
  const QString text = m_combo->currentText();
  m_combo->clear();
  m_combo->addItems(items);
  m_combo->setEditText(text);
}

bool CResolutionEdit::ParseResolution(const QString& text, int& width, int& height)
{
  // Words are captured as well as digits, so "Auto x 720" matches and gives 0 and 720. Anything
  // after the second word is ignored. Without an "x" there is no match, and the outputs stay
  // untouched.
  static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\w*)\s*x\s*(\w*))"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return false;
  width = match.captured(1).toInt();
  height = match.captured(2).toInt();
  return true;
}

void CResolutionEdit::SplitArea(const QRect& area, QRect& width, QRect& separator, QRect& height)
{
  // An area 112 wide at x = 0 gives a width edit at 0 to 49, a separator at 50 to 61 and a height
  // edit at 62 to 111. The height edit runs to the area's right edge, so it takes the odd pixel
  // when the division leaves one.
  const int widthPart = (area.width() - kSeparatorWidth) / 2;
  width = QRect(area.left(), area.top(), widthPart, area.height());
  separator = QRect(width.right() + 1, area.top() - 1, kSeparatorWidth, area.height() + 2);
  height = QRect(separator.right() + 1, area.top(), area.right() - separator.right(), area.height());
}

void CResolutionEdit::LayoutParts()
{
  m_combo->setGeometry(rect());
  QStyleOptionComboBox option;
  option.initFrom(m_combo);
  // initFrom fills in just the general widget state, so the combo's own fields are set by hand;
  // the edit field's rectangle depends on them.
  option.editable = true;
  option.frame = true;
  const QRect area =
      m_combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, m_combo);
  QRect width, separator, height;
  // The style answers in the combo's coordinates, while the three parts are the combo's siblings
  // and need this widget's.
  SplitArea(area.translated(m_combo->pos()), width, separator, height);
  m_width->setGeometry(width);
  // Takes back the extra pixel SplitArea adds above and below the separator.
  m_separator->setGeometry(separator.adjusted(0, 1, 0, -1));
  m_height->setGeometry(height);
  for (QWidget* part :
       {static_cast<QWidget*>(m_width), static_cast<QWidget*>(m_separator), static_cast<QWidget*>(m_height)})
    part->raise();
}

void CResolutionEdit::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  if (width() > 0 && height() > 0)
    LayoutParts();
}

void CResolutionEdit::OnPresetChosen(int index)
{
  int width = 0, height = 0;
  // A preset without a resolution in it leaves both numbers as they were.
  if (!ParseResolution(m_combo->itemText(index), width, height))
    return;
  m_notify = false;
  m_width->setText(NumberText(width));
  m_height->setText(NumberText(height));
  m_notify = true;
  if (!m_width->hasFocus() && !m_height->hasFocus())
    m_width->setFocus();
}

void CResolutionEdit::OnNumberEdited()
{
  if (!m_notify)
    return;
  const QString text = FormatResolution(ResolutionWidth(), ResolutionHeight(), "%d x %d", kValueBare);
  m_combo->setEditText(text);
  emit editTextChanged(text);
}
