#pragma once

#include "catalog/MediaTypes.h"

#include <QString>

class CAudioCodec;
class CVideoCodec;

// One preset of a format: its record and the format's codec objects that the
// record's codec keys name (not owned; null when missing).
class CMediaPreset {
 public:
  // The video and audio parts as the format settings and the lists show them.
  void DescribePreset(QString& videoText, QString& audioText) const;

  MediaPresetRecord record;
  CVideoCodec* videoCodec = nullptr;
  CAudioCodec* audioCodec = nullptr;
  int useCount = 0;  // page selections currently showing this preset
};

// The list text of a preset: its name, with the frame size (or the audio bit
// rate) after it in parentheses, or after a tab when tabbed.
QString GetPresetLabel(const CMediaPreset& preset, bool tabbed);
