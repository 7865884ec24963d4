/*
 * Keeps the state behind the format settings: which format and preset are selected, and the editor
 * holding the settings being changed. Init or SelectFormat settles on a format, which fixes the
 * position of the Custom item, and SelectPreset then loads a preset into the editor. After edits,
 * Rematch moves the selection to fit the editor without reloading it. Commit builds a preset from
 * the editor and writes it into the catalogue. The list entries point at the catalogue's own
 * objects, so those must outlive the list.
 */
#include "catalog/FormatSettingsLogic.h"

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"

#include <algorithm>

std::vector<FormatListItem> BuildFormatList(const CMediaFormatCatalog& catalog)
{
  std::vector<FormatListItem> items;
  // Hidden categories count here too: one visible and one hidden category still give a heading.
  const bool headings = catalog.categories.size() > 1;
  for (const auto& category : catalog.categories) {
    if (category->flags & MEDIA_HIDDEN)
      continue;
    std::vector<FormatListItem> formats;
    for (const auto& format : category->formats) {
      if (!(format->flags & MEDIA_HIDDEN))
        formats.push_back({format.get(), false, QStringLiteral("%1\t%2").arg(format->name, format->extension)});
    }
    // Checked before the heading is added, so no heading stands without formats under it.
    if (formats.empty())
      continue;
    if (headings)
      items.push_back({category.get(), true, category->name});
    items.insert(items.end(), formats.begin(), formats.end());
  }
  return items;
}

CFormatSettingsLogic::CFormatSettingsLogic(CMediaFormatCatalog& catalog) : m_catalog(catalog) {}

void CFormatSettingsLogic::Init(const QString& formatKey, const QString& presetName)
{
  m_formats = BuildFormatList(m_catalog);
  // With an unknown key this stays 0, which may be a heading; SelectFormatAt then moves on to the
  // first format.
  int formatPos = 0;
  for (int i = 0; i < static_cast<int>(m_formats.size()); ++i) {
    if (!m_formats[i].isCategory && m_formats[i].item->key.compare(formatKey, Qt::CaseInsensitive) == 0) {
      formatPos = i;
      break;
    }
  }
  SelectFormatAt(formatPos, 0);
  const CMediaFormat* format = Format();
  if (!format)
    return;
  int presetPos = 0;
  if (presetName.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
    presetPos = m_customItem;
  } else {
    for (int i = 0; i < static_cast<int>(format->presets.size()); ++i) {
      if (format->presets[i]->record.name.str().compare(presetName, Qt::CaseInsensitive) == 0) {
        presetPos = i;
        break;
      }
    }
  }
  SelectPreset(presetPos);
}

CMediaFormat* CFormatSettingsLogic::Format() const
{
  if (m_formatPos < 0 || m_formatPos >= static_cast<int>(m_formats.size()))
    return nullptr;
  // The cast holds because SelectFormatAt never leaves m_formatPos on a heading.
  return static_cast<CMediaFormat*>(m_formats[m_formatPos].item);
}

void CFormatSettingsLogic::SelectFormat(int position)
{
  SelectFormatAt(position, -1);
}

// A negative presetPosition asks for the format's last used preset, or its default when none was
// used yet. When no format follows the position, all three positions become -1.
void CFormatSettingsLogic::SelectFormatAt(int position, int presetPosition)
{
  const int count = static_cast<int>(m_formats.size());
  int pos = std::max(position, 0);
  while (pos < count && m_formats[pos].isCategory)
    ++pos;
  if (pos >= count) {
    m_formatPos = -1;
    m_presetPos = -1;
    m_customItem = -1;
    return;
  }
  m_formatPos = pos;
  const CMediaFormat* format = Format();
  // Custom comes right after the presets: with three of them at 0 to 2 it is item 3. It must be
  // set before SelectPreset, which relies on it.
  m_customItem = format->customPreset ? static_cast<int>(format->presets.size()) : -1;
  if (presetPosition < 0)
    presetPosition = format->lastPresetIndex >= 0 ? format->lastPresetIndex : format->defaultPresetIndex;
  SelectPreset(presetPosition);
}

QStringList CFormatSettingsLogic::PresetItems() const
{
  QStringList names;
  const CMediaFormat* format = Format();
  if (!format)
    return names;
  for (const auto& preset : format->presets)
    names << preset->record.name.str();
  if (format->customPreset)
    names << QStringLiteral("Custom");
  return names;
}

const CMediaPreset* CFormatSettingsLogic::PresetAt(int position) const
{
  const CMediaFormat* format = Format();
  if (!format)
    return nullptr;
  if (position >= 0 && position < static_cast<int>(format->presets.size()))
    return format->presets[position].get();
  if (position == m_customItem && format->customPreset)
    return format->customPreset.get();
  return nullptr;
}

void CFormatSettingsLogic::SelectPreset(int position)
{
  const CMediaFormat* format = Format();
  if (!format)
    return;
  // An unusable position, such as a remembered index beyond a shortened list, falls back to the
  // first preset, or to Custom when the format has no presets.
  if (!PresetAt(position))
    position = PresetAt(0) ? 0 : m_customItem;
  const CMediaPreset* preset = PresetAt(position);
  if (!preset)
    return;
  m_presetPos = position;
  m_editor.Load(*format, *preset);
}

QString CFormatSettingsLogic::PresetName() const
{
  // Without a Custom preset m_customItem is -1, so the first test keeps an empty selection from
  // being named "Custom".
  if (m_presetPos >= 0 && m_presetPos == m_customItem)
    return QStringLiteral("Custom");
  const CMediaPreset* preset = PresetAt(m_presetPos);
  return preset ? preset->record.name.str() : QString();
}

void CFormatSettingsLogic::Rematch()
{
  const CMediaFormat* format = Format();
  if (!format)
    return;
  // The lenient build lets matching go on while an edit field holds unfinished input; Commit uses
  // the strict one.
  const int index = format->IndexOfPreset(m_editor.BuildLenient());
  m_presetPos = index >= 0 ? index : m_customItem;
}

bool CFormatSettingsLogic::Commit(PresetEditError* error)
{
  CMediaFormat* format = Format();
  if (!format)
    return true;
  // Built into a local first, so a failed build leaves the catalogue untouched.
  CMediaPreset built;
  if (!m_editor.Build(built, error))
    return false;
  // Custom is the target even when a named preset is selected, so named presets keep their
  // settings. Only a format without Custom has its selected preset overwritten, and that one keeps
  // its name.
  CMediaPreset* target = format->customPreset ? format->customPreset.get() : nullptr;
  if (!target)
    target = const_cast<CMediaPreset*>(PresetAt(m_presetPos));
  if (!target)
    return true;
  if (target == format->customPreset.get()) {
    // The Custom preset stays recognisable in the file and in FindPreset.
    built.record.name = QStringLiteral("Custom");
    built.record.flags |= PRESET_CUSTOM;
  } else {
    built.record.name = target->record.name;
  }
  // The built preset replaces the target whole, so the use count has to be carried over first.
  built.useCount = target->useCount;
  *target = built;
  // Remembers the selected item, not the one written: with preset 1 matched, Custom is stored but
  // 1 is offered next time.
  format->lastPresetIndex = m_presetPos;
  m_catalog.modified = 1;
  return true;
}
