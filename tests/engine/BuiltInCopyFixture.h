#pragma once

#include "RunnerFixture.h"
#include "engine/tools/MediaTools.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaly::test {

// The built-in copy with the helper of this build; the encoder where asked.
class ScopedCopyTools {
 public:
  explicit ScopedCopyTools(const QString& encoderPath);
  ~ScopedCopyTools() { SetMediaTools(m_saved); }
  ScopedCopyTools(const ScopedCopyTools&) = delete;
  ScopedCopyTools& operator=(const ScopedCopyTools&) = delete;

 private:
  MediaTools m_saved;
};

// Runs a tool to its end; whether it ended well.
bool RunTool(const QString& program, const QStringList& arguments, const QString& folder = {});

// Copies run built in or by ffmpeg, side by side.
class CopyRunnerTest : public RunnerTest {
 protected:
  // A task that copies what it can, as the stored setting has it by default.
  std::unique_ptr<CConvertTask> CopyTask(const QString& input, const char* format, const char* preset = "");
  RunEnvironment CopyEnvironment(bool builtIn);
  // Converts input to the format, built in or by ffmpeg, into its own folder; the output's path.
  QString Convert(const QString& input, const char* format, bool builtIn, const QString& folderName,
                  const char* preset = "");

  // Where set, the catalogue runs use in place of the shared one.
  const CMediaFormatCatalog* catalog = nullptr;
};

}  // namespace tessaly::test
