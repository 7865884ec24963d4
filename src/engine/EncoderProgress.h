#pragma once

#include <cstdint>

// The encoder's last progress report. Times are microseconds, sizes bytes.
struct EncoderProgress {
  int64_t totalDuration = 0;  // 0 when unknown
  int64_t currentTime = 0;
  int64_t currentSize = 0;
};

// Events of the progress channel, as the runner hears them.
enum EncoderEvent { kEncoderStarted = 30, kEncoderProgress = 35, kEncoderFinished = 50 };
