/*
 * Loads and saves the convert page's output format and preset, then leaves the shared values and
 * column widths to CPageSettings.
 */
#include "ConvertSettings.h"

// Column 1 (check box) is fixed at 40; "Input" and "Output" share the free width.
CConvertSettings::CConvertSettings() : CPageSettings(QStringLiteral("Settings/Convert"), {40, -1, -1, 160}) {}

int CConvertSettings::Load(const QSettings& storage)
{
  m_mediaFormatId = ReadText(storage, "MediaFormatID", m_mediaFormatId);
  m_mediaFormatPresetName = ReadText(storage, "MediaFormatPresetName", m_mediaFormatPresetName);
  LoadPageValues(storage);
  // A column whose default is -1 keeps sharing the free width until a stored width replaces it.
  LoadColumnWidths(storage);
  return 0;
}

void CConvertSettings::Save(QSettings& storage) const
{
  WriteText(storage, "MediaFormatID", m_mediaFormatId);
  WriteText(storage, "MediaFormatPresetName", m_mediaFormatPresetName);
  SavePageValues(storage);
  SaveColumnWidths(storage);
}
