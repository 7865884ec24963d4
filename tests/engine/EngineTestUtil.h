#pragma once

#include "engine/MediaTools.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace tessaly::test {

// Points the engine's encoder at another program for the life of the object.
class ScopedEncoder {
 public:
  explicit ScopedEncoder(const QString& encoderPath) : m_saved(GetMediaTools())
  {
    MediaTools tools = m_saved;
    tools.encoderPath = encoderPath;
    SetMediaTools(tools);
  }
  ~ScopedEncoder() { SetMediaTools(m_saved); }
  ScopedEncoder(const ScopedEncoder&) = delete;
  ScopedEncoder& operator=(const ScopedEncoder&) = delete;

 private:
  MediaTools m_saved;
};

// The fake encoder with a mode (see tests/tools/fake_encoder.cpp) for the life of the object.
class ScopedFakeEncoder {
 public:
  explicit ScopedFakeEncoder(const char* mode) : m_encoder(TestToolPath(QStringLiteral("fake_encoder")))
  {
    ::setenv("FAKE_ENCODER_MODE", mode, 1);
  }
  ~ScopedFakeEncoder() { ::unsetenv("FAKE_ENCODER_MODE"); }

 private:
  ScopedEncoder m_encoder;
};

// File names in a folder, sorted; hidden files included.
inline QStringList FolderEntries(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace tessaly::test
