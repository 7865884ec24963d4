/*
 * Runs the real conversion runner with a callback in place of the encoder, to collect the jobs it
 * would start.
 */
#include "DryRun.h"

#include "engine/run/ConvertRunner.h"
#include "engine/task/ConvertTask.h"

namespace tessaly::test {

bool DryRunJobs(CConvertTask& task, const CMediaFormatCatalog& catalog, std::vector<CEncodeJob>& jobs, QString* failure)
{
  jobs.clear();
  RunEnvironment environment;
  environment.catalog = &catalog;
  environment.probeOutput = false;
  // Jobs arrive here in run order, which is why the caller below can take the last one as the
  // output-writing run.
  environment.dryRun = [&jobs](const CEncodeJob& job) { jobs.push_back(job); };
  const std::atomic<int> stop{0};
  CConvertRunner runner(task, nullptr, environment, &stop);
  const bool completed = runner.Run() == RunOutcome::Completed;
  if (failure)
    *failure = task.GetStatus().detail;
  return completed;
}

QString DryRunDisplay(CConvertTask& task, const CMediaFormatCatalog& catalog, QString* failure)
{
  std::vector<CEncodeJob> jobs;
  // The check for an empty list also guards back(), which needs at least one element.
  if (!DryRunJobs(task, catalog, jobs, failure) || jobs.empty())
    return {};
  return BuildEncoderArguments(jobs.back()).display;
}

}  // namespace tessaly::test
