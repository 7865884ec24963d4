#pragma once

#include "ui/CXDialog.h"
#include "update/UpdateCheck.h"

class CLinkButton;
class QCheckBox;
class QPlainTextEdit;

// Tells that a newer version exists: its number as a link to the download
// page, the running version, what is new, and "Download New Version". The
// links lead to the maker's fixed pages, never to an address from the
// update document.
class CNewVersionDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CNewVersionDlg)

 public:
  explicit CNewVersionDlg(const CUpdateInfo& info, QWidget* parent = nullptr);

  // The check box's value, read back when the dialog ends.
  bool AutoCheck() const { return m_autoCheckValue; }

 public slots:
  void done(int result) override;

 private:
  QCheckBox* m_autoCheck;
  bool m_autoCheckValue;
};
