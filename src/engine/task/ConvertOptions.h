#pragma once

#include <QString>

inline constexpr int kOptionSameFolder = 0x1;  // bit 0 of CConvertOptions::flags

// What the user chose for one task: destination, format and preset, and the
// per-task edits. Times are milliseconds.
class CConvertOptions final {
 public:
  void Reset() { *this = CConvertOptions(); }

  int flags = 0;
  QString outputFolder;
  QString outputSubfolder;
  QString outputName;
  QString formatKey;
  QString presetKey;
  int cutStart = 0;  // 0 = from the beginning
  int cutEnd = -1;   // -1 = to the end
  int rotate = 0;    // 0, 90, 180 or 270
  int flipHorizontal = 0;
  int flipVertical = 0;
  int grayscale = 0;
  int negate = 0;
  int volumePercent = 100;
  // Streams may be copied instead of encoded when nothing asks them to change
  // (the "StreamCopy" setting, copied in when the batch starts).
  bool streamCopy = false;
};
