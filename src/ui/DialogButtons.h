#pragma once

#include <QDialogButtonBox>

// The row of dialog buttons the kit's dialogs use: plain text buttons (no
// theme icons), named "okButton", "cancelButton", ... for tests, wired to
// the dialog's accept and reject.
QDialogButtonBox* MakeDialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons);
