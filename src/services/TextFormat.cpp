/*
 * Turns media values into the short texts shown to the user, and reads timecodes back into
 * milliseconds. Durations and timecodes share FormatClock, where bits of timeText choose the form;
 * the rate and size functions mostly pass a caller's printf format to Printf. Zero often means
 * "not set" and becomes either "Auto" or an empty text, depending on valueText.
 */
#include "TextFormat.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace {

QString Printf(const char* format, auto... args)
{
  // Longer results are cut to 127 characters. The format must match the argument types, as nothing
  // here checks it.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return QString::fromLatin1(buffer);
}

// "%.3f" output without trailing zeros and then without a trailing point.
QString TrimDecimals(QString text)
{
  // Without this test a whole number such as "100" would lose its zeros and read "1".
  if (!text.contains(QLatin1Char('.')))
    return text;
  while (text.endsWith(QLatin1Char('0')))
    text.chop(1);
  if (text.endsWith(QLatin1Char('.')))
    text.chop(1);
  return text;
}

// 3725500 ms gives "1:02:05.500" with milliseconds and, rounded, "1:02:06" without. Padding adds
// the leading zero of the first field only.
QString FormatClock(int64_t ms, unsigned timeText, bool padded)
{
  const bool secondsMode = (timeText & kTimeSeconds) != 0;
  const bool withMs = (timeText & kTimeWithMs) != 0;
  const bool forceHours = (timeText & kTimeWithHours) != 0;
  if (secondsMode) {
    if (withMs)
      return Printf("%.3f", static_cast<double>(ms) * 0.001);
    // Rounds to the nearest second but shows at least 1, so that a short clip does not read as
    // zero.
    return Printf("%lld", static_cast<long long>(std::max<int64_t>((ms + 500) / 1000, 1)));
  }
  // Whole seconds are rounded, never cut, so that an input and its output of
  // the same length read the same.
  int64_t s = withMs ? ms / 1000 : (ms + 500) / 1000;
  const int f = static_cast<int>(ms % 1000);
  if (!withMs && s == 0)
    s = 1;
  const long long h = s / 3600;
  const int m = static_cast<int>((s % 3600) / 60);
  const int sec = static_cast<int>(s % 60);
  // Hours appear by themselves from 3600 seconds on, so the minutes never pass 59.
  const bool hours = forceHours || h > 0;
  if (withMs) {
    if (hours)
      return padded ? Printf("%02lld:%02d:%02d.%03d", h, m, sec, f) : Printf("%lld:%02d:%02d.%03d", h, m, sec, f);
    return padded ? Printf("%02d:%02d.%03d", m, sec, f) : Printf("%d:%02d.%03d", m, sec, f);
  }
  if (hours)
    return padded ? Printf("%02lld:%02d:%02d", h, m, sec) : Printf("%lld:%02d:%02d", h, m, sec);
  return padded ? Printf("%02d:%02d", m, sec) : Printf("%d:%02d", m, sec);
}

// Leading decimal integer of a text, 0 when there is none.
int64_t LeadingNumber(const QString& text)
{
  int64_t value = 0;
  int i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
    negative = text[i++] == QLatin1Char('-');
  // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
  // value; hence the ASCII test.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    if (value > 1'000'000'000'000LL)  // keeps absurd input from overflowing
      break;
  }
  return negative ? -value : value;
}

}  // namespace

QString FormatDuration(int64_t ms, unsigned timeText)
{
  // Less than 100 ms counts as no duration. From 100 ms on, the text without milliseconds is at
  // least "0:01".
  if (ms < 100)
    return {};
  return FormatClock(ms, timeText, false);
}

QString FormatTimecode(int64_t ms, unsigned timeText)
{
  if (ms < 100)
    return QStringLiteral("00:00:00.000");
  return FormatClock(ms, timeText, true);
}

QString FormatDurationMicro(int64_t us, unsigned timeText)
{
  // The fraction is cut, so 99999 us becomes 99 ms and gives an empty text.
  const int64_t ms = us > 0 ? static_cast<int64_t>(static_cast<double>(us) * 0.001) : 0;
  return FormatDuration(ms, timeText);
}

// Fields are assigned from the right: "1:02:03.250" gives 3723250, "2:03" gives 123000 and "45"
// gives 45000. Minutes and seconds may exceed 59, so "90:00" is an hour and a half.
int64_t ParseTimecode(const QString& input)
{
  QString text = input;
  text.remove(QLatin1Char(' '));
  text = text.trimmed();
  if (text.isEmpty())
    return 0;

  QStringList parts;
  int start = 0;
  for (int i = 0; i < text.size() && parts.size() < 3; ++i) {
    if (text[i] != QLatin1Char(':'))
      continue;
    // Empty fields are skipped and do not count as zero: ":30" has one part and means 30 seconds.
    if (i > start)
      parts << text.mid(start, i - start);
    start = i + 1;
  }
  // After three parts the rest of the text is ignored.
  if (parts.size() < 3 && start < text.size())
    parts << text.mid(start);

  int64_t hours = 0, minutes = 0, millis = 0;
  QString secondsText;
  if (parts.size() == 3) {
    hours = LeadingNumber(parts[0]);
    minutes = LeadingNumber(parts[1]);
    secondsText = parts[2];
  } else if (parts.size() == 2) {
    minutes = LeadingNumber(parts[0]);
    secondsText = parts[1];
  } else if (parts.size() == 1) {
    secondsText = parts[0];
  }
  const int point = secondsText.indexOf(QLatin1Char('.'));
  if (point >= 0) {
    // The digits after the point are read as a whole number of milliseconds, matching the three
    // digits that FormatClock writes.
    millis = LeadingNumber(secondsText.mid(point + 1));
    secondsText = secondsText.left(point);
  }
  const int64_t seconds = LeadingNumber(secondsText);
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

QString FormatBitRate(int bitsPerSecond, const char* format, unsigned valueText)
{
  const bool withUnit = (valueText & kValueWithUnit) != 0;
  const bool autoForZero = (valueText & kValueAutoForZero) != 0;
  if (bitsPerSecond == 0)
    return autoForZero ? QStringLiteral("Auto") : QString();
  if (bitsPerSecond < 0)
    return {};
  // The format gets a double in thousands: 128000 with "%.3f" prints "128.000", which is trimmed
  // to "128".
  QString text = TrimDecimals(Printf(format, bitsPerSecond * 0.001));
  if (withUnit)
    text += QStringLiteral(" kbps");
  return text;
}

QString FormatSampleRate(int hz, const char* format, unsigned valueText)
{
  const bool withUnit = (valueText & kValueWithUnit) != 0;
  const bool autoForZero = (valueText & kValueAutoForZero) != 0;
  if (hz == 0)
    return autoForZero ? QStringLiteral("Auto") : QString();
  if (hz < 0)
    return {};
  // The format gets an int here, unlike the one for bit rates, and the result is not trimmed.
  QString text = Printf(format, hz);
  if (withUnit)
    text += QStringLiteral(" Hz");
  return text;
}

QString FormatChannels(int count, unsigned valueText)
{
  const bool autoForZero = (valueText & kValueAutoForZero) != 0;
  switch (count) {
    case 1:
      return QStringLiteral("Mono");
    case 2:
      return QStringLiteral("Stereo");
    case 6:
      return QStringLiteral("5.1");
    case 0:
      return autoForZero ? QStringLiteral("Auto") : QString();
    // Other counts have no name here and give an empty text, whatever the flags say.
    default:
      return {};
  }
}

QString FormatFrameRate(int num, int den, const char* format, unsigned valueText)
{
  const bool withUnit = (valueText & kValueWithUnit) != 0;
  const bool autoForZero = (valueText & kValueAutoForZero) != 0;
  // Also keeps a zero denominator out of the division below.
  if (num == 0 || den == 0)
    return autoForZero ? QStringLiteral("Auto") : QString();
  QString text;
  // 30000 over 1001 with "%.3f" prints "29.970", trimmed to "29.97".
  if (num > 0 && den > 0)
    text = TrimDecimals(Printf(format, static_cast<double>(num) / den));
  if (withUnit)
    text += QStringLiteral(" fps");
  return text;
}

QString FormatResolution(int width, int height, const char* format, unsigned valueText)
{
  const bool autoForZero = (valueText & kValueAutoForZero) != 0;
  // One zero side is enough for "Auto"; without that flag the numbers are printed even when zero.
  if ((width != 0 && height != 0) || !autoForZero)
    return Printf(format, width, height);
  return QStringLiteral("Auto");
}

QString FormatByteSize(int64_t bytes)
{
  if (bytes < 1024)
    return QStringLiteral("%1 bytes").arg(bytes);
  // Three significant digits, truncated like the platform formatter.
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  const double value = static_cast<double>(bytes) + 0.00001;
  double unit = 1024.0;
  for (const char* name : units) {
    const double scaled = value / unit;
    // The number of decimals falls as the value grows: 1536 bytes give "1.50 KB". Printf would
    // round, so floor cuts the value beforehand. From 1000 on the next unit is used, so 1024000
    // bytes read "0.97 MB", not "1000 KB".
    if (scaled < 10.0)
      return Printf("%.2f %s", std::floor(scaled * 100.0) / 100.0, name);
    if (scaled < 100.0)
      return Printf("%.1f %s", std::floor(scaled * 10.0) / 10.0, name);
    if (scaled < 1000.0)
      return Printf("%.0f %s", std::floor(scaled), name);
    unit *= 1024.0;
  }
  return Printf("%.0f EB", std::floor(value / (unit / 1024.0)));
}

QString FormatKBSize(int64_t bytes)
{
  constexpr int64_t kMB = 1024 * 1024;
  constexpr int64_t kGB = 1024 * kMB;
  QLocale locale;
  // The C locale would print numbers without group separators, so US English stands in for it.
  if (locale.language() == QLocale::C)
    locale = QLocale(QLocale::English, QLocale::UnitedStates);
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  if (bytes >= kGB)
    return locale.toString(static_cast<double>(bytes) / kGB, 'f', 1) + QStringLiteral(" GB");
  if (bytes >= 10 * kMB)
    return locale.toString(static_cast<double>(bytes) / kMB, 'f', 1) + QStringLiteral(" MB");
  // Rounded up, so a file of 1 byte shows as 1 KB and one of 1025 bytes as 2 KB. As megabytes
  // start at 10, 5 MB reads "5,120 KB" in US English.
  const int64_t kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
  return locale.toString(static_cast<qlonglong>(kb)) + QStringLiteral(" KB");
}

QString ShortenedForMessage(const QString& text)
{
  // The dots come on top of this limit, so a shortened text has 203 characters.
  constexpr qsizetype kMaxChars = 200;
  return text.size() <= kMaxChars ? text : text.left(kMaxChars) + QStringLiteral("...");
}
