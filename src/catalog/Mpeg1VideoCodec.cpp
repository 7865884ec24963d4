/*
 * Runs the shared size adjustment on a job, then sets a frame rate where the job has none and the
 * source is slow.
 */
#include "catalog/Mpeg1VideoCodec.h"

#include "media/EncodeJob.h"
#include "media/MediaInfo.h"

int CMpeg1VideoCodec::AdjustTask(CEncodeJob& job, const CMediaStreamInfo* sourceStream)
{
  if (CVideoCodec::AdjustTask(job, sourceStream) != 0)
    return -1;
  // A 15/1 source turns an unset rate into 20/1; 24000/1001 leaves it unset.
  if ((job.rateNum == 0 || job.rateDen == 0) && sourceStream && sourceStream->frameRateNum > 0 &&
      sourceStream->frameRateDen > 0 &&
      static_cast<double>(sourceStream->frameRateNum) / sourceStream->frameRateDen < 20.0) {
    job.rateNum = 20;
    job.rateDen = 1;
  }
  return 0;
}
