#pragma once

#include "catalog/FormatSettingsLogic.h"
#include "ui/CXDialog.h"

#include <functional>

class CFormatComboBox;
class CMediaFormatCatalog;
class CStreamGroupsWidget;
class QComboBox;

// "Format Settings": pick a format and a preset and adjust its settings.
// The preset box always shows the preset that matches the settings, or
// "Custom". OK stores the settings in the format's Custom preset, marks the
// catalogue modified and saves it; Cancel changes nothing.
class CFormatSettingsDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFormatSettingsDlg)

 public:
  CFormatSettingsDlg(CMediaFormatCatalog& catalog, const QString& formatKey, const QString& presetName,
                     QWidget* parent = nullptr, bool lockFormat = false, bool lockPreset = false);

  // After OK: the chosen format's key and the preset to select on the page
  // (a preset's name, or "Custom").
  QString FormatKey() const;
  QString PresetName() const;
  // The positions in the format list (BuildFormatList) and in the preset
  // list (the format's presets, then "Custom").
  int FormatPosition() const { return m_logic.FormatPosition(); }
  int PresetPosition() const { return m_logic.PresetPosition(); }
  // True after OK, when the Custom preset was written.
  bool CatalogChanged() const { return m_changed; }

  CFormatComboBox* FormatCombo() const { return m_formatCombo; }
  QComboBox* PresetCombo() const { return m_presetCombo; }
  CStreamGroupsWidget* Groups() const { return m_groups; }
  const CFormatSettingsLogic& Logic() const { return m_logic; }

  // Shows a refusal; a message box unless replaced (tests).
  std::function<void(const QString& message)> showMessage;

 public slots:
  void accept() override;

 private:
  void FillPresets();
  void ShowPreset();

  CMediaFormatCatalog& m_catalog;
  CFormatSettingsLogic m_logic;
  CFormatComboBox* m_formatCombo;
  QComboBox* m_presetCombo;
  CStreamGroupsWidget* m_groups;
  bool m_changed = false;
};
