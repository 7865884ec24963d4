// libFuzzer target for the ".m3u" and ".pls" readers: the first byte picks
// the reader, the rest is the file. Entries come back trimmed and non-empty.
#include "FuzzFile.h"
#include "services/PlaylistFile.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const char* extension = (data[0] & 1) ? ".pls" : ".m3u";
  const QString path = WriteFuzzFile(data + 1, size - 1, extension);
  const auto reader = CreatePlaylistFile(path);
  if (!reader)
    std::abort();
  QStringList entries;
  const int read = reader->Read(path, entries);
  if (read != 0 && read != -1)
    std::abort();
  if (read == -1 && !entries.isEmpty())
    std::abort();
  for (const QString& entry : entries) {
    if (entry.isEmpty())
      std::abort();
  }
  return 0;
}
