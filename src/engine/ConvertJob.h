#pragma once

#include <QString>

#include <atomic>

class CConvertTask;
class CEncodeJob;
class CMediaFormat;
class CMediaFormatCatalog;
class CMediaPreset;

// The format and preset a convert task names (FindFormat, FindPreset). 0, or
// -1 with both null when the format is unknown or has no preset at all.
int FindTaskFormat(const CMediaFormatCatalog& catalog, const CConvertTask& task, CMediaFormat*& format,
                   CMediaPreset*& preset);

// Everything a run does to a convert task's encoder job short of touching the
// disk or starting the encoder: finds the format and preset, computes the
// output path when the task has none yet, fills the job for the temporary
// "[converting]" output and lets the format prepare it for the preset (which
// probes the input). The job is not normalised. 0, or -1 with a one-line
// reason in `failure` when given.
int PrepareConvertJob(CConvertTask& task, const CMediaFormatCatalog& catalog, CEncodeJob& job,
                      const std::atomic<int>* stopFlag, QString* failure = nullptr);
