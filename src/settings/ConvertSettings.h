#pragma once

#include <QString>

#include "PageSettings.h"

// What the convert page remembers: the chosen output format and preset, its
// check boxes, the last file and folder choices and its column widths.
class CConvertSettings final : public CPageSettings {
 public:
  static constexpr int kColumnCount = 4;

  CConvertSettings();

  int Load(const QSettings& storage) override;
  void Save(QSettings& storage) const override;

  // Key of the last chosen output format ("VF_mp4", ...); empty when none.
  const QString& MediaFormatId() const { return m_mediaFormatId; }
  void SetMediaFormatId(const QString& key) { m_mediaFormatId = key; }
  const QString& MediaFormatPresetName() const { return m_mediaFormatPresetName; }
  void SetMediaFormatPresetName(const QString& name) { m_mediaFormatPresetName = name; }

 private:
  QString m_mediaFormatId;
  QString m_mediaFormatPresetName;
};
