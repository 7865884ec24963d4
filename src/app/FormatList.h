#pragma once

#include "catalog/FormatSettingsLogic.h"

#include <QString>

#include <vector>

class CMediaFormat;
class CMediaFormatCatalog;
class CMediaPreset;

// The item of the format whose key equals `key` ignoring case; else item 1
// when the list starts with a header, item 0 for a one-item list, -1 when empty.
int InitialFormatItem(const std::vector<FormatListItem>& items, const QString& key);

// The first format item at or after `index`; -1 when none follows.
int NextFormatItem(const std::vector<FormatListItem>& items, int index);
// The format of an item; null for a category heading.
CMediaFormat* FormatOfItem(const FormatListItem& item);

// One item of the preset drop-down: the format's presets by label ("name\tsize",
// the name alone when it is the size), then "Custom" when the format has a
// Custom preset.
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
