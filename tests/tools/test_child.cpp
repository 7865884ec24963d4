// A child process for the process-runner tests.
//   test_child args ARG...   prints each argument on its own line, then exits 0
//   test_child cwd           prints the working directory
//   test_child exit N        exits with code N
//   test_child bytes N       writes N bytes to standard output
//   test_child sleep MS      sleeps, then exits 0
//   test_child stubborn      ignores SIGTERM and sleeps for a minute
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
  if (argc < 2)
    return 2;
  const std::string mode = argv[1];
  if (mode == "args") {
    for (int i = 2; i < argc; ++i)
      std::printf("%s\n", argv[i]);
    return 0;
  }
  if (mode == "cwd") {
    std::printf("%s\n", std::filesystem::current_path().string().c_str());
    return 0;
  }
  if (mode == "exit" && argc > 2)
    return std::atoi(argv[2]);
  if (mode == "bytes" && argc > 2) {
    long n = std::atol(argv[2]);
    const std::string chunk(4096, 'b');
    while (n > 0) {
      const long k = n < 4096 ? n : 4096;
      std::fwrite(chunk.data(), 1, static_cast<size_t>(k), stdout);
      n -= k;
    }
    std::fprintf(stderr, "done writing\n");
    return 0;
  }
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    return 0;
  }
  if (mode == "stubborn") {
    std::signal(SIGTERM, SIG_IGN);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  return 2;
}
