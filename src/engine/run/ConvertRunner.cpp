/*
 * Frames one run of a task: clears what an earlier run left, moves the task through its states,
 * hands it to the conversion or the merge and stores the outcome. State and stage changes are also
 * told to the observer, which may be null. While tools run, they report back through the sink
 * callbacks, which pass progress on and keep the end figures and the first trouble logged. The
 * conversion later reads these to choose between another fetch, an encode in place of a copy, and
 * failure.
 */
#include "engine/run/ConvertRunner.h"

#include "engine/output/BatchOutputs.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/ITaskObserver.h"
#include "engine/tools/RunPause.h"
#include "engine/web/WebPlaylist.h"
#include "engine/web/WebRelay.h"

#include <algorithm>
#include <thread>

CConvertRunner::CConvertRunner(CConvertTask& task, ITaskObserver* observer, const RunEnvironment& environment,
                               const std::atomic<int>* stopFlag)
    : m_task(task), m_observer(observer), m_environment(environment), m_stopFlag(stopFlag)
{
}

// Stands here because the header only forward declares classes its unique_ptr members own, and
// deleting them needs the full definitions.
CConvertRunner::~CConvertRunner() = default;

void CConvertRunner::SetState(int state)
{
  // Stored before the observer is told, so that it finds the new state when it reads the task.
  m_task.SetState(state);
  if (m_observer)
    m_observer->OnTaskChanged(m_task);
}

void CConvertRunner::SetStage(int stage)
{
  m_task.SetStage(stage);
  if (m_observer)
    m_observer->OnTaskChanged(m_task);
}

void CConvertRunner::SetError(int error, bool force)
{
  // The first error stays: kErrorInputMissing is not replaced by a later kErrorInputUnsupported
  // unless forced.
  if (force || m_task.error.load() == kErrorNone)
    m_task.SetError(error);
}

void CConvertRunner::SetSubResult(int subResult)
{
  m_task.SetSubResult(subResult);
}
void CConvertRunner::SetResult(int result)
{
  m_task.SetResult(result);
}

RunOutcome CConvertRunner::Run()
{
  // Needs force, since an error left by an earlier run would otherwise block its own clearing.
  SetError(kErrorNone, true);
  SetSubResult(kSubResultNone);
  SetResult(kResultNone);
  m_task.SetFailureDetail({});
  m_task.SetResultNote({});
  SetState(kStateStarting);
  SetState(kStateRunning);
  m_task.progressSource = 1;

  // A task of neither kind keeps this value and ends as failed.
  RunOutcome result = RunOutcome::Failed;
  if (m_task.kind == kTaskConvert)
    result = RunConvert();
  else if (m_task.kind == kTaskMerge)
    result = RunMerge();
  // Nothing reads the web input any more: its relay closes with the run.
  m_relay.reset();
  // A stop can surface as a failed step, and is then reported as a cancel. A completed result
  // stays, which is how a stopped recording keeps its success.
  if (result == RunOutcome::Failed && Stopped())
    result = RunOutcome::Canceled;

  // A name the run did not fill is free for the other tasks of the batch.
  if (result != RunOutcome::Completed && m_environment.outputs)
    m_environment.outputs->Release(&m_task);
  if (result == RunOutcome::Completed)
    SetResult(kResultCompleted);
  else if (result == RunOutcome::Canceled)
    SetResult(kResultCanceled);
  else
    SetResult(kResultFailed);
  // Comes last, because the observer told here may read the result at once.
  SetState(kStateFinished);
  return result;
}

RunOutcome CConvertRunner::OutcomeOf(int code)
{
  return code == 0 ? RunOutcome::Completed : code > 0 ? RunOutcome::Canceled : RunOutcome::Failed;
}

bool CConvertRunner::Wait(int ms) const
{
  // The flag is read before each sleep and once after the last. Time is rounded up to whole steps:
  // Wait(250) sleeps at 0, 100 and 200, about 300 ms.
  for (int waited = 0; waited < ms; waited += 100) {
    if (Stopped())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return !Stopped();
}

void CConvertRunner::WaitWhilePaused() const
{
  if (m_environment.pause)
    m_environment.pause->WaitWhilePaused(m_stopFlag);
}

void CConvertRunner::OnEncoderOutputEnded(int64_t outTimeUs, int64_t frames)
{
  // Each call replaces the figures before it. RunConvert resets both to -1 ahead of its passes,
  // and a time of 0 or more spares it a probe of the output.
  m_endOutTimeUs = outTimeUs;
  m_endFrames = frames;
}

void CConvertRunner::StoreEncoderProgress(const EncoderProgress& progress)
{
  m_task.SetEncoderProgress(progress);
}

void CConvertRunner::NotifyEncoderProgress()
{
  if (m_observer)
    m_observer->OnTaskProgress(m_task);
}

int64_t CConvertRunner::KnownDuration(const QString& path) const
{
  const bool input = path == m_task.inputPath || (m_web && WebAddressRead(path) == m_web->MediaAddress());
  const bool fed = m_web && path == QLatin1String(kFedWebInput);
  // 0 stands for an unknown length. For a fed 60 s input with a shift of -10000 ms, the result is
  // 60,000,000 - 10,000,000 = 50,000,000 microseconds.
  if (!(input || fed) || !(m_task.probeFlags.load() & kProbedInput))
    return 0;
  // The encoder counts a fed stream's length less its seek, which counts on the feed's own clock.
  return fed ? std::max<int64_t>(0, m_task.inputInfo.duration + m_fedSeekShiftMs * 1000) : m_task.inputInfo.duration;
}

void CConvertRunner::OnEncoderEnded(int result, const QString& errorTail, const CEncoderLogScanner& log)
{
  // Looked at even when the encoder succeeded, since it may have read past damaged input, which
  // RunConvert then treats as a failure.
  if (m_logIssue == EncoderLogIssue::None && log.Worst() != EncoderLogIssue::None) {
    m_logIssue = log.Worst();
    m_logIssueLine = log.WorstLine();
    m_failedSegment = WebAddressRead(log.FailedSegment());
    m_failedSegmentStatus = log.FailedSegmentStatus();
    // The encoder's reader says nothing of a refused redirection: asked once more, the answer tells.
    if (m_failedSegmentStatus.isEmpty() && !m_failedSegment.isEmpty() && m_web)
      m_failedSegmentStatus = AskSegmentAgain(m_failedSegment);
  }
  if (result >= 0)
    return;
  m_task.SetEncoderErrorTail(errorTail);
  // A detail set earlier is kept. Otherwise a failed segment goes before a logged issue, and that
  // before the known last lines; failing all of these, only the error tail is left.
  if (!m_task.FailureDetail().isEmpty())
    return;
  // The causes a user can act on, said plainly instead of the encoder's last line.
  if (!m_failedSegment.isEmpty())
    m_task.SetFailureDetail(WebSegmentFailure());
  else if (log.Worst() != EncoderLogIssue::None)
    m_task.SetFailureDetail(DescribeEncoderLogIssue(log.Worst(), log.WorstLine(), m_encoderOutput));
  else if (const QString last = errorTail.section(QLatin1Char('\n'), -1);
           last.startsWith(QLatin1String("encoder was killed")) ||
           last.startsWith(QLatin1String("the built-in copy stopped unexpectedly")) ||
           last.startsWith(QLatin1String("the built-in copy stopped answering")) ||
           last.startsWith(QLatin1String("the input stalled")))
    m_task.SetFailureDetail(last);
}

// Needed before a repeated run: OnEncoderEnded keeps the first issue, so an old one would hide the
// new run's and count against it.
void CConvertRunner::ForgetEncoderLog()
{
  m_logIssue = EncoderLogIssue::None;
  m_logIssueLine.clear();
  m_failedSegment.clear();
  m_failedSegmentStatus.clear();
}
