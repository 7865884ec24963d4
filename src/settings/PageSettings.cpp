/*
 * Keeps the values that both list pages share and moves them to and from the store. Derived
 * classes call the load and save helpers from their own Load and Save. Column widths live in a
 * vector whose size, set by the constructor, fixes the number of columns; public column numbers
 * start at 1, so column 3 is element 2.
 */
#include "PageSettings.h"

#include <QSettings>

#include <utility>

namespace {

QByteArray ColumnKey(int column)
{
  // Column 3 gives "ColumnWidth.3".
  return "ColumnWidth." + QByteArray::number(column);
}

}  // namespace

CPageSettings::CPageSettings(QString section, std::vector<int> columnWidths)
    : CSettingsSection(std::move(section)), m_columnWidths(std::move(columnWidths))
{
}

int CPageSettings::ColumnWidth(int column) const
{
  return column >= 1 && column <= ColumnCount() ? m_columnWidths[size_t(column - 1)] : 0;
}

void CPageSettings::SetColumnWidth(int column, int width)
{
  // Starts at 2, unlike ColumnWidth, to protect the fixed first column.
  if (column >= 2 && column <= ColumnCount())
    m_columnWidths[size_t(column - 1)] = width;
}

void CPageSettings::LoadPageValues(const QSettings& storage)
{
  m_sameAsInput = ReadBool(storage, "SameAsInput", m_sameAsInput);
  m_deleteSourceFiles = ReadBool(storage, "DeleteSourceFiles", m_deleteSourceFiles);
  m_lastFileFilterIndex = ReadInt(storage, "LastFileFilterIndex", m_lastFileFilterIndex);
  m_lastFileFilter = ReadText(storage, "LastFileFilter", m_lastFileFilter);
  m_lastInputFolder = ReadText(storage, "LastInputFolder", m_lastInputFolder);
  m_lastScanSubfolders = ReadBool(storage, "LastScanSubfolders", m_lastScanSubfolders);
}

void CPageSettings::SavePageValues(QSettings& storage) const
{
  WriteBool(storage, "SameAsInput", m_sameAsInput);
  WriteBool(storage, "DeleteSourceFiles", m_deleteSourceFiles);
  WriteInt(storage, "LastFileFilterIndex", m_lastFileFilterIndex);
  WriteText(storage, "LastFileFilter", m_lastFileFilter);
  WriteText(storage, "LastInputFolder", m_lastInputFolder);
  WriteBool(storage, "LastScanSubfolders", m_lastScanSubfolders);
}

void CPageSettings::LoadColumnWidths(const QSettings& storage)
{
  // Starts at 2 because column 1 is not stored.
  for (int column = 2; column <= ColumnCount(); ++column) {
    int& width = m_columnWidths[size_t(column - 1)];
    // The temporary key lives until the end of the statement, so the pointer stays valid during
    // the call.
    width = ReadInt(storage, ColumnKey(column).constData(), width);
  }
}

void CPageSettings::SaveColumnWidths(QSettings& storage) const
{
  for (int column = 2; column <= ColumnCount(); ++column)
    WriteInt(storage, ColumnKey(column).constData(), m_columnWidths[size_t(column - 1)]);
}
