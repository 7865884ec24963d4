#include "CXDialog.h"

#include "AccessibleComboBox.h"

#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

CCXDialog::CCXDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
  InstallAccessibleComboBox();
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
  if (newline < 0)
    return {};
  return commandString.mid(newline + 1).left(80);
}

void CCXDialog::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (!isWindow() || event->spontaneous() || !screen() ||
      (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    return;
  const QRect area = screen()->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const QSize fitted = size().boundedTo(area.size() - frame).expandedTo(minimumSize());
  if (fitted != size())
    resize(fitted);
  QRect rect = frameGeometry();
  rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() - rect.width() + 1)));
  rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - rect.height() + 1)));
  if (rect.topLeft() != frameGeometry().topLeft())
    move(rect.topLeft());
}

void CCXDialog::keyPressEvent(QKeyEvent* event)
{
  if (!isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SetTabChain(const QList<QWidget*>& widgets)
{
  for (qsizetype i = 1; i < widgets.size(); ++i) {
    if (widgets[i - 1] && widgets[i])
      QWidget::setTabOrder(widgets[i - 1], widgets[i]);
  }
}
