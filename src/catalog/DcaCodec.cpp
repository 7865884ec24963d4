/*
 * Writes strict level -2 into the job, replacing whatever it held.
 */
#include "catalog/DcaCodec.h"

#include "media/EncodeJob.h"

int CDcaCodec::AdjustTask(CEncodeJob& job, const CMediaStreamInfo*)
{
  job.strict = -2;
  return 0;
}
