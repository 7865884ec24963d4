#pragma once

#include "catalog/MediaTypes.h"

#include <QString>

#include <vector>

class CMediaCodec;

// The quantities a settings dialog offers a list for.
enum class PresetValueKind { Resolution, FrameRate, VideoBitRate, Channels, SampleRate, AudioBitRate };

// One value of a list: a scalar in `first`; a size as width, height; a rate
// as numerator, denominator.
struct PresetValue {
  int first = 0;
  int second = 0;
  friend bool operator==(const PresetValue&, const PresetValue&) = default;
};

// The choices of one value combo box of the settings dialogs: the codec's
// list ("Auto" for zero), a last "Custom" item when the codec takes free
// values, and the text of the custom edit(s) beside the combo.
class CPresetValueList final {
 public:
  void Clear();
  // Lists the codec's values for the kind and selects `current`: its own
  // item, else "Custom" holding it, else the codec's default, else the first.
  // A null codec gives an empty list.
  void Fill(PresetValueKind kind, const CMediaCodec* codec, PresetValue current);

  PresetValueKind Kind() const { return m_kind; }
  int Count() const { return static_cast<int>(m_items.size()); }
  QString Text(int index) const;
  PresetValue Value(int index) const;
  int CustomIndex() const { return m_customIndex; }
  int Selected() const { return m_selected; }
  bool IsCustom() const { return m_selected >= 0 && m_selected == m_customIndex; }
  // Resolution has two edits (width, height); the others one.
  int EditCount() const { return m_kind == PresetValueKind::Resolution ? 2 : 1; }
  // Free text for the frame rate, digits for the others.
  bool EditTakesDigitsOnly() const { return m_kind != PresetValueKind::FrameRate; }

  // A list item writes its value into the edit; "Custom" keeps the edit's
  // text, or fills an empty size or frame rate with the codec's default.
  void Select(int index);
  const QString& CustomText(int part = 0) const { return m_custom[part == 1 ? 1 : 0]; }
  void SetCustomText(const QString& text, int part = 0) { m_custom[part == 1 ? 1 : 0] = text; }

  // The value the user chose. With "Custom" selected, a digits edit that
  // does not hold a whole number fails with `badPart` set to that edit
  // (lenient reading takes it as 0 instead); a frame-rate text that does not
  // parse is 0/0.
  bool Read(PresetValue& value, int* badPart = nullptr) const;
  PresetValue ReadLenient() const;

 private:
  struct Item {
    QString text;
    PresetValue value;
  };
  bool SameValue(const PresetValue& a, const PresetValue& b) const;
  void WriteEdits(const PresetValue& value);

  PresetValueKind m_kind = PresetValueKind::Resolution;
  std::vector<Item> m_items;
  int m_customIndex = -1;
  int m_selected = -1;
  PresetValue m_default;
  QString m_custom[2];
};

// The edit text of a frame rate: "29.97" for 30000/1001, empty for 0/0.
QString FrameRateEditText(MediaRatio rate);
// A typed frame rate: a whole number over 1; with a point, thousandths over
// 1000 (truncated); 0/0 for text that does not parse, for zero and for
// anything below 0.01.
MediaRatio ParseFrameRateText(const QString& text);
// Two frame rates as the preset comparison sees them: within 0.001 when both
// are given, otherwise pairwise equal.
bool FrameRatesMatch(MediaRatio a, MediaRatio b);
