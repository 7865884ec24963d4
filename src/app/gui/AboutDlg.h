#pragma once

#include "ui/CXDialog.h"

class QPushButton;

// The About box: icon, title and version, what the program does, the maker
// with links to its web site and support address.
class CAboutDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CAboutDlg)

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  static QString Description();

 protected:
  // Opens with the focus on OK: Enter or Escape closes it, the links are a Tab away.
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* m_ok = nullptr;
};
