// libFuzzer target for the playlist reader: any bytes must parse without a
// crash, and every reference must point at a line that exists.
#include "engine/hls/HlsPlaylist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const HlsPlaylist playlist = HlsPlaylist::Parse(bytes);
  for (const HlsReference& reference : playlist.references) {
    if (reference.line < 0 || reference.line >= playlist.lines.size())
      std::abort();
    if (reference.inTag)
      (void)HlsReplaceUriAttribute(playlist.lines[reference.line], QStringLiteral("/x"));
  }
  for (const HlsVariant& variant : playlist.variants) {
    if (variant.reference < 0 || variant.reference >= static_cast<int>(playlist.references.size()))
      std::abort();
  }
  (void)HlsPlaylist::LooksLikePlaylist(bytes);
  return 0;
}
