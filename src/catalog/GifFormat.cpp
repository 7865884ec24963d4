/*
 * Turns a video stream into job settings for an animated GIF and then splits the job into two
 * passes. PrepareTask decides size and rate without calling the base class, so no codec adjustment
 * or stream copy takes place. Passes puts those numbers into a filter string that both passes
 * share, and the scratch file carries the palette from the first to the second.
 */
#include "catalog/GifFormat.h"

#include "catalog/MediaPreset.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"

#include <algorithm>
#include <cmath>

CGifFormat::~CGifFormat() = default;

int CGifFormat::PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaInfo& input,
                            const CMediaInfo* secondInput)
{
  (void)secondInput;
  const CMediaStreamInfo* video = input.SelectedVideo();
  if (!video)
    return -1;
  const MediaPresetRecord& record = preset.record;
  job.outputFormat = QStringLiteral("gif");
  job.videoCodec = QStringLiteral("gif");
  const bool presetSize = record.width > 0 && record.height > 0;
  // GIF has no pixel aspect: the frame is drawn at the picture's displayed shape.
  QSize size(video->DisplayWidth(), video->height);
  // A 1920x1080 source in a 320x240 box scales by 1/6 to 320x180. A preset with just one dimension
  // set counts as having no size.
  if (presetSize)
    size = FitInsideBox(size, QSize(record.width, record.height));
  job.width = size.width();
  job.height = size.height();
  const bool presetRate = record.frameRateNum > 0 && record.frameRateDen > 0;
  job.rateNum = presetRate ? record.frameRateNum : 5;
  job.rateDen = presetRate ? record.frameRateDen : 1;
  job.audioStream = -2;
  return 0;
}

std::vector<CEncodeJob> CGifFormat::Passes(const CEncodeJob& job, const QString& scratchPath) const
{
  double fps = job.rateNum > 0 && job.rateDen > 0 ? static_cast<double>(job.rateNum) / job.rateDen : 5.0;
  // A rate such as 1/20 is 0.05 and falls back to 5 as well.
  if (fps < 0.1)
    fps = 5.0;
  // Both passes need the same rate and scale, so that the palette is computed from the frames it
  // will colour.
  const QString scale = QString::asprintf("fps=%f,scale=%d:%d:flags=lanczos", fps, job.width, job.height);

  CEncodeJob palette;
  palette.input1Path = job.input1Path;
  palette.input1Options = job.input1Options;
  palette.input1Seek = job.input1Seek;
  palette.input1Duration = job.input1Duration;
  palette.outputDuration = job.outputDuration;
  palette.outputPath = scratchPath;
  palette.videoFilter = scale + QStringLiteral(",palettegen");

  // The palette is input 4 of the second pass: inputs 2 and 3 are empty.
  CEncodeJob picture = job;
  // [1:v] in the filter is the second file given to the encoder, so it names the palette only
  // while no other input comes between.
  picture.input4Path = scratchPath;
  picture.filterComplex = scale + QStringLiteral(" [x]; [x][1:v] paletteuse");
  return {palette, picture};
}
