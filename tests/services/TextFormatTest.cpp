/*
 * Fixes by example how durations, media values and sizes become text and how timecodes are read
 * back. The functions are called independently of each other, and flags passed with the value
 * choose the layout, the unit and the word for zero. Several rows sit right at a limit, such as 99
 * and 100 ms or one byte below 10 MB, so a changed comparison or rounding shows up at once.
 */
#include "services/TextFormat.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(TextFormat, DurationAndTimecodeExamples)
{
  // 3723456 ms is 3600000 + 120000 + 3000 + 456. The two functions differ here only in the hour,
  // which the timecode pads to two digits.
  EXPECT_EQ(FormatDuration(3723456, kTimeWithMs | kTimeWithHours), QStringLiteral("1:02:03.456"));
  EXPECT_EQ(FormatTimecode(3723456, kTimeWithMs | kTimeWithHours), QStringLiteral("01:02:03.456"));
  EXPECT_EQ(FormatDuration(65250, kTimeWithMs | kTimeWithHours), QStringLiteral("0:01:05.250"));
  EXPECT_EQ(FormatTimecode(65250, kTimeWithMs | kTimeWithHours), QStringLiteral("00:01:05.250"));
  EXPECT_EQ(FormatDuration(123456, kTimeClock), QStringLiteral("2:03"));
  EXPECT_EQ(FormatDuration(500, kTimeClock), QStringLiteral("0:01"));
  // Whole seconds round the same way for every length: 29.999 s reads as 30 s.
  EXPECT_EQ(FormatDuration(29999, kTimeClock), QStringLiteral("0:30"));
  EXPECT_EQ(FormatDuration(29499, kTimeClock), QStringLiteral("0:29"));
  // Rounding has to come before the split into fields: 3599.6 s becomes 3600 s and so 1:00:00,
  // where rounding the seconds last would give 59:60.
  EXPECT_EQ(FormatDuration(3599600, kTimeClock), QStringLiteral("1:00:00"));
  EXPECT_EQ(FormatDurationMicro(29'999'000, kTimeClock), QStringLiteral("0:30"));
  EXPECT_EQ(FormatDuration(29999, kTimeSeconds), QStringLiteral("30"));
  EXPECT_EQ(FormatDuration(123456, kTimeSeconds | kTimeWithMs), QStringLiteral("123.456"));
  // In this layout 99 ms still gives empty text and 100 ms is the first length shown, while
  // FormatTimecode below writes even zero in full.
  EXPECT_EQ(FormatDuration(99, kTimeWithMs | kTimeWithHours), QString());
  EXPECT_EQ(FormatDuration(100, kTimeWithMs | kTimeWithHours), QStringLiteral("0:00:00.100"));
  EXPECT_EQ(FormatTimecode(0, kTimeSeconds), QStringLiteral("00:00:00.000"));
  EXPECT_EQ(FormatDurationMicro(-5, kTimeWithMs | kTimeWithHours), QString());
}

TEST(TextFormat, ParseTimecode)
{
  // Up to three fields count, and a lone one is seconds. A fourth is ignored, so 1:2:3:4 is 3600 +
  // 120 + 3 s. Blanks vanish even inside a number, and an empty field is skipped: 1::30 is 1 min
  // 30 s. Digits after the dot are a count of milliseconds, so .5 means 5. Text without digits
  // gives 0, the same as a real zero.
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"01:02:03.456", 3723456},
      {"2:03.456", 123456},
      {"75", 75000},
      {"1:2:3:4", 3723000},
      {"0 1:0 2:03.4 56", 3723456},
      {"", 0},
      {"abc", 0},
      {"1::30", 90000},
      {"0:00:00.5", 5},
      // Computed in 64 bits: no wrap-around for large hour counts.
      {"1000000:00:00", 3600000000000LL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseTimecode(QString::fromLatin1(c.text)), c.ms) << c.text;
}

TEST(TextFormat, MediaValues)
{
  // Zeros at the end of the formatted number are dropped: 128.000 becomes 128 and 1411.200 becomes
  // 1411.2.
  EXPECT_EQ(FormatBitRate(128000, "%.3f", kValueWithUnit), QStringLiteral("128 kbps"));
  EXPECT_EQ(FormatBitRate(96123, "%.3f", kValueWithUnit), QStringLiteral("96.123 kbps"));
  EXPECT_EQ(FormatBitRate(1411200, "%.3f", kValueWithUnit), QStringLiteral("1411.2 kbps"));
  EXPECT_EQ(FormatBitRate(1000, "%.3f", kValueWithUnit), QStringLiteral("1 kbps"));
  EXPECT_EQ(FormatBitRate(0, "%.3f", kValueWithUnit | kValueAutoForZero), QStringLiteral("Auto"));
  // Only zero reads as "Auto"; a negative rate gives empty text, without the unit.
  EXPECT_EQ(FormatBitRate(-1, "%.3f", kValueWithUnit | kValueAutoForZero), QString());
  EXPECT_EQ(FormatSampleRate(44100, "%d", kValueWithUnit), QStringLiteral("44100 Hz"));
  EXPECT_EQ(FormatChannels(6, kValueBare), QStringLiteral("5.1"));
  EXPECT_EQ(FormatChannels(3, kValueAutoForZero), QString());
  // 30000 / 1001 is 29.97003, formatted as 29.970 and then trimmed.
  EXPECT_EQ(FormatFrameRate(30000, 1001, "%.3f", kValueWithUnit), QStringLiteral("29.97 fps"));
  EXPECT_EQ(FormatFrameRate(25, 1, "%.3f", kValueWithUnit), QStringLiteral("25 fps"));
  EXPECT_EQ(FormatFrameRate(0, 0, "%.3f", kValueWithUnit | kValueAutoForZero), QStringLiteral("Auto"));
  EXPECT_EQ(FormatFrameRate(-1, 2, "%.3f", kValueWithUnit), QStringLiteral(" fps"));
  EXPECT_EQ(FormatResolution(1280, 720, "%d x %d", kValueAutoForZero), QStringLiteral("1280 x 720"));
  // One zero side is enough for "Auto"; without that flag zeros are printed as they are.
  EXPECT_EQ(FormatResolution(0, 720, "%dx%d", kValueAutoForZero), QStringLiteral("Auto"));
  EXPECT_EQ(FormatResolution(0, 0, "%dx%d", kValueBare), QStringLiteral("0x0"));
}

TEST(TextFormat, Sizes)
{
  EXPECT_EQ(FormatByteSize(532), QStringLiteral("532 bytes"));
  EXPECT_EQ(FormatByteSize(1332), QStringLiteral("1.30 KB"));
  EXPECT_EQ(FormatByteSize(23450), QStringLiteral("22.9 KB"));
  // Three significant digits, cut and not rounded: 2400000 / 1048576 is 2.2888, shown as 2.28.
  EXPECT_EQ(FormatByteSize(2400000), QStringLiteral("2.28 MB"));
  EXPECT_EQ(FormatByteSize(2400000000LL), QStringLiteral("2.23 GB"));
  // Kilobytes up to 10 MB, then the larger units.
  const struct {
    // Kilobytes round up, so 1 byte is 1 KB and 2400016 bytes (2343.8 KB) are 2,344 KB. Larger
    // units round to one decimal: 729.27 MB reads 729.3. Gigabytes are the last unit here, hence
    // 1,536.0 GB.
    int64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 KB"},
      {1, "1 KB"},
      {2400016, "2,344 KB"},
      {10 * 1024 * 1024 - 1, "10,240 KB"},
      {10 * 1024 * 1024, "10.0 MB"},
      {764695552, "729.3 MB"},
      {1024LL * 1024 * 1024, "1.0 GB"},
      {1503238553LL, "1.4 GB"},
      {1536LL * 1024 * 1024 * 1024, "1,536.0 GB"},
  };
  for (const auto& size : sizes)
    EXPECT_EQ(FormatKBSize(size.bytes), QString::fromLatin1(size.text)) << size.bytes;
}
