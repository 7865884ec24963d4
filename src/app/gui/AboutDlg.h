#pragma once

#include "ui/CXDialog.h"

// The About box: icon, title and version, what the program does, the maker
// with links to its web site and support address.
class CAboutDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CAboutDlg)

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  static QString Description();
};
