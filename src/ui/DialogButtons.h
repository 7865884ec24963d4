#pragma once

#include <QDialogButtonBox>

#include <functional>

// The row of dialog buttons the kit's dialogs use: plain text buttons (no
// theme icons), named "okButton", "cancelButton", ... for tests, wired to
// the dialog's accept and reject.
QDialogButtonBox* MakeDialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons);

class QPushButton;
class QWidget;

// Keeps a page's own default button in place. A push button that takes the
// focus becomes the default of its window, and when the page is not the
// window itself that default stays with the button the user tabbed past:
// once the focus rests anywhere but on a push button, `mainDefault()` (the
// page's default at that moment) takes the default back.
void KeepPageDefaultButton(QWidget* page, std::function<QPushButton*()> mainDefault);
