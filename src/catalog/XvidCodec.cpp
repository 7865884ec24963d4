/*
 * Runs the shared size adjustment first, so that a missing aspect is taken from the rounded size:
 * 720 by 480 gives 720:480.
 */
#include "catalog/XvidCodec.h"

#include "media/EncodeJob.h"

int CXvidCodec::AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream)
{
  if (CVideoCodec::AdjustTask(job, sourceStream) != 0)
    return -1;
  if ((job.aspectNum == 0 || job.aspectDen == 0) && job.width > 0 && job.height > 0) {
    job.aspectNum = job.width;
    job.aspectDen = job.height;
  }
  return 0;
}
