#include "catalog/GifFormat.h"

#include "engine/OverwritePolicy.h"
#include "catalog/MediaPreset.h"
#include "engine/EncodeJob.h"
#include "engine/EncoderProcess.h"
#include "engine/MediaInfo.h"
#include "services/TempFile.h"

#include <QDir>

CGifFormat::~CGifFormat() = default;

int CGifFormat::PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const std::atomic<int>* stopFlag)
{
  CMediaInfo info;
  if (info.Probe(job.input1Path, stopFlag) != 0)
    return -1;
  const CMediaStreamInfo* video = info.SelectedVideo();
  if (!video)
    return -1;
  const MediaPresetRecord& record = preset.record;
  job.outputFormat = QStringLiteral("gif");
  job.videoCodec = QStringLiteral("gif");
  const bool presetSize = record.width > 0 && record.height > 0;
  job.width = presetSize ? record.width : video->width;
  job.height = presetSize ? record.height : video->height;
  const bool presetRate = record.frameRateNum > 0 && record.frameRateDen > 0;
  job.rateNum = presetRate ? record.frameRateNum : 5;
  job.rateDen = presetRate ? record.frameRateDen : 1;
  job.audioStream = -2;
  return 0;
}

int CGifFormat::Convert(CEncodeJob& job, const CMediaPreset& preset, IEncoderProgressSink* runner,
                        const std::atomic<int>* stopFlag)
{
  if (PrepareTask(job, preset, stopFlag) != 0)
    return -1;
  double fps = job.rateNum > 0 && job.rateDen > 0 ? static_cast<double>(job.rateNum) / job.rateDen : 5.0;
  if (fps < 0.1)
    fps = 5.0;
  const QString scale = QString::asprintf("fps=%f,scale=%d:%d:flags=lanczos", fps, job.width, job.height);

  // A palette of its own per conversion, removed whatever happens.
  // A unique name: a shared "palette (n).bmp" could be taken by another conversion between the check and the write.
  CTempFileGuard palette(MakeOwnedTempPath(QStringLiteral(".bmp")), true, true);
  CEncodeJob first;
  first.input1Path = job.input1Path;
  first.input1Seek = job.input1Seek;
  first.input1Duration = job.input1Duration;
  first.outputDuration = job.outputDuration;
  first.outputPath = palette.Path();
  first.videoFilter = scale + QStringLiteral(",palettegen");
  CEncoderProcess firstPass(runner);
  if (firstPass.Run(first, stopFlag) != 0)
    return -1;

  // The palette is input 1 of the second pass: inputs 2 and 3 are empty.
  job.input4Path = palette.Path();
  job.filterComplex = scale + QStringLiteral(" [x]; [x][1:v] paletteuse");
  CEncoderProcess secondPass(runner);
  const int result = secondPass.Run(job, stopFlag);
  job.input4Path.clear();
  if (result == 0)
    return 0;
  return stopFlag && stopFlag->load() != 0 ? 1 : result;
}
