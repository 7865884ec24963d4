/*
 * Swaps the shared tool paths for the length of a scope and runs one conversion as a stream copy,
 * through either the copy helper or the encoder. Convert installs the tools, builds the task,
 * gives it an output folder and runs it to its end on the calling thread, so that two calls with
 * different folder names leave two files to compare.
 */
#include "BuiltInCopyFixture.h"

#include "support/TestEnv.h"

#include <QProcess>

namespace tessaly::test {

ScopedCopyTools::ScopedCopyTools(const QString& encoderPath) : m_saved(GetMediaTools())
{
  MediaTools tools = m_saved;
  tools.copyHelperPath = RemuxPath();
  tools.encoderPath = encoderPath;
  SetMediaTools(tools);
}

bool RunTool(const QString& program, const QStringList& arguments, const QString& folder)
{
  QProcess process;
  if (!folder.isEmpty())
    process.setWorkingDirectory(folder);
  process.start(program, arguments);
  // A program that cannot start or runs past two minutes counts as failed, and so does a crash,
  // whose exit code would mean nothing.
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::unique_ptr<CConvertTask> CopyRunnerTest::CopyTask(const QString& input, const char* format, const char* preset)
{
  auto task = ConvertTask(input, format, preset);
  task->options.streamCopy = true;
  return task;
}

RunEnvironment CopyRunnerTest::CopyEnvironment(bool builtIn)
{
  RunEnvironment environment = Environment();
  environment.builtInCopy = [builtIn] { return builtIn; };
  // A null catalog keeps the one Environment() chose.
  if (catalog)
    environment.catalog = catalog;
  return environment;
}

QString CopyRunnerTest::Convert(const QString& input, const char* format, bool builtIn, const QString& folderName,
                                const char* preset)
{
  // Built in, the encoder is absent: an encoder run would fail the task.
  ScopedCopyTools tools(builtIn ? dir.filePath(QStringLiteral("no-encoder/ffmpeg")) : GetMediaTools().encoderPath);
  auto task = CopyTask(input, format, preset);
  task->options.outputFolder = dir.filePath(folderName);
  CConvertRunner runner(*task, &observer, CopyEnvironment(builtIn), nullptr);
  EXPECT_EQ(runner.Run(), RunOutcome::Completed)
      << input.toStdString() << ": " << task->FailureDetail().toStdString() << "\n"
      << task->EncoderErrorTail().toStdString();
  return task->OutputPath();
}

}  // namespace tessaly::test
