/*
 * Shows warnings to the user, or hands them to an installed sink in place of a message box.
 * ShowMessage waits until its box is closed, while ShowMessageLater returns at once.
 */
#include "UserMessage.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

MessageSink& CurrentSink()
{
  static MessageSink sink;
  return sink;
}

}  // namespace

MessageSink SetMessageSink(MessageSink sink)
{
  return std::exchange(CurrentSink(), std::move(sink));
}

void ShowMessage(QWidget* parent, const QString& text)
{
  if (const MessageSink& sink = CurrentSink()) {
    sink(parent, text);
    return;
  }
  QMessageBox::warning(parent, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void ShowMessageLater(QWidget* parent, const QString& text)
{
  if (const MessageSink& sink = CurrentSink()) {
    sink(parent, text);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
  // Nobody waits for this box, so it deletes itself when closed; a parent destroyed earlier takes
  // it along.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}
