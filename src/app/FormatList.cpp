/*
 * Links the catalogue's formats and presets to positions in two lists. InitialFormatItem and
 * NextFormatItem pick a row of the format list, and FormatOfItem gives the format behind it.
 * BuildPresetList makes that format's preset rows, which PresetItemByName and
 * PresetItemOnFormatChange then index.
 */
#include "FormatList.h"

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "catalog/MediaTypes.h"

CMediaFormat* FormatOfItem(const FormatListItem& item)
{
  // The cast rests on isCategory alone, so the flag must be set on every heading.
  return item.isCategory ? nullptr : static_cast<CMediaFormat*>(item.item);
}

int InitialFormatItem(const std::vector<FormatListItem>& items, const QString& key)
{
  if (items.empty())
    return -1;
  if (!key.isEmpty()) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].isCategory && items[i].item->key.compare(key, Qt::CaseInsensitive) == 0)
        return static_cast<int>(i);
    }
  }
  return items.size() == 1 ? 0 : 1;
}

int NextFormatItem(const std::vector<FormatListItem>& items, int index)
{
  // A negative index searches from the top.
  for (int i = std::max(index, 0); i < static_cast<int>(items.size()); ++i) {
    if (!items[i].isCategory)
      return i;
  }
  return -1;
}

std::vector<PresetListItem> BuildPresetList(const CMediaFormat& format)
{
  std::vector<PresetListItem> items;
  for (const auto& preset : format.presets) {
    // Name, tab, size; a preset named after its size shows it once.
    QString label = GetPresetLabel(*preset, true);
    const qsizetype tab = label.indexOf(QLatin1Char('\t'));
    // "720p\t720p" has its tab at 4 and equal halves, so it becomes "720p".
    if (tab >= 0 && label.left(tab) == label.mid(tab + 1))
      label.truncate(tab);
    // The item borrows the pointer: the format must outlive the list.
    items.push_back({label, preset.get(), false});
  }
  if (format.customPreset)
    items.push_back({QStringLiteral("Custom"), format.customPreset.get(), true});
  return items;
}

int PresetItemByName(const CMediaFormat& format, const std::vector<PresetListItem>& items, const QString& name)
{
  const CMediaPreset* wanted = format.FindPreset(name);
  for (size_t i = 0; i < items.size(); ++i) {
    // Compares addresses, so the items must have been built from this same format.
    if (items[i].preset == wanted)
      return static_cast<int>(i);
  }
  return 0;
}

int PresetItemOnFormatChange(const CMediaFormat& format, int remembered, int itemCount)
{
  if (remembered >= 0 && remembered < itemCount)
    return remembered;
  const int index = format.defaultPresetIndex;
  return index >= 0 && index < itemCount ? index : 0;
}
