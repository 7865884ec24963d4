// libFuzzer target for the segment readers: the MPEG-TS and MP4 header
// parsers and the timestamp reader see untrusted bytes from downloads. The
// first byte picks the extension the file gets.
#include "FuzzFile.h"
#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "engine/run/SegmentSetCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  // Known extensions only: a file of another kind would be handed to the probe tool.
  static const char* const kExtensions[] = {".ts", ".m4s", ".mp4"};
  const QString path = WriteFuzzFile(data + 1, size - 1, kExtensions[data[0] % 3]);
  const SegmentHeader header = ReadSegmentHeader(path);
  if (header.kind == SegmentKind::MpegTs) {
    if (header.packetSize != 188 && header.packetSize != 192)
      std::abort();
    const SegmentTimes times = ReadSegmentTimes(path, header);
    if (times.known && PtsDelta(times.last, times.first) < 0)
      std::abort();
  }
  // One file read as a set: it must judge, not crash.
  CheckSegmentSet({path}, nullptr);
  return 0;
}
