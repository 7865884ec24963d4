// tessaly-remux: the built-in stream copy and probe. The engine starts it
// once and sends it one request at a time on standard input; it answers with
// progress lines and one result line per request on standard output. "stop"
// ends the running request (a copy's file is still ended properly); the end
// of standard input ends the program.
#include "RemuxProtocol.h"
#include "StreamProbe.h"
#include "StreamRemux.h"

#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex g_outMutex;

void Send(const std::vector<std::string>& tokens)
{
  const std::string line = remux::EncodeMessage(tokens);
  std::lock_guard lock(g_outMutex);
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (wrote <= 0)
      return;
    done += size_t(wrote);
  }
}

// "copy" then pairs: input PATH, input-option KEY VALUE, output PATH, format
// NAME, output-option KEY VALUE, video N|best, audio N|best. "probe" has the
// input and its options only.
bool ParseRequest(const std::vector<std::string>& tokens, remux::CopyRequest& request, std::string& error)
{
  const bool copy = tokens[0] == "copy";
  for (size_t i = 1; i < tokens.size();) {
    const std::string& key = tokens[i];
    const size_t values = key == "input-option" || key == "output-option" ? 2 : 1;
    if (i + values >= tokens.size()) {
      error = "\"" + key + "\" lacks its value";
      return false;
    }
    const std::string& value = tokens[i + 1];
    if (key == "input") {
      request.input = value;
    } else if (key == "output") {
      request.output = value;
    } else if (key == "format") {
      request.format = value;
    } else if (key == "input-option") {
      request.inputOptions.emplace_back(value, tokens[i + 2]);
    } else if (key == "output-option") {
      request.outputOptions.emplace_back(value, tokens[i + 2]);
    } else if (key == "video" || key == "audio") {
      remux::StreamPick pick;
      pick.kind = key[0];
      if (value != "best") {
        char* end = nullptr;
        const long index = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || index < 0 || index > 100000) {
          error = "bad stream \"" + value + "\"";
          return false;
        }
        pick.index = int(index);
      }
      request.streams.push_back(pick);
    } else {
      error = "unknown field \"" + key + "\"";
      return false;
    }
    i += values + 1;
  }
  if (request.input.empty() || (copy && request.output.empty())) {
    error = copy ? "a copy needs an input and an output" : "a probe needs an input";
    return false;
  }
  if (!copy && (!request.output.empty() || !request.streams.empty() || !request.outputOptions.empty())) {
    error = "a probe has an input only";
    return false;
  }
  return true;
}

}  // namespace

int main()
{
  // A parent that has gone must not end this program with a signal: the write fails instead.
  ::signal(SIGPIPE, SIG_IGN);
  remux::SetLogSink([](const std::string& line) { Send({"log", line}); });
  remux::CMessageReader reader(STDIN_FILENO);
  std::atomic<bool> stop{false};
  std::thread worker;
  std::vector<std::string> tokens;
  Send({"ready"});
  while (reader.Next(tokens)) {
    if (tokens.empty())
      continue;
    if (tokens[0] == "stop") {
      stop = true;
      continue;
    }
    if (tokens[0] != "copy" && tokens[0] != "probe") {
      Send({"error", "unknown request \"" + tokens[0] + "\""});
      continue;
    }
    remux::CopyRequest request;
    std::string error;
    if (worker.joinable())
      worker.join();
    if (!ParseRequest(tokens, request, error)) {
      Send({"error", error});
      continue;
    }
    stop = false;
    if (tokens[0] == "probe") {
      worker = std::thread([request = std::move(request), &stop] {
        const remux::ProbeResult result = remux::ProbeStreams(request.input, request.inputOptions, stop);
        switch (result.kind) {
          case remux::ProbeResult::Kind::Done:
            Send({"report", result.report});
            break;
          case remux::ProbeResult::Kind::Stopped:
            Send({"stopped"});
            break;
          case remux::ProbeResult::Kind::Failed:
            Send({"error", result.error});
            break;
        }
      });
      continue;
    }
    worker = std::thread([request = std::move(request), &stop] {
      const remux::CopyResult result =
          remux::CopyStreams(request, stop, [](int64_t doneUs, int64_t totalUs, int64_t bytes) {
            Send({"progress", std::to_string(doneUs), std::to_string(totalUs), std::to_string(bytes)});
          });
      switch (result.kind) {
        case remux::CopyResult::Kind::Done:
          Send({"done", std::to_string(result.endUs), std::to_string(result.videoPackets)});
          break;
        case remux::CopyResult::Kind::Stopped:
          Send({"stopped"});
          break;
        case remux::CopyResult::Kind::Failed:
          Send({"error", result.error});
          break;
      }
    });
  }
  // The parent has gone or is done: a running copy ends its file and the program ends.
  stop = true;
  if (worker.joinable())
    worker.join();
  return 0;
}
