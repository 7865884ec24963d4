#include "MergeSettings.h"

// Column 1 (order number) is fixed at 28; "Location" takes the rest.
CMergeSettings::CMergeSettings() : CPageSettings(QStringLiteral("Settings/Merge"), {28, 200, -1}) {}

int CMergeSettings::Load(const QSettings& storage)
{
  LoadPageValues(storage);
  LoadColumnWidths(storage);
  return 0;
}

void CMergeSettings::Save(QSettings& storage) const
{
  SavePageValues(storage);
  WriteInt(storage, "ListWidth", m_listWidth);
  SaveColumnWidths(storage);
}
