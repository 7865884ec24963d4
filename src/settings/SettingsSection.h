#pragma once

#include <QString>

class QSettings;

// One stored section of the settings: a group of the per-user store
// ("Settings", "Settings/Convert", ...). Values are plain integers and texts;
// booleans are written as 0 or 1. A value that is missing or of another type
// reads as the value the field already holds, so loading never fails.
class CSettingsSection {
 public:
  virtual ~CSettingsSection() = default;
  CSettingsSection(const CSettingsSection&) = delete;
  CSettingsSection& operator=(const CSettingsSection&) = delete;

  // Reads every value of the section. Always 0.
  virtual int Load(const QSettings& storage) = 0;
  // Writes every value of the section; write errors are ignored.
  virtual void Save(QSettings& storage) const = 0;

  const QString& SectionName() const { return m_section; }

 protected:
  explicit CSettingsSection(QString section);

  // Full key of a value of this section.
  QString Key(const char* name) const;
  int ReadInt(const QSettings& storage, const char* name, int fallback) const;
  // Any non-zero integer is on.
  bool ReadBool(const QSettings& storage, const char* name, bool fallback) const;
  QString ReadText(const QSettings& storage, const char* name, const QString& fallback) const;
  void WriteInt(QSettings& storage, const char* name, int value) const;
  void WriteBool(QSettings& storage, const char* name, bool value) const;
  void WriteText(QSettings& storage, const char* name, const QString& value) const;

 private:
  QString m_section;
};

// Typed reads of one stored value by its full key; the fallback when it is
// missing or of another type.
int ReadStoredInt(const QSettings& storage, const QString& key, int fallback);
QString ReadStoredText(const QSettings& storage, const QString& key, const QString& fallback);
