#pragma once

#include "app/OverwritePolicy.h"
#include "engine/IEncoderProgressSink.h"

#include <QString>

#include <atomic>

class CAppSettings;
class CConvertTask;
class CMediaFormatCatalog;
class ITaskObserver;

// What a run takes from around it: the catalogue, the settings store (the
// overwrite policy) and the front end's file-exists prompt (none: the
// proposed new name is taken, as the dialog does when nobody answers).
struct RunEnvironment {
  const CMediaFormatCatalog* catalog = nullptr;
  CAppSettings* settings = nullptr;
  PromptFileExists prompt;
  // Probe the finished output and take its thumbnail; a front end that shows
  // neither (the command line) saves the two tool runs.
  bool probeOutput = true;
};

// Drives one task through its stages on the worker thread: output name,
// overwrite policy, folder, the format's conversion (or the merge), the
// rename into place and the probe of the result.
class CConvertRunner : public IEncoderProgressSink {
 public:
  CConvertRunner(CConvertTask& task, ITaskObserver* observer, const RunEnvironment& environment,
                 const std::atomic<int>* stopFlag);
  ~CConvertRunner() override = default;
  CConvertRunner(const CConvertRunner&) = delete;
  CConvertRunner& operator=(const CConvertRunner&) = delete;

  // 0 completed, a positive value when stopped or declined, -1 failed.
  virtual int Run();
  virtual int RunConvert();
  virtual int RunMerge();
  // Byte append and encoder concat of the task's segments into `output`. 0, 1 stopped, -1.
  virtual int AppendSegments(const QString& output);
  virtual int ConcatSegments(const QString& output);

  // Renames source to target, waiting out a target or source that is still
  // held. 0, -2 when the source is missing, -1 otherwise (also when stopped).
  int MoveIntoPlace(const QString& source, const QString& target, bool replace);

  // Waits between the tries of MoveIntoPlace (default 1000 ms, ten tries).
  void SetRetryTiming(int intervalMs, int tries)
  {
    m_retryMs = intervalMs;
    m_tries = tries;
  }

  CConvertTask& Task() { return m_task; }
  const std::atomic<int>* StopFlag() const { return m_stopFlag; }
  bool Stopped() const { return m_stopFlag && m_stopFlag->load() != 0; }

  // IEncoderProgressSink
  void StoreEncoderProgress(const EncoderProgress& progress) override;
  void NotifyEncoderProgress() override;
  int64_t KnownDuration(const QString& path) const override;
  void OnEncoderEnded(int result, const QString& errorTail) override;

 protected:
  void SetState(int state);
  void SetStage(int stage);
  void SetError(int error, bool force = false);
  void SetSubResult(int subResult);
  void SetResult(int result);

 private:
  // Overwrite policy and folder for a computed output path; stage 20 when
  // ready (0), else 1 with the sub-result set.
  int PrepareOutput(QString& outputPath);
  // The finished temporary output into place, probed. 0, or -1.
  int FinishOutput(const QString& temporaryPath, const QString& outputPath, bool& keepTemporary);
  // Waits in 100 ms steps; false when the stop flag was set meanwhile.
  bool Wait(int ms) const;

  CConvertTask& m_task;
  ITaskObserver* m_observer;
  RunEnvironment m_environment;
  const std::atomic<int>* m_stopFlag;
  int m_retryMs = 1000;
  int m_tries = 10;
};
