#pragma once

#include <QString>

class CConvertTask;
class CEncodeJob;
class CMediaInfo;

// Resets the job and fills it from a convert task: inputs, stream choices,
// cut, picture options, volume and output. With a temporary output name the
// encoder writes there and HLS segments are named after the final output.
// A cut end not after the cut start is cleared in the task. `input` stands for
// the task's input probe when given. Returns 0.
int FillJobFromTask(CConvertTask& task, CEncodeJob& job, const QString& temporaryOutput,
                    const CMediaInfo* input = nullptr);
