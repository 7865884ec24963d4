// The conversion step of every format: kept apart from the catalogue's model
// because it runs the encoder.
#include "catalog/MediaFormat.h"

#include "engine/EncodeJob.h"
#include "engine/EncoderProcess.h"

#include <QFileInfo>

int CMediaFormat::Convert(CEncodeJob& job, const CMediaPreset& preset, IEncoderProgressSink* runner,
                          const std::atomic<int>* stopFlag)
{
  if (!QFileInfo::exists(job.input1Path))
    return -1;
  if (PrepareTask(job, preset, stopFlag) != 0)
    return -1;
  CEncoderProcess process(runner);
  if (process.Run(job, stopFlag) == 0)
    return 0;
  return stopFlag && stopFlag->load() != 0 ? 1 : -1;
}
