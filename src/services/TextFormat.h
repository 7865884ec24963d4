#pragma once

#include <QString>

#include <cstdint>

// Texts of times, media values and sizes as the user sees them. Times are
// milliseconds unless a name says microseconds. None of these fail: a value
// that cannot be shown gives an empty text.

QString FormatDuration(int64_t ms, bool secondsMode, bool withMs, bool forceHours);
QString FormatTimecode(int64_t ms, bool secondsMode, bool withMs, bool forceHours);
QString FormatDurationMicro(int64_t us, bool secondsMode, bool withMs, bool forceHours);
// Hours, minutes and seconds separated by colons, seconds optionally followed
// by "." and milliseconds; leading fields may be left out. Never fails.
int64_t ParseTimecode(const QString& text);

// format is a printf pattern for one double ("%.3f").
QString FormatBitRate(int bitsPerSecond, const char* format, bool withUnit, bool autoForZero);
// format is a printf pattern for one int ("%d").
QString FormatSampleRate(int hz, const char* format, bool withUnit, bool autoForZero);
QString FormatChannels(int count, bool autoForZero);
QString FormatFrameRate(int num, int den, const char* format, bool withUnit, bool autoForZero);
// format is "%d x %d" or "%dx%d".
QString FormatResolution(int width, int height, const char* format, bool autoForZero);

// Three significant digits, truncated, 1024-based: "532 bytes", "1.30 KB", "2.28 MB".
QString FormatByteSize(int64_t bytes);
// Whole kilobytes rounded up, with digit grouping: "2,344 KB".
QString FormatKBSize(int64_t bytes);
// A name as messages show it: one of megabytes is cut to 200 characters and "...".
QString ShortenedForMessage(const QString& text);
