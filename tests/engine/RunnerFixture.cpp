/*
 * Supplies what a conversion runner needs in a test and runs one task to its end: a catalogue
 * loaded once, a settings store made anew for each test, and a prompt that answers from a scripted
 * list. The environment holds pointers into the fixture, so it must not outlive it.
 */
#include "RunnerFixture.h"

namespace tessaly::test {

const CMediaFormatCatalog& Catalog()
{
  static const std::unique_ptr<CMediaFormatCatalog> catalog = [] {
    auto c = std::make_unique<CMediaFormatCatalog>();
    c->Load(QString());
    return c;
  }();
  return *catalog;
}

void RunnerTest::SetUp()
{
  settings = std::make_unique<FakeOverwriteStore>();
  out = dir.filePath(QStringLiteral("out"));
}

RunEnvironment RunnerTest::Environment()
{
  RunEnvironment environment;
  environment.catalog = &Catalog();
  environment.settings = settings.get();
  environment.prompt = [this](const FileExistsQuestion& question) {
    ++prompts;
    // Once the scripted answers run out, the proposed new title is accepted, so a test that
    // scripts nothing still finishes.
    FileExistsAnswer answer{OVERWRITE_NEW_NAME, question.proposedTitle};
    if (!answers.empty()) {
      answer = answers.front();
      answers.erase(answers.begin());
    }
    return answer;
  };
  return environment;
}

std::unique_ptr<CConvertTask> RunnerTest::ConvertTask(const QString& input, const char* format, const char* preset)
{
  auto task = std::make_unique<CConvertTask>();
  EXPECT_EQ(task->SetInput(input, nullptr), 0);
  task->options.outputFolder = out;
  task->options.formatKey = QString::fromLatin1(format);
  task->options.presetKey = QString::fromUtf8(preset);
  return task;
}

RunOutcome RunnerTest::Run(CConvertTask& task, const std::atomic<int>* stop)
{
  CConvertRunner runner(task, &observer, Environment(), stop);
  return runner.Run();
}

}  // namespace tessaly::test
