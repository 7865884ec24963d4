#pragma once

#include "ui/CXDialog.h"

class CAppSettings;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The Settings dialog: what to do with an existing destination file,
// automatic update checks, stream copying, how many conversions run at once
// and the files a dropped folder gives. OK writes the choices into the store;
// saving the store is the caller's.
class CSettingsDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSettingsDlg)

 public:
  explicit CSettingsDlg(CAppSettings& settings, QWidget* parent = nullptr);

  // Radio 0 "Prompt me" for any value but 11, 12 and 13 (radios 1, 2, 3).
  static int RadioForOverwrite(int overwrite);
  static int OverwriteForRadio(int radio);

  int SelectedRadio() const;
  void SaveData() override;

 public slots:
  void accept() override;

 private:
  CAppSettings& m_settings;
  QButtonGroup* m_overwrite;
  QCheckBox* m_updateCheck;
  QCheckBox* m_streamCopy;
  QCheckBox* m_builtInCopy;
  QComboBox* m_simultaneous;
  QLineEdit* m_dropFilter;
};
