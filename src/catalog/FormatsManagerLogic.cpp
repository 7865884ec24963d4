/*
 * Edits a format catalogue's presets and visibility for whichever item is selected. The
 * constructor copies each item's MEDIA_HIDDEN bit into a hash, the check box calls work on that
 * copy, and Close writes it back into the flags. Row queries and single-format edits go through
 * SelectedFormat, so with a category or nothing selected they change nothing and report false,
 * null, 0 or -1. An insert, delete or move shifts rows, so row numbers taken before one have to be
 * read again.
 */
#include "catalog/FormatsManagerLogic.h"

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"

#include <algorithm>
#include <functional>

CFormatsManagerLogic::CFormatsManagerLogic(CMediaFormatCatalog& catalog) : m_catalog(catalog)
{
  for (const auto& category : catalog.categories) {
    m_checked.insert(category.get(), !(category->flags & MEDIA_HIDDEN));
    for (const auto& format : category->formats)
      m_checked.insert(format.get(), !(format->flags & MEDIA_HIDDEN));
  }
}

CFormatsManagerLogic::~CFormatsManagerLogic() = default;

bool CFormatsManagerLogic::IsChecked(const CMediaItem* item) const
{
  return m_checked.value(item, false);
}

void CFormatsManagerLogic::SetChecked(const CMediaItem* item, bool checked)
{
  // operator[] would add an unknown key, so this test keeps the hash to the items the constructor
  // found. Others go on reading as unchecked.
  if (m_checked.contains(item))
    m_checked[item] = checked;
}

void CFormatsManagerLogic::Select(CMediaItem* item)
{
  m_selected = item;
}

CMediaFormat* CFormatsManagerLogic::SelectedFormat() const
{
  if (!m_selected || (m_selected->flags & MEDIA_CATEGORY))
    return nullptr;
  // The cast is not checked at run time: a selected item without MEDIA_CATEGORY has to be a
  // CMediaFormat.
  return static_cast<CMediaFormat*>(m_selected);
}

int CFormatsManagerLogic::RowCount() const
{
  const CMediaFormat* format = SelectedFormat();
  return format ? static_cast<int>(format->presets.size()) : 0;
}

// The bounds check the other methods lean on: the -1 that FirstRow and DefaultRow give for "none"
// comes back as null. Without a format RowCount is 0, so SelectedFormat is not dereferenced.
const CMediaPreset* CFormatsManagerLogic::Row(int row) const
{
  return row >= 0 && row < RowCount() ? SelectedFormat()->presets[row].get() : nullptr;
}

int CFormatsManagerLogic::DefaultRow() const
{
  const CMediaFormat* format = SelectedFormat();
  if (!format || format->defaultPresetIndex < 0 || format->defaultPresetIndex >= RowCount())
    return -1;
  return format->defaultPresetIndex;
}

bool CFormatsManagerLogic::ValidRows(const QList<int>& rows) const
{
  if (rows.isEmpty())
    return false;
  for (int row : rows) {
    if (!Row(row))
      return false;
  }
  return true;
}

// The lowest row number, whatever the order of selection: {4, 2, 7} gives 2.
int CFormatsManagerLogic::FirstRow(const QList<int>& rows)
{
  return rows.isEmpty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

bool CFormatsManagerLogic::CanDelete(const QList<int>& rows) const
{
  if (!ValidRows(rows))
    return false;
  for (int row : rows) {
    if (Row(row)->useCount != 0)
      return false;
  }
  return true;
}

bool CFormatsManagerLogic::CanMoveUp(const QList<int>& rows) const
{
  return ValidRows(rows) && FirstRow(rows) > 0;
}

bool CFormatsManagerLogic::CanMoveDown(const QList<int>& rows) const
{
  return ValidRows(rows) && FirstRow(rows) < RowCount() - 1;
}

std::unique_ptr<CMediaPreset> CFormatsManagerLogic::NewPreset(const QList<int>& selectedRows) const
{
  auto preset = std::make_unique<CMediaPreset>();
  const CMediaFormat* format = SelectedFormat();
  if (!format)
    return preset;
  // An empty selection gives row -1 and so a null source, which leads on to the default preset.
  const CMediaPreset* source = Row(FirstRow(selectedRows));
  if (!source)
    source = Row(DefaultRow());
  if (source)
    format->InitPreset(*preset, source->record);
  // Set after InitPreset, which overwrites the whole record including its name.
  preset->record.name = QStringLiteral("New Preset");
  return preset;
}

int CFormatsManagerLogic::InsertPreset(std::unique_ptr<CMediaPreset> preset, const QList<int>& selectedRows)
{
  CMediaFormat* format = SelectedFormat();
  if (!format || !preset)
    return -1;
  const int first = FirstRow(selectedRows);
  const int row = Row(first) ? first + 1 : RowCount();
  format->presets.insert(format->presets.begin() + row, std::move(preset));
  // RowCount already includes the new preset, hence the - 1. With 3 presets, default 2 and an
  // insert at row 2, the default moves to 3. In an empty list 0 < 0 fails, so the new preset at
  // row 0 is the default.
  if (format->defaultPresetIndex >= row && format->defaultPresetIndex < RowCount() - 1)
    ++format->defaultPresetIndex;
  return row;
}

void CFormatsManagerLogic::DeleteRows(QList<int> rows)
{
  CMediaFormat* format = SelectedFormat();
  if (!format)
    return;
  // Erasing from the highest row down keeps the lower numbers valid, and a repeated row would
  // otherwise delete the preset that slid into its place.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Remembered by address because the indexes shift. A deleted default lives on in m_removed, so
  // its address cannot turn up in the list again and the index stays 0.
  const CMediaPreset* defaultPreset = Row(DefaultRow());
  for (int row : rows) {
    if (!Row(row))
      continue;
    m_removed.push_back(std::move(format->presets[row]));
    format->presets.erase(format->presets.begin() + row);
  }
  format->defaultPresetIndex = 0;
  for (int row = 0; row < RowCount(); ++row) {
    if (Row(row) == defaultPreset)
      format->defaultPresetIndex = row;
  }
}

void CFormatsManagerLogic::SetDefaultRow(int row)
{
  if (CMediaFormat* format = SelectedFormat(); format && Row(row))
    format->defaultPresetIndex = row;
}

int CFormatsManagerLogic::Swap(int row, int other)
{
  CMediaFormat* format = SelectedFormat();
  if (!format || !Row(row) || !Row(other))
    return -1;
  std::swap(format->presets[row], format->presets[other]);
  // The index follows its preset: with default 1, swapping rows 1 and 0 makes it 0.
  if (format->defaultPresetIndex == row)
    format->defaultPresetIndex = other;
  else if (format->defaultPresetIndex == other)
    format->defaultPresetIndex = row;
  return other;
}

int CFormatsManagerLogic::MoveUp(const QList<int>& rows)
{
  if (!CanMoveUp(rows))
    return -1;
  const int row = FirstRow(rows);
  return Swap(row, row - 1);
}

int CFormatsManagerLogic::MoveDown(const QList<int>& rows)
{
  if (!CanMoveDown(rows))
    return -1;
  const int row = FirstRow(rows);
  return Swap(row, row + 1);
}

void CFormatsManagerLogic::ResetFormat(CMediaFormat& format)
{
  // Moved out before the reload, since SetPresets clears the list and would destroy presets that a
  // page may still point at.
  for (auto& preset : format.presets)
    m_removed.push_back(std::move(preset));
  format.presets.clear();
  format.LoadBuiltInPresets();
}

void CFormatsManagerLogic::Reset()
{
  if (CMediaFormat* format = SelectedFormat())
    ResetFormat(*format);
}

void CFormatsManagerLogic::ResetAll()
{
  for (const auto& category : m_catalog.categories) {
    for (const auto& format : category->formats)
      ResetFormat(*format);
  }
}

int CFormatsManagerLogic::Close()
{
  for (const auto& category : m_catalog.categories) {
    // Just the MEDIA_HIDDEN bit is rewritten; the item's other flags pass through.
    category->flags = IsChecked(category.get()) ? category->flags & ~MEDIA_HIDDEN : category->flags | MEDIA_HIDDEN;
    for (const auto& format : category->formats)
      format->flags = IsChecked(format.get()) ? format->flags & ~MEDIA_HIDDEN : format->flags | MEDIA_HIDDEN;
  }
  m_catalog.modified = 1;
  return m_catalog.Save();
}
