// libFuzzer target for the built-in copy's reading of hostile media: the
// probe's report and the stream copy into MP4 and MPEG-TS, on bytes that
// claim to be MPEG-TS, MP4 or Matroska (the first byte picks which).
#include "StreamInput.h"
#include "StreamProbe.h"
#include "StreamRemux.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Folder()
{
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

std::string WriteInput(const uint8_t* data, size_t size, const char* extension)
{
  const std::string path = Folder() + "/tessaly-remux-fuzz-" + std::to_string(::getpid()) + extension;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    std::abort();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  remux::SetLogSink([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  static const char* const kExtensions[] = {".ts", ".mp4", ".mkv"};
  static const char* const kFormats[] = {"mp4", "mpegts"};
  const std::string input = WriteInput(data + 1, size - 1, kExtensions[data[0] % 3]);
  const std::atomic<bool> stop{false};
  remux::StartLogging();
  const remux::ProbeResult probe = remux::ProbeStreams(input, {}, stop);
  if (probe.kind == remux::ProbeResult::Kind::Done && probe.report.empty())
    std::abort();
  remux::CopyRequest request;
  request.input = input;
  request.format = kFormats[(data[0] / 3) % 2];
  request.output = Folder() + "/tessaly-remux-fuzz-out-" + std::to_string(::getpid());
  request.streams = {{'v', -1}, {'a', -1}};
  const remux::CopyResult copy = remux::CopyStreams(request, stop, [](int64_t, int64_t, int64_t) {});
  if (copy.kind == remux::CopyResult::Kind::Failed && copy.error.empty())
    std::abort();
  std::remove(request.output.c_str());
  return 0;
}
