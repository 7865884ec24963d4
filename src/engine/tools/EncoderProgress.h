#pragma once

#include <cstddef>
#include <cstdint>

// The encoder's 64-byte progress record. Only three members are read; the
// others keep the layout.
struct EncoderProgress {
  int64_t reserved0[2] = {};
  int64_t totalDuration = 0;  // microseconds
  int64_t reserved1[2] = {};
  int64_t currentTime = 0;  // microseconds
  int64_t currentSize = 0;  // bytes
  int64_t reserved2 = 0;
};

static_assert(sizeof(EncoderProgress) == 64);
static_assert(offsetof(EncoderProgress, totalDuration) == 16);
static_assert(offsetof(EncoderProgress, currentTime) == 40);
static_assert(offsetof(EncoderProgress, currentSize) == 48);
