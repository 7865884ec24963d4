/*
 * Puts a fake encoder in place of the real one, through the shared media tools for this process
 * and through environment variables for a child program. The scoped objects save on construction
 * and restore on destruction, so nested ones must end in reverse order.
 */
#include "FakeEncoder.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessaly::test {

ScopedEncoder::ScopedEncoder(const QString& encoderPath) : m_saved(GetMediaTools())
{
  MediaTools tools = m_saved;
  tools.encoderPath = encoderPath;
  SetMediaTools(tools);
}

ScopedEncoder::~ScopedEncoder()
{
  SetMediaTools(m_saved);
}

ScopedFakeEncoder::ScopedFakeEncoder(const char* mode) : m_encoder(TestToolPath(QStringLiteral("fake_encoder")))
{
  ::setenv("FAKE_ENCODER_MODE", mode, 1);
}

ScopedFakeEncoder::~ScopedFakeEncoder()
{
  ::unsetenv("FAKE_ENCODER_MODE");
}

QProcessEnvironment FakeEncoderEnvironment(const QString& folder, const char* mode)
{
  const QDir bin(folder);
  EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
  const QString encoder = bin.filePath(QStringLiteral("ffmpeg"));
  const QString probe = bin.filePath(QStringLiteral("ffprobe"));
  // A folder may be used again with another mode, so existing links are kept.
  if (!QFile::exists(encoder)) {
    EXPECT_TRUE(QFile::link(TestToolPath(QStringLiteral("fake_encoder")), encoder));
  }
  if (!QFile::exists(probe)) {
    EXPECT_TRUE(QFile::link(GetMediaTools().probePath, probe));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // PATH is replaced, not extended, so an encoder installed on the system cannot be found by name.
  environment.insert(QStringLiteral("PATH"), folder);
  environment.insert(QStringLiteral("FAKE_ENCODER_MODE"), QString::fromLatin1(mode));
  // Copies too go to the fake: no built-in copy.
  environment.insert(QStringLiteral("TESSALY_COPY_HELPER"), QString());
  return environment;
}

}  // namespace tessaly::test
