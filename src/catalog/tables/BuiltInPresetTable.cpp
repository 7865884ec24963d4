/*
 * Joins the video, audio and device preset tables into one catalogue, which callers search by
 * format key or list as keys.
 */
#include "catalog/tables/BuiltInPresetParts.h"

#include <array>
#include <vector>

namespace {

// Catalogue order: video formats, audio formats, device formats.
constexpr std::size_t kGroupCount = 3;
const std::array<std::span<const BuiltInPresetTable>, kGroupCount>& Groups()
{
  // Built on the first call, then reused by both lookups below.
  static const std::array<std::span<const BuiltInPresetTable>, kGroupCount> groups = {
      VideoFormatPresetTables(), AudioFormatPresetTables(), DeviceFormatPresetTables()};
  return groups;
}

}  // namespace

std::span<const BuiltInPresetRow> BuiltInPresets(std::string_view formatKey)
{
  for (const auto& group : Groups()) {
    for (const BuiltInPresetTable& table : group) {
      if (formatKey == table.formatKey)
        return table.presets;
    }
  }
  return {};
}

std::span<const char* const> BuiltInPresetFormatKeys()
{
  // The vector is static because the returned span only points into it; a local one would leave
  // the span dangling.
  static const std::vector<const char*> keys = [] {
    std::vector<const char*> all;
    for (const auto& group : Groups()) {
      for (const BuiltInPresetTable& table : group)
        all.push_back(table.formatKey);
    }
    return all;
  }();
  return keys;
}
