/*
 * Picks the pixel format from the job's frame size, then runs the general video step.
 */
#include "catalog/DvVideoCodec.h"

#include "media/EncodeJob.h"

int CDvVideoCodec::AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream)
{
  // A 720x576 job clears the yuv411p that an earlier 720x480 job left in this object.
  pixelFormat = job.width == 720 && job.height == 480 ? QStringLiteral("yuv411p") : QString();
  return CVideoCodec::AdjustTask(job, sourceStream);
}
