#pragma once

#include "TaskListPage.h"
#include "app/FormatList.h"
#include "engine/tools/EncoderCapabilities.h"

#include <QHash>

#include <vector>

class CMediaFormat;
class CMediaFormatCatalog;
class CMediaPreset;
class QComboBox;
class QLabel;
class QPushButton;

// The output format and preset chosen for a whole page: a format list with
// category headers, the chosen format's presets with "Custom" last, and
// "Advanced..." for the format settings.
class CFormatChoice : public CTaskListPage {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFormatChoice)

 public:
  CFormatChoice(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent);
  ~CFormatChoice() override;

  // Fills both lists and selects the format by key and the preset by name.
  void InitFormatChoice(const QString& formatKey, const QString& presetName);
  // The catalogue changed (formats manager, format settings): refill, keeping
  // the choice where it still exists.
  void RefillFormats();

  CMediaFormat* ChosenFormat() const { return m_format; }
  CMediaPreset* ChosenPreset() const { return m_preset; }
  QString ChosenFormatKey() const;
  QString ChosenPresetName() const;

  // Selects a format item (headers skip forward) and its remembered preset.
  void SelectFormatItem(int item);
  void SelectPresetItem(int item);
  // Selects the format by key and the preset by name; false when the format is not listed.
  bool SelectFormat(const QString& formatKey, const QString& presetName);

  // Why the chosen preset cannot be written by this ffmpeg ("" when it can,
  // or while that is not known yet).
  QString ChosenPresetUnavailable() const;
  // What the encoder can write; asked in the background when the page is
  // made, and marked on the preset list when the answer comes.
  void SetEncoderCapabilities(const EncoderCapabilities& tool);
  const EncoderCapabilities& EncoderTool() const { return m_tool; }

  QComboBox* FormatCombo() const { return m_formatCombo; }
  QComboBox* PresetCombo() const { return m_presetCombo; }
  QPushButton* AdvancedButton() const { return m_advanced; }
  QLabel* FormatLabel() const { return m_formatLabel; }

  // "Advanced..." is offered only when something can open the format settings.
  std::function<bool(CMediaFormatCatalog& catalog, QString& formatKey, QString& presetName, QWidget* parent)>
      openFormatSettings;

 protected:
  void SetFormatControlsEnabled(bool on);
  CMediaFormatCatalog& m_catalog;

 private:
  void FillPresets();
  void OnAdvanced();
  void RequestEncoderCapabilities();

  QLabel* m_formatLabel = nullptr;
  QComboBox* m_formatCombo = nullptr;
  QComboBox* m_presetCombo = nullptr;
  QPushButton* m_advanced = nullptr;
  std::vector<FormatListItem> m_formatItems;
  std::vector<PresetListItem> m_presetItems;
  CMediaFormat* m_format = nullptr;
  CMediaPreset* m_preset = nullptr;
  int m_formatItem = -1;
  // The preset item last shown per format key, for going back to a format.
  QHash<QString, int> m_rememberedPreset;
  bool m_controlsEnabled = true;
  EncoderCapabilities m_tool;
};
