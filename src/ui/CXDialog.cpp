#include "CXDialog.h"

CCXDialog::CCXDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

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
  if (newline < 0)
    return {};
  return commandString.mid(newline + 1).left(80);
}
