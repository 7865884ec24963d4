#pragma once

#include "engine/tools/EncoderLog.h"
#include "engine/tools/EncoderProgress.h"

#include <QString>

#include <cstdint>

// Events of the progress channel, as the runner hears them.
enum EncoderEvent { kEncoderStarted = 30, kEncoderProgress = 35, kEncoderFinished = 50 };

// Who hears an encoder run: the runner of a task in a batch. All calls come
// on the thread that runs the encoder.
class IEncoderProgressSink {
 public:
  virtual ~IEncoderProgressSink() = default;

  // Right before the encoder starts.
  virtual void OnEncoderStarting() {}
  // Keeps the block as the task's current progress.
  virtual void StoreEncoderProgress(const EncoderProgress& progress) = 0;
  // Tells the task's observer that new progress arrived.
  virtual void NotifyEncoderProgress() = 0;
  // After the encoder has ended: the run's result (0, 1, -1), the last
  // lines it wrote to standard error and what its whole log said.
  virtual void OnEncoderEnded(int result, const QString& errorTail, const CEncoderLogScanner& log)
  {
    (void)result;
    (void)errorTail;
    (void)log;
  }
  // At the encoder's last progress block: how long the output is (its time,
  // microseconds) and how many video frames it holds; -1 for what the block
  // does not say.
  virtual void OnEncoderOutputEnded(int64_t outTimeUs, int64_t frames)
  {
    (void)outTimeUs;
    (void)frames;
  }
  // The probed duration (microseconds) of a file the sink already knows, 0 otherwise;
  // the encoder does not report its total.
  virtual int64_t KnownDuration(const QString& path) const
  {
    (void)path;
    return 0;
  }
};
