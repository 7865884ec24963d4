#pragma once

#include "StreamInput.h"

#include <atomic>
#include <string>

namespace remux {

struct ProbeResult {
  enum class Kind { Done, Stopped, Failed } kind = Kind::Failed;
  std::string report;  // when Done
  std::string error;   // when Failed
};

// The input's format and streams as the probe tool reports them with
// "-show_format -show_streams -print_format json": the same names, the same
// value forms, values it would leave out left out. The input is opened as
// OpenInput opens it.
ProbeResult ProbeStreams(const std::string& path, const OptionList& options, const std::atomic<bool>& stop);

}  // namespace remux
