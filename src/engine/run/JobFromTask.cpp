#include "engine/run/JobFromTask.h"

#include "engine/output/HlsOutputSet.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"

#include <cmath>

namespace {

// The job names streams by their position in the whole stream list; the probe
// selects them by index within their type.
int StreamChoice(int selection, const std::vector<CMediaStreamInfo*>& list)
{
  if (selection == -2)
    return -2;
  if (selection >= 0 && selection < static_cast<int>(list.size()))
    return list[selection]->position;
  return -1;
}

}  // namespace

int FillJobFromTask(CConvertTask& task, CEncodeJob& job, const QString& temporaryOutput, const CMediaInfo* input)
{
  job.Reset();
  const CConvertOptions& options = task.options;
  const CMediaInfo& inputInfo = input ? *input : task.inputInfo;

  job.input1Path = task.inputPath;
  job.videoStream = StreamChoice(inputInfo.selectedVideo, inputInfo.videoStreams);

  job.input2Path = task.secondInputPath;
  const CMediaInfo& audioInfo = task.secondInputPath.isEmpty() ? inputInfo : task.secondInputInfo;
  job.audioStream = StreamChoice(audioInfo.selectedAudio, audioInfo.audioStreams);

  job.input3Path = task.thirdInputPath;
  const CMediaInfo& subtitleInfo = task.thirdInputPath.isEmpty() ? inputInfo : task.thirdInputInfo;
  job.subtitleStream = StreamChoice(subtitleInfo.selectedSubtitle, subtitleInfo.subtitleStreams);

  // With several streams of a kind the encoder picks its own (the most
  // channels, the largest picture), which may not be the one the task shows
  // and stream copy judged: then every stream is named. Once one is named the
  // encoder takes no other, so the rest are named too.
  const bool severalOfAKind =
      inputInfo.videoStreams.size() > 1 || audioInfo.audioStreams.size() > 1 || subtitleInfo.subtitleStreams.size() > 1;
  if (severalOfAKind) {
    if (const CMediaStreamInfo* video = inputInfo.SelectedVideo(); video && job.videoStream == -1)
      job.videoStream = video->position;
    if (const CMediaStreamInfo* audio = audioInfo.SelectedAudio(); audio && job.audioStream == -1)
      job.audioStream = audio->position;
    if (const CMediaStreamInfo* subtitle = subtitleInfo.SelectedSubtitle(); subtitle && job.subtitleStream == -1)
      job.subtitleStream = subtitle->position;
  }

  if (options.cutStart > 0)
    job.input1Seek = options.cutStart;
  if (options.cutEnd > 0 && options.cutEnd <= options.cutStart)
    task.options.cutEnd = -1;
  // An end after the input's own keeps everything from the start on.
  const bool endWithinInput = inputInfo.duration <= 0 || int64_t(options.cutEnd) * 1000 < inputInfo.duration;
  if (options.cutEnd > 0 && endWithinInput)
    job.input1Duration = static_cast<int64_t>(options.cutEnd) - std::max(options.cutStart, 0);
  // The separate sound of a stream runs on the picture's clock: cut alike, or it would be out of step.
  if (!job.input2Path.isEmpty()) {
    job.input2Seek = job.input1Seek;
    job.input2Duration = job.input1Duration;
  }

  const QString finalOutput = task.OutputPath();
  if (!temporaryOutput.isEmpty()) {
    job.outputPath = temporaryOutput;
    // Segments go through the temporary title with the playlist, so that no
    // file of the destination is written before the whole set is in place.
    // The encoder reads the pattern as a format: a "%" of the name is written "%%".
    QString stem = HlsSegmentPattern(temporaryOutput);
    stem.chop(QStringLiteral("-%04d.ts").size());
    job.hlsSegmentPattern = stem.replace(QLatin1Char('%'), QStringLiteral("%%")) + QStringLiteral("-%04d.ts");
  } else {
    job.outputPath = finalOutput;
  }
  if (job.input1Duration > 0)
    job.outputDuration = job.input1Duration;

  job.rotate = options.rotate;
  job.flipHorizontal = options.flipHorizontal;
  job.flipVertical = options.flipVertical;
  job.grayscale = options.grayscale;
  job.negate = options.negate;

  // Remuxing across a discontinuity keeps the first part's stream parameters
  // for the whole file (a size change is lost), so such playlists are encoded.
  job.streamCopyAllowed = options.streamCopy && !inputInfo.playlist.hasDiscontinuity;

  job.volume = 256;
  if (options.volumePercent != 100) {
    // 256 is the encoder's unchanged volume.
    int v = static_cast<int>(std::trunc(options.volumePercent * 2.56));
    if (v < 0)
      v = 256;
    job.volume = v;
  }
  return 0;
}
