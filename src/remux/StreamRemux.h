#pragma once

#include "StreamInput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace remux {

// A stream the output gets: the best of its kind, or an input stream by its index.
struct StreamPick {
  char kind = 'v';  // 'v' video, 'a' audio
  int index = -1;   // -1: the best of the kind, as the encoder picks it
};

struct CopyRequest {
  std::string input;
  OptionList inputOptions;
  std::string output;
  std::string format;
  OptionList outputOptions;
  std::vector<StreamPick> streams;  // in the output's order
};

struct CopyResult {
  enum class Kind { Done, Stopped, Failed } kind = Kind::Failed;
  std::string error;
  int64_t endUs = -1;  // where the longest output stream ends
  int64_t videoPackets = 0;
};

// Progress: microseconds written, the input's duration (0 unknown), bytes written.
using ProgressFn = std::function<void(int64_t doneUs, int64_t totalUs, int64_t bytes)>;

// Copies the chosen streams of the input into the output with the
// timestamps the encoder's own stream copy gives them. The stop flag
// interrupts the input only, so that a stopped copy still ends its file.
CopyResult CopyStreams(const CopyRequest& request, const std::atomic<bool>& stop, const ProgressFn& progress);

}  // namespace remux
