#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;

namespace remux {

using OptionList = std::vector<std::pair<std::string, std::string>>;

// Where the media libraries' messages go (a line each, without its end),
// from their warnings on and what they say they open: the caller reads in
// them what went wrong with the input. Set once, before any request.
void SetLogSink(void (*sink)(const std::string& line));
// Sends the libraries' messages to the sink from now on, and forgets the
// last complaint of an earlier request.
void StartLogging();

// "cannot open the input: No such file or directory (the library's last complaint)"
std::string Cause(const std::string& what, int code);

struct InputCloser {
  void operator()(AVFormatContext* context) const;
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;

// Opens the input with the options as the encoder's command line passes them
// and reads its streams, as the encoder and the probe tool do. The stop flag
// interrupts the reading. On Failed, `error` says why.
enum class OpenResult { Opened, Stopped, Failed };
OpenResult OpenInput(const std::string& path, const OptionList& options, const std::atomic<bool>& stop, InputPtr& input,
                     std::string& error);

// The input a probe has opened, kept for a copy of the same input that comes
// next, so that one open serves both (what it has read stays buffered, as
// after any open, and what the libraries said while opening it is said again
// to the sink when it is taken). Keeping another input, or taking, ends the
// one kept; a kept input older than a few seconds is not given out.
void KeepInput(const std::string& path, const OptionList& options, InputPtr input);
InputPtr TakeKeptInput(const std::string& path, const OptionList& options);

}  // namespace remux
