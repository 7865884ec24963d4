// Stands in for the probe tool in tests: prints a valid report padded to the
// size given by FAKE_PROBE_BYTES, or exits with FAKE_PROBE_EXIT.
// FAKE_PROBE_AFTER names a file to wait for (20 s at most, then exit 3) before
// FAKE_PROBE_REAL, the real probe tool, takes over with the same arguments: a
// probe that cannot end before something else has begun.
#include "BecomeTool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv)
{
  (void)argc;
  if (const char* after = std::getenv("FAKE_PROBE_AFTER")) {
    int waited = 0;
    while (::access(after, F_OK) != 0) {
      if (++waited > 2000)
        return 3;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return BecomeTool(std::getenv("FAKE_PROBE_REAL"), argv);
  }
  if (const char* code = std::getenv("FAKE_PROBE_EXIT"))
    return std::atoi(code);
  const std::string head =
      R"({"format":{"format_name":"mpegts","nb_streams":1,"duration":"1.0"},)"
      R"("streams":[{"index":0,"codec_type":"video","codec_name":"h264","width":16,"height":16}],"pad":")";
  const std::string tail = "\"}\n";
  long total = 0;
  if (const char* bytes = std::getenv("FAKE_PROBE_BYTES"))
    total = std::atol(bytes);
  long pad = total - static_cast<long>(head.size() + tail.size());
  std::fwrite(head.data(), 1, head.size(), stdout);
  const std::string chunk(4096, 'x');
  while (pad > 0) {
    const long n = pad < 4096 ? pad : 4096;
    std::fwrite(chunk.data(), 1, static_cast<size_t>(n), stdout);
    pad -= n;
  }
  std::fwrite(tail.data(), 1, tail.size(), stdout);
  return 0;
}
