#include "DialogButtons.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

QDialogButtonBox* MakeDialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons)
{
  auto* box = new QDialogButtonBox(buttons, dialog);
  const struct {
    QDialogButtonBox::StandardButton button;
    const char* name;
  } names[] = {{QDialogButtonBox::Ok, "okButton"}, {QDialogButtonBox::Cancel, "cancelButton"}};
  for (const auto& entry : names) {
    if (QPushButton* button = box->button(entry.button))
      button->setObjectName(QString::fromLatin1(entry.name));
  }
  for (QAbstractButton* button : box->buttons()) {
    button->setIcon(QIcon());
    button->setMinimumWidth(84);
  }
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

void KeepPageDefaultButton(QWidget* page, std::function<QPushButton*()> mainDefault)
{
  QObject::connect(qApp, &QApplication::focusChanged, page,
                   [page, mainDefault = std::move(mainDefault)](QWidget*, QWidget* now) {
                     if (!now || !page->isVisible() || now->window() != page->window())
                       return;
                     // Enter on a focused button presses that button, as in any dialog.
                     if (auto* button = qobject_cast<QPushButton*>(now); button && button->autoDefault())
                       return;
                     QPushButton* main = mainDefault();
                     for (QPushButton* button : page->findChildren<QPushButton*>()) {
                       if (button != main && button->isDefault())
                         button->setDefault(false);
                     }
                     if (main && !main->isDefault())
                       main->setDefault(true);
                   });
}
