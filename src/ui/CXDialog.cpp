/*
 * Base behaviour for dialogs: it sets tooltips, fits a window to its screen when shown and passes
 * Escape on when the dialog is embedded as a page. The constructor requests the two process-wide
 * installations before controls of a derived dialog exist.
 */
#include "CXDialog.h"

#include "AccessibleComboBox.h"
#include "ScreenFit.h"

#include <QKeyEvent>
#include <QShowEvent>

CCXDialog::CCXDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
  InstallAccessibleComboBox();
  InstallScreenFit();
}

void CCXDialog::AddTool(QWidget* control, const QString& text)
{
  if (control)
    control->setToolTip(text);
}

void CCXDialog::AddToolFromCommandString(QWidget* control, const QString& commandString)
{
  AddTool(control, ToolTipFromCommandString(commandString));
}

QString ToolTipFromCommandString(const QString& commandString)
{
  const qsizetype newline = commandString.indexOf(QLatin1Char('\n'));
  // "Opens a file\nOpen" yields "Open"; without a line break the empty result clears the control's
  // tooltip.
  if (newline < 0)
    return {};
  return commandString.mid(newline + 1).left(80);
}

void CCXDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore from minimized, and
  // leave the size alone.
  if (isWindow() && !event->spontaneous())
    FitWindowIntoScreen(this);
}

void CCXDialog::keyPressEvent(QKeyEvent* event)
{
  // QDialog would reject on Escape and hide just the page. An ignored key event travels on to the
  // parent.
  if (!isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SetTabChain(const QList<QWidget*>& widgets)
{
  for (qsizetype i = 1; i < widgets.size(); ++i) {
    // A null entry breaks the chain: A, null, B links nothing.
    if (widgets[i - 1] && widgets[i])
      QWidget::setTabOrder(widgets[i - 1], widgets[i]);
  }
}
