#include "DialogButtons.h"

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
