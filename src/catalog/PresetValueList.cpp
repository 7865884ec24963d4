/*
 * Keeps the rows, the selection and the edit text of one value combo box, and converts between
 * frame-rate text and ratios. Fill rebuilds everything from a codec and picks a row; Select and
 * SetCustomText then change the choice, and Read or ReadLenient gives the value back. m_kind
 * decides how values are compared, written and parsed, so Fill sets it before doing any of that. A
 * list row returns its stored value, so rounding in the edit text affects only a custom choice.
 */
#include "catalog/PresetValueList.h"

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"
#include "services/TextFormat.h"

#include <climits>
#include <cmath>

namespace {

QString ItemText(PresetValueKind kind, const PresetValue& v)
{
  switch (kind) {
    case PresetValueKind::Resolution:
      return FormatResolution(v.first, v.second, "%d x %d", kValueAutoForZero);
    case PresetValueKind::FrameRate:
      return FormatFrameRate(v.first, v.second, "%.3f", kValueAutoForZero);
    case PresetValueKind::VideoBitRate:
    case PresetValueKind::AudioBitRate:
      return FormatBitRate(v.first, "%.3f", kValueAutoForZero);
    case PresetValueKind::Channels:
      return FormatChannels(v.first, kValueAutoForZero);
    case PresetValueKind::SampleRate:
      return FormatSampleRate(v.first, "%d", kValueAutoForZero);
  }
  return {};
}

// A whole, non-negative number of int range made of digits only.
bool ReadDigits(const QString& text, int& value)
{
  // `value` is written only on success; ReadLenient relies on that to keep its 0 for a bad edit.
  const QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  for (const QChar c : t) {
    // Checked by hand because toLongLong would also accept a sign.
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  }
  bool ok = false;
  // 2147483648 still fits 64 bits and is refused by the INT_MAX test; a number too long even for
  // 64 bits clears `ok`.
  const qlonglong v = t.toLongLong(&ok);
  if (!ok || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

std::vector<PresetValue> Scalars(const std::vector<int>& list)
{
  std::vector<PresetValue> values;
  for (int v : list)
    values.push_back({v, 0});
  return values;
}

}  // namespace

void CPresetValueList::Clear()
{
  m_items.clear();
  m_customIndex = -1;
  m_selected = -1;
  m_default = {};
  m_custom[0].clear();
  m_custom[1].clear();
}

void CPresetValueList::Fill(PresetValueKind kind, const CMediaCodec* codec, PresetValue current)
{
  // Clearing first means that each early return below leaves an empty list with nothing selected.
  Clear();
  m_kind = kind;
  if (!codec)
    return;
  std::vector<PresetValue> values;
  bool free = false;
  // A kind that does not fit the codec's class ends in an empty list. Bit rates come from the base
  // class and need neither cast.
  const auto* video = dynamic_cast<const CVideoCodec*>(codec);
  const auto* audio = dynamic_cast<const CAudioCodec*>(codec);
  switch (kind) {
    case PresetValueKind::Resolution:
      if (!video)
        return;
      for (const MediaSize& s : video->resolutions)
        values.push_back({s.width, s.height});
      m_default = {video->defaultSize.width, video->defaultSize.height};
      free = (codec->flags & CODEC_ANY_SIZE) != 0;
      break;
    case PresetValueKind::FrameRate:
      if (!video)
        return;
      for (const MediaRatio& r : video->frameRates)
        values.push_back({r.num, r.den});
      m_default = {video->defaultFrameRate.num, video->defaultFrameRate.den};
      free = (codec->flags & CODEC_ANY_RATE) != 0;
      break;
    case PresetValueKind::VideoBitRate:
    case PresetValueKind::AudioBitRate:
      values = Scalars(codec->bitRates);
      m_default = {codec->defaultBitRate, 0};
      free = (codec->flags & CODEC_ANY_BITRATE) != 0;
      break;
    case PresetValueKind::Channels:
      if (!audio)
        return;
      values = Scalars(audio->channelList);
      // `free` stays false here, so channels get no "Custom" row.
      m_default = {audio->defaultChannels, 0};
      break;
    case PresetValueKind::SampleRate:
      if (!audio)
        return;
      values = Scalars(audio->sampleRates);
      m_default = {audio->defaultSampleRate, 0};
      free = (codec->flags & CODEC_ANY_RATE) != 0;
      break;
  }
  for (const PresetValue& v : values)
    m_items.push_back({ItemText(kind, v), v});
  if (free) {
    m_customIndex = Count();
    m_items.push_back({QStringLiteral("Custom"), {}});
  }

  // The "Custom" row is skipped because its stored value is only an empty placeholder, which a
  // `current` of zero would otherwise match.
  for (int i = 0; i < Count(); ++i) {
    if (i != m_customIndex && SameValue(m_items[i].value, current)) {
      Select(i);
      return;
    }
  }
  // Selected directly, since Select could replace the edits just written: for a current size of
  // 1280 x 0 it would see height 0 and put in the default size.
  if (m_customIndex >= 0) {
    WriteEdits(current);
    m_selected = m_customIndex;
    return;
  }
  for (int i = 0; i < Count(); ++i) {
    if (SameValue(m_items[i].value, m_default)) {
      Select(i);
      return;
    }
  }
  // Reached when the default is not among the rows either. On an empty list Select does nothing
  // and the selection stays -1.
  Select(0);
}

QString CPresetValueList::Text(int index) const
{
  return index >= 0 && index < Count() ? m_items[index].text : QString();
}

PresetValue CPresetValueList::Value(int index) const
{
  return index >= 0 && index < Count() ? m_items[index].value : PresetValue();
}

void CPresetValueList::Select(int index)
{
  if (index < 0 || index >= Count())
    return;
  m_selected = index;
  // The edits follow each list choice, so "Custom" starts from the last one: after 640 x 480 they
  // hold 640 and 480.
  if (index != m_customIndex) {
    WriteEdits(m_items[index].value);
    return;
  }
  // Coming from a 0 x 0 row, the height edit holds "0", so the default size is offered instead. A
  // 0/0 frame rate likewise leaves an empty edit.
  if (m_kind == PresetValueKind::Resolution) {
    int height = 0;
    if (!ReadDigits(m_custom[1], height) || height == 0)
      WriteEdits(m_default);
  } else if (m_kind == PresetValueKind::FrameRate && m_custom[0].trimmed().isEmpty()) {
    WriteEdits(m_default);
  }
}

bool CPresetValueList::Read(PresetValue& value, int* badPart) const
{
  // With nothing selected, Value(-1) yields 0/0 and the read still succeeds.
  if (!IsCustom()) {
    value = Value(m_selected);
    return true;
  }
  if (m_kind == PresetValueKind::FrameRate) {
    const MediaRatio rate = ParseFrameRateText(m_custom[0]);
    value = {rate.num, rate.den};
    return true;
  }
  // Read into a local, so a bad second part does not leave `value` half changed.
  PresetValue v;
  for (int part = 0; part < EditCount(); ++part) {
    if (!ReadDigits(m_custom[part], part == 0 ? v.first : v.second)) {
      if (badPart)
        *badPart = part;
      return false;
    }
  }
  value = v;
  return true;
}

PresetValue CPresetValueList::ReadLenient() const
{
  PresetValue value;
  // A frame rate always returns here. Digit edits may go on: "640" and "x" give 640 and 0.
  if (Read(value))
    return value;
  // What the edits hold as far as they are numbers; an empty edit counts as 0.
  ReadDigits(m_custom[0], value.first);
  if (EditCount() == 2)
    ReadDigits(m_custom[1], value.second);
  return value;
}

bool CPresetValueList::SameValue(const PresetValue& a, const PresetValue& b) const
{
  if (m_kind == PresetValueKind::FrameRate)
    return FrameRatesMatch({a.first, a.second}, {b.first, b.second});
  if (m_kind == PresetValueKind::Resolution)
    return a == b;
  // For scalars `second` carries no meaning and is ignored.
  return a.first == b.first;
}

void CPresetValueList::WriteEdits(const PresetValue& value)
{
  if (m_kind == PresetValueKind::FrameRate) {
    m_custom[0] = FrameRateEditText({value.first, value.second});
    m_custom[1].clear();
    return;
  }
  m_custom[0] = QString::number(value.first);
  m_custom[1] = m_kind == PresetValueKind::Resolution ? QString::number(value.second) : QString();
}

QString FrameRateEditText(MediaRatio rate)
{
  return FormatFrameRate(rate.num, rate.den, "%.3f", kValueBare);
}

MediaRatio ParseFrameRateText(const QString& text)
{
  const QString t = text.trimmed();
  const qsizetype point = t.indexOf(QLatin1Char('.'));
  int whole = 0;
  if (point < 0) {
    if (!ReadDigits(t, whole) || whole == 0)
      return {};
    return {whole, 1};
  }
  // Read as text, not as a double, so that 23.976 is exactly 23976/1000.
  const QString wholeText = t.left(point);
  QString fraction = t.mid(point + 1);
  // One side of the point may be empty, but not both: ".5" gives 500/1000 and "25." gives
  // 25000/1000.
  if (!wholeText.isEmpty() && !ReadDigits(wholeText, whole))
    return {};
  if (fraction.isEmpty() && wholeText.isEmpty())
    return {};
  // The whole fraction is checked before it is cut, so "23.976x" fails although the x lies past
  // the third digit.
  for (const QChar c : fraction) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return {};
  }
  // Pads or cuts to exactly three digits: "5" becomes "500" and "97602" becomes "976".
  fraction = fraction.left(3).leftJustified(3, QLatin1Char('0'));
  int thousandths = 0;
  // Tests for overflow before multiplying: 2147483.647 just fits, while for 2147483.648 the limit
  // drops to 2147482 and the text is refused.
  if (!ReadDigits(fraction, thousandths) || whole > (INT_MAX - thousandths) / 1000)
    return {};
  const int num = whole * 1000 + thousandths;
  // "0.009" gives 9 and is refused; "0.01" gives 10 and becomes 10/1000.
  if (num <= 9)
    return {};
  return {num, 1000};
}

bool FrameRatesMatch(MediaRatio a, MediaRatio b)
{
  // 30000/1001 is about 29.97003, so it matches 29970/1000. A zero in either rate skips the
  // division, so 30/1 and 0/0 are compared pairwise and differ.
  if (a.num != 0 && a.den != 0 && b.num != 0 && b.den != 0)
    return std::fabs(static_cast<double>(a.num) / a.den - static_cast<double>(b.num) / b.den) < 0.001;
  return a == b;
}
