#pragma once

#include "catalog/PresetEditor.h"

#include <QString>
#include <QStringList>

#include <vector>

class CMediaFormatCatalog;
class CMediaFormat;
class CMediaItem;

// One line of a format list: a category heading or a format ("MP4\t.mp4").
struct FormatListItem {
  CMediaItem* item = nullptr;
  bool isCategory = false;
  QString text;
};

// The format list of the settings dialog and of the pages: every category
// that is not hidden and has a visible format (a heading when there is more
// than one category), followed by its visible formats.
std::vector<FormatListItem> BuildFormatList(const CMediaFormatCatalog& catalog);

// The "Format Settings" dialog without its widgets: the format and preset
// lists, the groups of the shown preset, the preset that matches what the
// groups say, and what OK stores. Nothing in the catalogue changes before
// Commit.
class CFormatSettingsLogic final {
 public:
  explicit CFormatSettingsLogic(CMediaFormatCatalog& catalog);

  // Selects the format with that key (else the first format) and the preset
  // of that name ("Custom" for the Custom item; else the first preset).
  void Init(const QString& formatKey, const QString& presetName);

  const std::vector<FormatListItem>& FormatItems() const { return m_formats; }
  int FormatPosition() const { return m_formatPos; }
  CMediaFormat* Format() const;
  // The user chose a format: a heading gives the next format; the preset is
  // the one last chosen for it, or its default.
  void SelectFormat(int position);

  // The names of the format's presets and a last "Custom".
  QStringList PresetItems() const;
  int CustomItemIndex() const { return m_customItem; }
  int PresetPosition() const { return m_presetPos; }
  // The user chose a preset: its settings are shown.
  void SelectPreset(int position);
  // The name of the selected preset item ("Custom" for the Custom item).
  QString PresetName() const;

  CPresetEditor& Editor() { return m_editor; }
  const CPresetEditor& Editor() const { return m_editor; }
  // After any change in the groups: the first preset with the same
  // settings, else the Custom item.
  void Rematch();

  // OK: the groups' settings become the format's Custom preset and the
  // catalogue is marked modified. False, with nothing changed, when a custom
  // edit does not hold a whole number.
  bool Commit(PresetEditError* error = nullptr);

 private:
  void SelectFormatAt(int position, int presetPosition);
  const CMediaPreset* PresetAt(int position) const;

  CMediaFormatCatalog& m_catalog;
  std::vector<FormatListItem> m_formats;
  int m_formatPos = -1;
  int m_presetPos = -1;
  int m_customItem = -1;
  CPresetEditor m_editor;
};
