#pragma once

#include "media/EncodeJob.h"

#include <QString>

#include <vector>

class CConvertTask;
class CMediaFormatCatalog;

namespace tessaly::test {

// The encoder runs a conversion of `task` would make, taken from a dry run of
// the runner: the same job builder and the same temporary name a real run
// claims first. Nothing is written. True when it would run; `failure` gets
// the task's reason otherwise.
bool DryRunJobs(CConvertTask& task, const CMediaFormatCatalog& catalog, std::vector<CEncodeJob>& jobs,
                QString* failure = nullptr);

// The display form of the last (the output-writing) run of a dry run; empty
// when the run would fail.
QString DryRunDisplay(CConvertTask& task, const CMediaFormatCatalog& catalog, QString* failure = nullptr);

}  // namespace tessaly::test
