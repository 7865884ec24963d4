/*
 * Gets a still picture from a media file by having the encoder write one frame to a temporary file
 * and reading that back. ExtractFrame does this work, MakeFrame scales its result to a box, and
 * MakeThumbnail is MakeFrame with the fixed thumbnail size. The caller's image is assigned only
 * after everything else succeeded.
 */
#include "Thumbnail.h"

#include "engine/MediaTools.h"
#include "engine/PreparedPlaylist.h"
#include "services/PathUtils.h"
#include "services/Process.h"
#include "services/TempFile.h"

#include <QFileInfo>
#include <QImageReader>

CEncodeJob MakeThumbnailJob(const QString& path, const QString& picturePath, int atMs)
{
  CEncodeJob job;
  job.input1Path = path;
  // Zero or a negative time leaves the job's seek at its default.
  if (atMs > 0)
    job.input1Seek = atMs;
  job.audioStream = -2;
  job.outputPath = picturePath;
  job.outputFormat = QStringLiteral("image2");
  job.videoFrames = 1;
  return job;
}

int MakeThumbnail(const QString& path, QImage& image, int atMs, const std::atomic<int>* stopFlag)
{
  return MakeFrame(path, image, atMs, QSize(kThumbnailWidth, kThumbnailHeight), stopFlag);
}

int MakeFrame(const QString& path, QImage& image, int atMs, const QSize& box, const std::atomic<int>* stopFlag)
{
  QImage frame;
  if (ExtractFrame(path, frame, atMs, stopFlag) != 0)
    return -1;
  // For a box of 128 x 72, a 640 x 480 frame becomes 96 x 72; a frame smaller than the box is
  // enlarged.
  image = frame.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return 0;
}

int ExtractFrame(const QString& path, QImage& image, int atMs, const std::atomic<int>* stopFlag)
{
  const QString& encoder = GetMediaTools().encoderPath;
  if (encoder.isEmpty() || path.isEmpty())
    return -1;
  // The encoder may still hold the picture for a moment after it ends.
  CTempFileGuard picture(MakeOwnedTempPath(), true, true);
  const QFileInfo input(path);
  // The path must be absolute, because the encoder may run in another working directory, set
  // below.
  CEncodeJob job = MakeThumbnailJob(input.absoluteFilePath(), picture.Path(), atMs);
  CPreparedPlaylist playlist;
  if (UsePreparedPlaylist(job, playlist) != 0)
    return -1;
  job.Normalize();
  RunProcessOptions options;
  // Relative references resolve from the input's own folder.
  if (input.exists())
    options.workingDirectory = input.absolutePath();
  if (RunProcess(encoder, BuildEncoderArguments(job).arguments, stopFlag, options) != 0)
    return -1;
  if (!QFileInfo::exists(picture.Path()))
    return -1;
  QImageReader reader(picture.Path());  // format from the content: the file has no extension
  reader.setDecideFormatFromContent(true);
  QImage frame = reader.read();
  if (frame.isNull())
    return -1;
  image = std::move(frame);
  return 0;
}
