// A stand-in for the encoder that misbehaves on request. The mode comes from
// FAKE_ENCODER_MODE:
//   success   (default) progress blocks, then an output file and exit 0; "q" ends it early
//   slow      part of the output (and the first segment of an HLS set) at once, then
//             progress every 100 ms for up to a minute; "q" ends it with exit 0. One
//             frame ("-frames:v 1", a thumbnail) comes at once, as from the real encoder.
//   fail      error lines on standard error, exit 1
//   empty     exit 0 with an empty output file
//   hang      one progress block, then ignores "q" and SIGTERM until killed
//   crash     one progress block and part of the output, then aborts
//   needs-bsf fails unless the arguments name the "aac_adtstoasc" filter
//   nospace   part of the output, then the write error of a full disk, exit 1
//   copy      writes the file FAKE_ENCODER_SOURCE as the output and exits 0 (a short result)
//   copy-refused  a run that copies a stream writes 1 000 000 bytes and fails as a muxer
//             refusal; any other run behaves as "copy"
//   meet      leaves a file of its own in the folder FAKE_ENCODER_MEET names and waits
//             until FAKE_ENCODER_MEET_COUNT runs have left theirs (a minute at most, then
//             exit 1), so that it ends only when that many ran at once; then copies its
//             first input to the output, which thus reads as the source itself, and exits 0
// Like the encoder, "-truncate 0" before the output leaves an existing output
// untruncated: bytes past what a run writes stay.
//   through   logs its arguments (each run on one line), then becomes the real encoder FAKE_ENCODER_REAL names,
//             with the same arguments and standard streams: what a run gave the encoder,
//             while the encoder itself does the work
// FAKE_ENCODER_LOG names a file that gets one line per run: the arguments, tab-separated.
// FAKE_ENCODER_EVENTS names a file that gets "start" when a run begins and "end" when it
// ends (not after a crash or a kill): runs that overlap show as two starts in a row.
// Asked for its encoders, muxers or a help page it lists nothing and logs nothing.
#include "BecomeTool.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_quit{false};
bool g_keepOutput = false;  // "-truncate 0"

std::ofstream OpenOutput(const std::string& path)
{
  if (g_keepOutput && ::access(path.c_str(), F_OK) == 0)
    return std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out);
  return std::ofstream(path, std::ios::binary | std::ios::trunc);
}

void WatchStandardInput()
{
  char ch = 0;
  while (::read(0, &ch, 1) == 1) {
    if (ch == 'q') {
      g_quit = true;
      return;
    }
  }
}

std::string OutputPath(const std::vector<std::string>& args)
{
  if (args.empty())
    return {};
  if (args.back() == "-y" && args.size() >= 2)
    return args[args.size() - 2];
  return args.back();
}

void Progress(long long outTimeUs, long long size, bool end)
{
  std::printf("frame=1\nfps=0.0\ntotal_size=%lld\nout_time_us=%lld\nout_time_ms=%lld\nspeed=1x\nprogress=%s\n", size,
              outTimeUs, outTimeUs, end ? "end" : "continue");
  // Nobody reads the progress any more: the run that started it is gone.
  if (std::fflush(stdout) != 0)
    std::_Exit(1);
}

// The last block says how long the output is only when FAKE_ENCODER_END_US
// gives it; otherwise "N/A", and the runner probes what was written.
void EndProgress(long long size)
{
  const char* end = std::getenv("FAKE_ENCODER_END_US");
  std::printf("frame=1\nfps=0.0\ntotal_size=%lld\nout_time_us=%s\nspeed=1x\nprogress=end\n", size, end ? end : "N/A");
  std::fflush(stdout);
}

void WriteOutput(const std::string& path, size_t bytes)
{
  std::ofstream out = OpenOutput(path);
  out << std::string(bytes, 'x');
}

// The value after an option, or "".
std::string OptionValue(const std::vector<std::string>& args, const std::string& option)
{
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == option)
      return args[i + 1];
  }
  return {};
}

// A segment name from a pattern such as "name-%04d.ts": "%[0][width]d" gets the number, "%%" is "%".
std::string SegmentName(const std::string& pattern, int number)
{
  std::string name;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      name += pattern[i];
      continue;
    }
    if (pattern[i + 1] == '%') {
      name += '%';
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9')
      ++end;
    if (end >= pattern.size() || pattern[end] != 'd') {
      name += pattern[i];
      continue;
    }
    const int width = std::atoi(pattern.substr(i + 1, end - i - 1).c_str());
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*d", width, number);
    name += digits;
    i = end;
  }
  return name;
}

void Sleep(int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One line appended with one write, so that runs at once never mix their lines.
void AppendEvent(const char* event)
{
  const char* path = std::getenv("FAKE_ENCODER_EVENTS");
  if (!path)
    return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0)
    return;
  const std::string line = std::string(event) + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

struct EndEvent {
  ~EndEvent() { AppendEvent("end"); }
};

int CountFiles(const std::string& folder)
{
  int count = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.')
        ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// Mode "meet": true once the runs asked for are all there.
bool Meet()
{
  const char* folder = std::getenv("FAKE_ENCODER_MEET");
  const char* countText = std::getenv("FAKE_ENCODER_MEET_COUNT");
  if (!folder || !countText)
    return false;
  const std::string mark = std::string(folder) + "/run" + std::to_string(::getpid());
  std::ofstream(mark) << "here";
  for (int waited = 0; waited < 60000; waited += 20) {
    if (CountFiles(folder) >= std::atoi(countText))
      return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* modeText = std::getenv("FAKE_ENCODER_MODE");
  const std::string mode = modeText ? modeText : "success";
  if (mode == "through") {
    const char* real = std::getenv("FAKE_ENCODER_REAL");
    if (const char* log = std::getenv("FAKE_ENCODER_LOG")) {
      std::ofstream out(log, std::ios::app);
      // One line whatever an argument holds: a line break is written as a backslash and "n".
      for (size_t i = 0; i < args.size(); ++i) {
        out << (i ? "\t" : "");
        for (const char ch : args[i])
          out << (ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : std::string(1, ch));
      }
      out << "\n";
    }
    return BecomeTool(real, argv);
  }
  // Asked what it can write or read, the stand-in lists nothing: it stays an unknown tool.
  for (const std::string& arg : args) {
    if (arg == "-encoders" || arg == "-muxers" || arg == "-h")
      return 0;
  }
  if (const char* log = std::getenv("FAKE_ENCODER_LOG")) {
    std::ofstream out(log, std::ios::app);
    for (size_t i = 0; i < args.size(); ++i)
      out << (i ? "\t" : "") << args[i];
    out << "\n";
  }
  const std::string output = OutputPath(args);
  std::fprintf(stderr, "fake encoder (%s)\n", mode.c_str());
  AppendEvent("start");
  const EndEvent endEvent;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    g_keepOutput = g_keepOutput || (args[i] == "-truncate" && args[i + 1] == "0");

  if (mode == "meet") {
    if (!Meet()) {
      std::fprintf(stderr, "the other runs never came\n");
      return 1;
    }
    std::ifstream in(OptionValue(args, "-i"), std::ios::binary);
    std::ofstream(output, std::ios::binary | std::ios::trunc) << in.rdbuf();
    EndProgress(100);
    return 0;
  }
  if (mode == "fail") {
    std::fprintf(stderr, "first error line\n%s: Invalid data found when processing input\n", output.c_str());
    return 1;
  }
  if (mode == "empty") {
    WriteOutput(output, 0);
    Progress(0, 0, true);
    return 0;
  }
  if (mode == "hang") {
    std::signal(SIGTERM, SIG_IGN);
    WriteOutput(output, 1000);
    Progress(100000, 1000, false);
    for (;;)
      Sleep(1000);
  }
  if (mode == "crash") {
    WriteOutput(output, 1000);
    Progress(100000, 1000, false);
    Sleep(200);
    std::abort();
  }
  if (mode == "nospace") {
    WriteOutput(output, 1000);
    // As the encoder does: the cause, then more lines of statistics than a short tail keeps.
    std::fprintf(stderr, "[out#0/mp4] Error writing trailer: No space left on device\n");
    for (int n = 0; n < 14; ++n)
      std::fprintf(stderr, "  Stream #0:%d: %d packets muxed (12345 bytes);\n", n % 2, 100 + n);
    std::fprintf(stderr, "Conversion failed!\n");
    return 1;
  }
  bool copies = false;
  for (const std::string& arg : args)
    copies = copies || arg == "copy";
  if (mode == "copy-refused" && copies) {
    std::ofstream out = OpenOutput(output);
    out << std::string(1000000, 'c');
    std::fprintf(stderr, "Could not write header for output file #0 (incorrect codec parameters ?)\n");
    return 1;
  }
  if (mode == "copy" || mode == "copy-refused") {
    const char* source = std::getenv("FAKE_ENCODER_SOURCE");
    std::ifstream in(source ? source : "", std::ios::binary);
    std::ofstream out = OpenOutput(output);
    out << in.rdbuf();
    EndProgress(1000);
    return 0;
  }
  if (mode == "needs-bsf") {
    bool found = false;
    for (const std::string& arg : args)
      found = found || arg.find("aac_adtstoasc") != std::string::npos;
    if (!found) {
      std::fprintf(stderr, "Malformed AAC bitstream detected\n");
      return 1;
    }
  }

  const bool oneFrame = OptionValue(args, "-frames:v") == "1";
  if (mode == "slow" && !oneFrame) {
    // As a real encoder does, the files exist while it runs.
    WriteOutput(output, 1000);
    const std::string segments = OptionValue(args, "-hls_segment_filename");
    if (!segments.empty())
      WriteOutput(SegmentName(segments, 0), 1000);
  }
  std::thread(WatchStandardInput).detach();
  const bool slow = mode == "slow" && !oneFrame;
  const int blocks = slow ? 600 : 3;
  const int stepMs = slow ? 100 : 30;
  long long time = 0;
  for (int i = 0; i < blocks && !g_quit; ++i) {
    time += 500000;
    Progress(time, 1000LL * (i + 1), false);
    Sleep(stepMs);
  }
  WriteOutput(output, 4096);
  EndProgress(4096);
  return 0;
}
