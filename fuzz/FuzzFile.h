#pragma once

#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The readers take paths: each input is written to one file of this process,
// on a memory file system where there is one.
inline QString WriteFuzzFile(const uint8_t* data, size_t size, const char* extension)
{
  static const QString folder =
      QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
  const QString path =
      QStringLiteral("%1/tessaly-fuzz-%2%3").arg(folder).arg(::getpid()).arg(QString::fromLatin1(extension));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
    std::abort();
  return path;
}
