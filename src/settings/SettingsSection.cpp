/*
 * Builds full keys from a section's short value names and moves integers, booleans and texts
 * between a QSettings store and the section. Reads go through the two free functions, which return
 * the caller's fallback when the stored value is missing or unusable. Writes build their keys the
 * same way, so a value written under a name is found by the read of that name.
 */
#include "SettingsSection.h"

#include <QSettings>
#include <QVariant>

#include <utility>

int ReadStoredInt(const QSettings& storage, const QString& key, int fallback)
{
  const QVariant value = storage.value(key);
  if (!value.isValid())
    return fallback;
  bool ok = false;
  // Text that holds a number counts as well: "12" gives 12, while "abc" clears ok and gives the
  // fallback.
  const int number = value.toInt(&ok);
  return ok ? number : fallback;
}

QString ReadStoredText(const QSettings& storage, const QString& key, const QString& fallback)
{
  const QVariant value = storage.value(key);
  // An integer value (a registry DWORD) is of another type, not a text.
  switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return value.toString();
    default:
      return fallback;
  }
}

CSettingsSection::CSettingsSection(QString section) : m_section(std::move(section)) {}

QString CSettingsSection::Key(const char* name) const
{
  return m_section + QLatin1Char('/') + QLatin1String(name);
}

int CSettingsSection::ReadInt(const QSettings& storage, const char* name, int fallback) const
{
  return ReadStoredInt(storage, Key(name), fallback);
}

bool CSettingsSection::ReadBool(const QSettings& storage, const char* name, bool fallback) const
{
  // The fallback travels as 1 or 0, so a missing value comes back as the same boolean.
  return ReadStoredInt(storage, Key(name), fallback ? 1 : 0) != 0;
}

QString CSettingsSection::ReadText(const QSettings& storage, const char* name, const QString& fallback) const
{
  return ReadStoredText(storage, Key(name), fallback);
}

void CSettingsSection::WriteInt(QSettings& storage, const char* name, int value) const
{
  storage.setValue(Key(name), value);
}

void CSettingsSection::WriteBool(QSettings& storage, const char* name, bool value) const
{
  storage.setValue(Key(name), value ? 1 : 0);
}

void CSettingsSection::WriteText(QSettings& storage, const char* name, const QString& value) const
{
  storage.setValue(Key(name), value);
}
