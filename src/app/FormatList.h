#pragma once

#include <QString>

#include <vector>

class CMediaFormat;
class CMediaFormatCatalog;
class CMediaPreset;

// One item of the format drop-down: a category header or a format.
struct FormatListItem {
  bool header = false;
  QString name;       // category or format name
  QString extension;  // with its dot; empty for a header
  CMediaFormat* format = nullptr;
};

// The visible formats by category, with a header per category when there is
// more than one category that shows formats.
std::vector<FormatListItem> BuildFormatList(const CMediaFormatCatalog& catalog);

// The item of the format whose key equals `key` ignoring case; else item 1
// when the list starts with a header, item 0 for a one-item list, -1 when empty.
int InitialFormatItem(const std::vector<FormatListItem>& items, const QString& key);

// The first format item at or after `index`; -1 when none follows.
int NextFormatItem(const std::vector<FormatListItem>& items, int index);

// One item of the preset drop-down: the format's presets by label, then "Custom"
// when the format has a Custom preset.
struct PresetListItem {
  QString label;
  CMediaPreset* preset = nullptr;
  bool custom = false;
};
std::vector<PresetListItem> BuildPresetList(const CMediaFormat& format);

// The item that shows the preset found by name (the catalogue's lookup rules:
// "Custom" gives Custom, an unknown name the first preset); 0 when nothing matches.
int PresetItemByName(const CMediaFormat& format, const std::vector<PresetListItem>& items, const QString& name);
// The preset item a format shows when it is chosen: the index the page
// remembered for it (-1 none), else the format's default preset.
int PresetItemOnFormatChange(const CMediaFormat& format, int remembered, int itemCount);
