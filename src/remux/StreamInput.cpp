#include "StreamInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <sys/stat.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace remux {

namespace {

std::mutex g_logMutex;
std::string g_lastLogError;
void (*g_logSink)(const std::string&) = nullptr;
// What the libraries have said since the request began, for a kept input.
constexpr size_t kRecordedLines = 256;
std::vector<std::string> g_recorded;

void LogCallback(void* avcl, int level, const char* format, va_list args)
{
  if (level > AV_LOG_INFO)
    return;
  // A message may come in pieces: a line is passed on once it has ended.
  static std::string pending;
  static int printPrefix = 1;
  char piece[1024];
  std::lock_guard lock(g_logMutex);
  av_log_format_line(avcl, level, format, args, piece, sizeof piece, &printPrefix);
  pending += piece;
  if (pending.empty() || (pending.back() != '\n' && pending.back() != '\r'))
    return;
  std::string text;
  text.swap(pending);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  if (text.empty())
    return;
  if (g_logSink)
    g_logSink(text);
  if (level <= AV_LOG_ERROR)
    g_lastLogError = text;
  if (g_recorded.size() < kRecordedLines)
    g_recorded.push_back(text);
}

std::string TakeLastLogError()
{
  std::lock_guard lock(g_logMutex);
  std::string text;
  text.swap(g_lastLogError);
  return text;
}

std::string ErrorText(int code)
{
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int Interrupted(void* opaque)
{
  return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// A file may change between a probe and a copy that comes much later.
constexpr auto kKeptInputLife = std::chrono::seconds(5);

// A playlist is read by the tools through a copy of its own under a fresh
// name each time; the same text under another name is the same input.
constexpr long kComparedTextBytes = 256 * 1024;

// The bytes of a small file; empty when it is larger or cannot be read.
std::string SmallFileText(const std::string& path)
{
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return {};
  std::string text(size_t(kComparedTextBytes) + 1, '\0');
  const size_t read = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (read > size_t(kComparedTextBytes))
    return {};
  text.resize(read);
  return text;
}

// What tells one state of a file from another; empty for what is not a file.
std::string FileState(const std::string& path)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

struct KeptInput {
  std::string path;
  std::string state;
  std::string text;
  OptionList options;
  InputPtr input;
  std::vector<std::string> log;
  std::chrono::steady_clock::time_point when;
};
std::mutex g_keptMutex;
KeptInput g_kept;

struct DictionaryFree {
  AVDictionary* dictionary = nullptr;
  ~DictionaryFree() { av_dict_free(&dictionary); }
};

}  // namespace

void SetLogSink(void (*sink)(const std::string& line))
{
  g_logSink = sink;
}

void StartLogging()
{
  static const bool logSet = [] {
    av_log_set_level(AV_LOG_INFO);
    av_log_set_callback(LogCallback);
    return true;
  }();
  (void)logSet;
  std::lock_guard lock(g_logMutex);
  g_lastLogError.clear();
  g_recorded.clear();
}

std::string Cause(const std::string& what, int code)
{
  std::string text = what + ": " + ErrorText(code);
  if (const std::string logged = TakeLastLogError(); !logged.empty())
    text += " (" + logged + ")";
  return text;
}

void InputCloser::operator()(AVFormatContext* context) const
{
  avformat_close_input(&context);
}

OpenResult OpenInput(const std::string& path, const OptionList& options, const std::atomic<bool>& stop, InputPtr& input,
                     std::string& error)
{
  AVFormatContext* rawInput = avformat_alloc_context();
  if (!rawInput) {
    error = "out of memory";
    return OpenResult::Failed;
  }
  rawInput->interrupt_callback.callback = Interrupted;
  rawInput->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&stop);
  DictionaryFree dictionary;
  for (const auto& [key, value] : options)
    av_dict_set(&dictionary.dictionary, key.c_str(), value.c_str(), 0);
  av_dict_set(&dictionary.dictionary, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
  if (const int ret = avformat_open_input(&rawInput, path.c_str(), nullptr, &dictionary.dictionary); ret < 0) {
    if (stop.load())
      return OpenResult::Stopped;
    error = Cause("cannot open the input", ret);
    return OpenResult::Failed;
  }
  input.reset(rawInput);
  if (const int ret = avformat_find_stream_info(input.get(), nullptr); ret < 0) {
    input.reset();
    if (stop.load())
      return OpenResult::Stopped;
    error = Cause("cannot read the input's streams", ret);
    return OpenResult::Failed;
  }
  return OpenResult::Opened;
}

void KeepInput(const std::string& path, const OptionList& options, InputPtr input)
{
  std::vector<std::string> log;
  {
    std::lock_guard lock(g_logMutex);
    log = g_recorded;
  }
  KeptInput kept{path,
                 FileState(path),
                 SmallFileText(path),
                 options,
                 std::move(input),
                 std::move(log),
                 std::chrono::steady_clock::now()};
  std::lock_guard lock(g_keptMutex);
  g_kept = std::move(kept);
}

InputPtr TakeKeptInput(const std::string& path, const OptionList& options)
{
  KeptInput kept;
  {
    std::lock_guard lock(g_keptMutex);
    kept = std::move(g_kept);
    g_kept = KeptInput();
  }
  if (!kept.input || kept.options != options || std::chrono::steady_clock::now() - kept.when > kKeptInputLife)
    return nullptr;
  // The same file unchanged, or the same text under another name.
  if (kept.path == path ? FileState(path) != kept.state : kept.text.empty() || SmallFileText(path) != kept.text)
    return nullptr;
  // The copy's reader hears what the open said, as after an open of its own.
  for (const std::string& line : kept.log) {
    if (g_logSink)
      g_logSink(line);
  }
  return std::move(kept.input);
}

}  // namespace remux
