#pragma once

#include "catalog/PresetEditor.h"
#include "ui/CXDialog.h"

#include <functional>

class CMediaFormat;
class CMediaPreset;
class CStreamGroupsWidget;
class QLineEdit;

// "Preset": edits one preset of a format, its name included. OK writes the
// dialog's values into the preset; Cancel leaves it untouched. A name that
// is empty, "Custom" or already used by another preset of the format is
// refused with a message.
class CPresetDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CPresetDlg)

 public:
  CPresetDlg(const CMediaFormat& format, CMediaPreset& preset, QWidget* parent = nullptr);

  QLineEdit* NameEdit() const { return m_name; }
  CStreamGroupsWidget* Groups() const { return m_groups; }

  std::function<void(const QString& message)> showMessage;

 public slots:
  void accept() override;

 private:
  const CMediaFormat& m_format;
  CMediaPreset& m_preset;
  CPresetEditor m_editor;
  QLineEdit* m_name;
  CStreamGroupsWidget* m_groups;
};
