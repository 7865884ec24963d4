#pragma once

#include "engine/tools/MediaTools.h"

#include <QProcessEnvironment>
#include <QString>

namespace tessaly::test {

// Points the engine's encoder at another program for the life of the object.
class ScopedEncoder {
 public:
  explicit ScopedEncoder(const QString& encoderPath);
  ~ScopedEncoder();
  ScopedEncoder(const ScopedEncoder&) = delete;
  ScopedEncoder& operator=(const ScopedEncoder&) = delete;

 private:
  MediaTools m_saved;
};

// The fake encoder with a mode (see tests/tools/fake_encoder.cpp) for the life of the object.
class ScopedFakeEncoder {
 public:
  explicit ScopedFakeEncoder(const char* mode);
  ~ScopedFakeEncoder();

 private:
  ScopedEncoder m_encoder;
};

// For a child program (the command line): an environment whose PATH holds
// only `folder`, where the fake encoder in `mode` stands as "ffmpeg" beside
// the real probe as "ffprobe". The folder is made when missing.
QProcessEnvironment FakeEncoderEnvironment(const QString& folder, const char* mode);

}  // namespace tessaly::test
