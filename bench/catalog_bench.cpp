// Prints how long the format catalogue takes to build, to load MediaFormats.xml
// and to save it. Target: building plus loading the file below 10 ms.
#include "catalog/MediaFormatCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
  double median;
  double best;
};

// Milliseconds of `rounds` runs of `step`; `setUp` runs untimed before each.
Figures Measure(int rounds, const std::function<void()>& setUp, const std::function<void()>& step)
{
  // Sorting needs every sample kept, so the times are collected here and the figures are picked
  // only after the last round.
  std::vector<double> times;
  QElapsedTimer timer;
  for (int i = 0; i < rounds; ++i) {
    setUp();
    timer.start();
    step();
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  // With 50 rounds this is times[25] of the sorted list, the upper of the two middle values, not
  // their average. rounds must be at least 1, because an empty list has neither a middle nor a
  // front.
  return {times[times.size() / 2], times.front()};
}

void Print(const char* what, Figures f)
{
  std::printf("%-44s median %7.3f ms   best %7.3f ms\n", what, f.median, f.best);
}

}  // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  QTemporaryDir emptyFolder;
  QTemporaryDir fileFolder;
  if (!emptyFolder.isValid() || !fileFolder.isValid()) {
    std::fprintf(stderr, "catalog_bench: no temporary folder\n");
    return 1;
  }
  constexpr int kRounds = 50;
  auto none = [] {};

  // Each round makes its own catalogue inside the timed step, so construction counts towards the
  // figure and no round starts on a catalogue already filled.
  const Figures build = Measure(kRounds, none, [] {
    CMediaFormatCatalog catalog;
    catalog.BuildCategories();
  });
  Print("build catalogue (no presets)", build);

  const Figures firstRun = Measure(kRounds, none, [&] {
    CMediaFormatCatalog catalog;
    catalog.Load(emptyFolder.path());
  });
  Print("load without file (built-in presets)", firstRun);

  CMediaFormatCatalog source;
  source.Load(fileFolder.path());
  // The flag is set in the untimed set-up, so every Save starts with modified at 1, whatever the
  // round before left there. These saves must also come before the load rounds below, which read
  // the same folder.
  const Figures save = Measure(
      kRounds, [&] { source.modified = 1; }, [&] { source.Save(); });
  Print("save MediaFormats.xml", save);
  std::printf("%-44s %lld bytes\n", "file size", static_cast<long long>(QFileInfo(source.filePath).size()));

  const Figures load = Measure(kRounds, none, [&] {
    CMediaFormatCatalog catalog;
    catalog.Load(fileFolder.path());
  });
  Print("build and load MediaFormats.xml", load);

  // Both medians must be below 10 ms. A miss changes only the printed word; the exit code stays 0.
  const bool ok = load.median < 10.0 && firstRun.median < 10.0;
  std::printf("target: building plus loading below 10 ms: %s\n", ok ? "met" : "MISSED");
  return 0;
}
