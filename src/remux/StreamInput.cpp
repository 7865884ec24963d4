#include "StreamInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <cstdarg>
#include <mutex>

namespace remux {

namespace {

std::mutex g_logMutex;
std::string g_lastLogError;
void (*g_logSink)(const std::string&) = nullptr;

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
  TakeLastLogError();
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

}  // namespace remux
