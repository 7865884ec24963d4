#pragma once

#include "catalog/MediaPreset.h"
#include "catalog/PresetValueList.h"

#include <QString>
#include <QStringList>

class CMediaFormat;

// Where a preset could not be built: the list whose custom edit is at fault
// and which of its edits, with the message for the user.
struct PresetEditError {
  PresetValueKind list = PresetValueKind::Resolution;
  int part = 0;
  QString message;
};

// The video and audio groups of the format settings and preset dialogs
// without their widgets: codec choices, value lists, the two stream boxes
// and the "Same quality as source" boxes of one preset of one format, and
// the preset they add up to.
class CPresetEditor final {
 public:
  enum Stream { kVideo = 0, kAudio = 1 };

  // Shows the preset's settings; the format's default codec stands in for
  // a codec the preset does not name.
  void Load(const CMediaFormat& format, const CMediaPreset& preset);
  const CMediaFormat* Format() const { return m_format; }
  // The preset last loaded; its values refill the lists when a codec changes.
  const CMediaPreset& Shown() const { return m_shown; }

  bool HasStream(Stream stream) const;
  QStringList CodecNames(Stream stream) const;
  int CodecIndex(Stream stream) const { return m_codec[stream]; }
  void SetCodec(Stream stream, int index);

  bool IsOn(Stream stream) const { return m_on[stream]; }
  void SetOn(Stream stream, bool on) { m_on[stream] = on; }
  bool SameQuality(Stream stream) const { return m_sameQuality[stream]; }
  void SetSameQuality(Stream stream, bool on) { m_sameQuality[stream] = on; }

  CPresetValueList& List(PresetValueKind kind) { return m_lists[static_cast<int>(kind)]; }
  const CPresetValueList& List(PresetValueKind kind) const { return m_lists[static_cast<int>(kind)]; }
  static Stream StreamOf(PresetValueKind kind);

  // The group frame: the format has the stream.
  bool GroupEnabled(Stream stream) const { return HasStream(stream); }
  // Codecs, lists, edits and "Same quality": the stream is on.
  bool ControlsEnabled(Stream stream) const { return HasStream(stream) && m_on[stream]; }
  // A stream box can be switched only while the other stream is on, so one
  // always stays; a locked stream keeps its box.
  bool CheckEnabled(Stream stream) const;

  // The preset the groups add up to, on top of the shown one (its name,
  // aspect, profiles and the values of a stream that is off stay). False,
  // with the error, when a custom edit does not hold a whole number.
  bool Build(CMediaPreset& out, PresetEditError* error = nullptr) const;
  // As Build, reading a bad custom edit as 0: what matching sees while the
  // user types.
  CMediaPreset BuildLenient() const;

  // The refusal of a preset name for the format, or an empty text when the
  // name can be used: not empty, not "Custom", not the name of another
  // preset of the format (ignoring case, as presets are found by name).
  static QString CheckPresetName(const CMediaFormat& format, const CMediaPreset* self, const QString& name);

 private:
  void FillLists(Stream stream);
  bool BuildInto(CMediaPreset& out, bool strict, PresetEditError* error) const;

  const CMediaFormat* m_format = nullptr;
  CMediaPreset m_shown;
  int m_codec[2] = {-1, -1};
  bool m_on[2] = {false, false};
  bool m_sameQuality[2] = {false, false};
  CPresetValueList m_lists[6];
};
