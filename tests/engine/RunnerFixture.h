#pragma once

#include "EngineTestUtil.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/run/ConvertRunner.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/ITaskObserver.h"
#include "support/FakeOverwriteStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaly::test {

// The catalogue with the built-in presets, shared by every test.
const CMediaFormatCatalog& Catalog();

// Counts what a runner tells its observer (the worker's calls included, from
// several tasks at once).
class CountingObserver : public ITaskObserver {
 public:
  void OnTaskChanged(CConvertTask& task) override
  {
    ++changes;
    std::lock_guard lock(stagesMutex);
    stages.push_back(task.stage.load());
  }
  void OnTaskProgress(CConvertTask&) override { ++progress; }
  std::atomic<int> changes{0};
  std::atomic<int> progress{0};
  std::vector<int> stages;
  std::mutex stagesMutex;
};

// A folder for outputs, the stored overwrite policy and a scripted file-exists prompt.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  RunEnvironment Environment();
  std::unique_ptr<CConvertTask> ConvertTask(const QString& input, const char* format, const char* preset = "");
  RunOutcome Run(CConvertTask& task, const std::atomic<int>* stop = nullptr);

  QTemporaryDir dir;
  QString out;
  std::unique_ptr<FakeOverwriteStore> settings;
  CountingObserver observer;
  std::vector<FileExistsAnswer> answers;
  int prompts = 0;
};

}  // namespace tessaly::test
