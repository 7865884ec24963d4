#pragma once

#include <QString>

class CConvertTask;

// Hears of one task's changes while a batch runs. Both calls come on the
// worker thread; a front end that draws must hand them to its own thread and
// read the task's snapshots there.
class ITaskObserver {
 public:
  virtual ~ITaskObserver() = default;
  // After a state or stage change.
  virtual void OnTaskChanged(CConvertTask& task) = 0;
  // After new encoder or byte progress.
  virtual void OnTaskProgress(CConvertTask& task) = 0;
  // Around a step whose progress cannot be measured (a merge by the encoder
  // when the segments' sizes are unknown).
  virtual void OnIndeterminateProgress(CConvertTask& task, bool on)
  {
    (void)task;
    (void)on;
  }
  // Something the user should hear of once that is not the task's result
  // (left-over files of an interrupted run were removed).
  virtual void OnNotice(CConvertTask& task, const QString& text)
  {
    (void)task;
    (void)text;
  }
};
