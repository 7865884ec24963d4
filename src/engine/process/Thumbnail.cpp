#include "engine/process/Thumbnail.h"

#include "engine/hls/PreparedPlaylist.h"
#include "engine/tools/MediaTools.h"
#include "services/PathUtils.h"
#include "services/Process.h"
#include "services/TempFile.h"

#include <QFile>
#include <QFileInfo>

CEncodeJob MakeThumbnailJob(const QString& path, const QString& picturePath, int atMs, const QSize& box)
{
  CEncodeJob job;
  job.input1Path = path;
  if (atMs > 0)
    job.input1Seek = atMs;
  job.audioStream = -2;
  job.outputPath = picturePath;
  job.outputFormat = QStringLiteral("image2");
  job.videoFrames = 1;
  if (box.width() > 0 && box.height() > 0)
    job.videoFilter =
        QStringLiteral("scale=w=%1:h=%2:force_original_aspect_ratio=decrease").arg(box.width()).arg(box.height());
  return job;
}

bool LooksLikePicture(const QByteArray& bytes)
{
  return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n");
}

namespace {

// Larger first segments are not copied for a picture; the playlist is tried as it is.
constexpr qint64 kMaxJoinedSegmentBytes = 64 * 1024 * 1024;

// Larger pictures are not taken in: no frame of a real video comes near.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

int RunFrameJob(CEncodeJob job, const QString& workingFolder, const QString& picturePath,
                const std::atomic<int>* stopFlag, QByteArray& picture)
{
  job.Normalize();
  RunProcessOptions options;
  options.workingDirectory = workingFolder;
  if (RunProcess(GetMediaTools().encoderPath, BuildEncoderArguments(job).arguments, stopFlag, options) != 0)
    return -1;
  QFile file(picturePath);
  if (file.size() > kMaxPictureBytes || !file.open(QIODevice::ReadOnly))
    return -1;
  QByteArray bytes = file.readAll();
  if (!LooksLikePicture(bytes))
    return -1;
  picture = std::move(bytes);
  return 0;
}

// Initialisation segment and first media segment written one after the other:
// a small fragmented MP4 file of its own. False when they cannot be read.
bool JoinFirstSegment(const CPreparedPlaylist& playlist, const QString& target)
{
  const QString init = playlist.FirstInitSegment();
  const QString first = playlist.SegmentFiles().constFirst();
  if (QFileInfo(init).size() + QFileInfo(first).size() > kMaxJoinedSegmentBytes)
    return false;
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    return false;
  for (const QString& part : {init, first}) {
    QFile in(part);
    if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
      return false;
  }
  return out.flush();
}

// One frame, scaled to fit the box when one is given.
int TakeFrame(const QString& path, QByteArray& picture, int atMs, const QSize& box, const std::atomic<int>* stopFlag)
{
  const QString& encoder = GetMediaTools().encoderPath;
  if (encoder.isEmpty() || path.isEmpty())
    return -1;
  // The encoder may still hold the picture for a moment after it ends.
  CTempFileGuard pictureFile(MakeOwnedTempPath(), TempFileRemoval::WaitForHolder);
  const QFileInfo input(path);
  CEncodeJob job = MakeThumbnailJob(input.absoluteFilePath(), pictureFile.Path(), atMs, box);
  CPreparedPlaylist playlist;
  if (UsePreparedPlaylist(job, playlist) != 0)
    return -1;
  // Relative references resolve from the input's own folder.
  const QString folder = input.exists() ? input.absolutePath() : QString();
  // The tools find no frame after a seek into a playlist of fragmented MP4
  // segments; its initialisation and first segments joined are a file they read.
  if (!playlist.FirstInitSegment().isEmpty() && !playlist.SegmentFiles().isEmpty() &&
      (stopFlag == nullptr || stopFlag->load() == 0)) {
    CTempFileGuard joined(MakeOwnedTempPath(QStringLiteral(".mp4")), TempFileRemoval::WaitForHolder);
    if (JoinFirstSegment(playlist, joined.Path())) {
      // The first segment can be shorter than the moment asked for: then its first frame.
      for (int at : {atMs, 0}) {
        const CEncodeJob firstSegment = MakeThumbnailJob(joined.Path(), pictureFile.Path(), at, box);
        if (RunFrameJob(firstSegment, folder, pictureFile.Path(), stopFlag, picture) == 0)
          return 0;
        if (at == 0 || (stopFlag && stopFlag->load() != 0))
          break;
      }
    }
  }
  return RunFrameJob(job, folder, pictureFile.Path(), stopFlag, picture);
}

}  // namespace

int ExtractFrame(const QString& path, QByteArray& picture, int atMs, const std::atomic<int>* stopFlag)
{
  return TakeFrame(path, picture, atMs, {}, stopFlag);
}

int MakeThumbnail(const QString& path, QByteArray& picture, int atMs, const std::atomic<int>* stopFlag)
{
  return MakeFrame(path, picture, atMs, QSize(kThumbnailWidth, kThumbnailHeight), stopFlag);
}

int MakeFrame(const QString& path, QByteArray& picture, int atMs, const QSize& box, const std::atomic<int>* stopFlag)
{
  return TakeFrame(path, picture, atMs, box, stopFlag);
}
