#pragma once

#include <QString>

#include <cstdint>

// Texts of times, media values and sizes as the user sees them. Times are
// milliseconds unless a name says microseconds. None of these fail: a value
// that cannot be shown gives an empty text.

// How a time reads; kTimeClock alone gives "2:03", hours only when there are some.
enum TimeText : unsigned {
  kTimeClock = 0,
  kTimeSeconds = 1u << 0,    // "123.456": seconds only
  kTimeWithMs = 1u << 1,     // "2:03.456"
  kTimeWithHours = 1u << 2,  // "0:02:03"
};
// FormatTimecode pads every field ("00:02:03"); FormatDuration does not.
QString FormatDuration(int64_t ms, unsigned timeText);
QString FormatTimecode(int64_t ms, unsigned timeText);
QString FormatDurationMicro(int64_t us, unsigned timeText);
// Hours, minutes and seconds separated by colons, seconds optionally followed
// by "." and milliseconds; leading fields may be left out. Never fails.
int64_t ParseTimecode(const QString& text);

// How a media value reads.
enum ValueText : unsigned {
  kValueBare = 0,
  kValueWithUnit = 1u << 0,     // "128 kbps"
  kValueAutoForZero = 1u << 1,  // 0 (not given) reads "Auto"
};
// format is a printf pattern for one double ("%.3f").
QString FormatBitRate(int bitsPerSecond, const char* format, unsigned valueText);
// format is a printf pattern for one int ("%d").
QString FormatSampleRate(int hz, const char* format, unsigned valueText);
QString FormatChannels(int count, unsigned valueText);
QString FormatFrameRate(int num, int den, const char* format, unsigned valueText);
// format is "%d x %d" or "%dx%d".
QString FormatResolution(int width, int height, const char* format, unsigned valueText);

// Three significant digits, truncated, 1024-based: "532 bytes", "1.30 KB", "2.28 MB".
QString FormatByteSize(int64_t bytes);
// A file's size as the desktop shows it: whole kilobytes rounded up, with
// digit grouping, up to 10 MB ("2,344 KB"); beyond, megabytes or gigabytes
// with one decimal ("729.3 MB", "1.4 GB"). 1024-based.
QString FormatKBSize(int64_t bytes);
// A name as messages show it: one of megabytes is cut to 200 characters and "...".
QString ShortenedForMessage(const QString& text);
