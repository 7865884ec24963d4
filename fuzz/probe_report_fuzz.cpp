// libFuzzer target for the probe's JSON report: any bytes fill the record or
// fail cleanly, and a filled record answers every question the pages ask.
#include "media/MediaInfo.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CMediaInfo info;
  const QByteArray report(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (info.FillFromReport(report) != 0)
    return 0;
  info.Finalize();
  const CMediaInfo copy = info;  // the deep copy rebuilds the type lists
  for (const CMediaInfo* record : {static_cast<const CMediaInfo*>(&info), &copy}) {
    (void)record->SelectedVideo();
    (void)record->SelectedAudio();
    (void)record->SelectedSubtitle();
    (void)record->SelectedCaption();
  }
  if (copy.videoStreams.size() != info.videoStreams.size() || copy.audioStreams.size() != info.audioStreams.size())
    std::abort();
  return 0;
}
