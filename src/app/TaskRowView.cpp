/*
 * Turns the state of a convert task into the texts, pictures and progress values a list row shows.
 * ApplyTaskInput fills the source side, ApplyTaskChange follows state changes and results, and
 * ApplyTaskProgress refreshes the running figures, feeding the row's CTimeLeftEstimate, which
 * gives a time only once the speed has settled. Thumbnails may be decoded ahead into a small store
 * shared under a mutex, from which ShowThumbnail takes them. ResetTaskProgress clears the estimate
 * and the bar, so old samples do not reach a later run.
 */
#include "TaskRowView.h"

#include "engine/task/ConvertTask.h"
#include "media/MediaInfo.h"
#include "services/TextFormat.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

constexpr int64_t kTimeLeftAfterMs = 3000;
// The rate is compared over two windows of this length, back to back.
constexpr int64_t kRateWindowMs = 2000;
// Two rates within a fifth of each other make a steady one.
constexpr double kSteadyTolerance = 0.2;

QString Clock(int64_t seconds)
{
  seconds = std::max<int64_t>(0, seconds);
  // 3725 seconds give "1:02:05", 65 seconds give "1:05".
  if (seconds >= 3600)
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                             static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return QString::asprintf("%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

// The failure's reason when the status code has none: the engine's detail, else the encoder's last line.
QString FailureReason(const CConvertTask& task)
{
  QString reason = task.FailureDetail();
  if (reason.isEmpty())
    reason = task.EncoderErrorTail().trimmed().section(QLatin1Char('\n'), -1).trimmed();
  return reason;
}

// Pictures decoded by the readers, oldest first, until their rows take them.
constexpr size_t kDecodedAhead = 64;
struct DecodedPictures {
  std::mutex mutex;
  std::deque<std::pair<QByteArray, QImage>> entries;
};

DecodedPictures& Decoded()
{
  static DecodedPictures decoded;
  return decoded;
}

// Hands over the stored image and removes its entry, so a second request for the same bytes
// decodes again. Without an entry the decoding happens here, after the lock is released.
QImage TakeDecoded(const QByteArray& picture)
{
  DecodedPictures& decoded = Decoded();
  {
    std::lock_guard lock(decoded.mutex);
    const auto found = std::find_if(decoded.entries.begin(), decoded.entries.end(),
                                    [&picture](const auto& entry) { return entry.first == picture; });
    if (found != decoded.entries.end()) {
      QImage image = std::move(found->second);
      decoded.entries.erase(found);
      return image;
    }
  }
  return QImage::fromData(picture);
}

}  // namespace

void DecodeThumbnailAhead(const QByteArray& picture)
{
  if (picture.isEmpty())
    return;
  // Decoded before the lock is taken, so that other threads do not wait for it.
  QImage image = QImage::fromData(picture);
  DecodedPictures& decoded = Decoded();
  std::lock_guard lock(decoded.mutex);
  decoded.entries.emplace_back(picture, std::move(image));
  // Dropping the oldest entry loses no picture: TakeDecoded decodes it when its row asks.
  if (decoded.entries.size() > kDecodedAhead)
    decoded.entries.pop_front();
}

int ThumbnailsDecodedAhead()
{
  DecodedPictures& decoded = Decoded();
  std::lock_guard lock(decoded.mutex);
  return static_cast<int>(decoded.entries.size());
}

// Keeps the bytes the shown image came from, so that repeated updates with the same picture cost a
// comparison and no decoding. A null image does not count as shown and is tried again.
void ShowThumbnail(QImage& shown, QByteArray& decodedFrom, const QByteArray& picture)
{
  if (picture.isEmpty()) {
    shown = QImage();
    decodedFrom.clear();
    return;
  }
  if (!shown.isNull() && picture == decodedFrom)
    return;
  shown = TakeDecoded(picture);
  decodedFrom = picture;
}

// Width to height as displayed, or 0 when there is no video or its size is unknown; the functions
// that take an aspect read 0 as "leave the picture's shape alone".
double DisplayAspect(const CMediaStreamInfo* video)
{
  if (!video || video->width <= 0 || video->height <= 0)
    return 0;
  return static_cast<double>(video->DisplayWidth()) / video->height;
}

// The height is kept and the width follows the aspect before fitting: 720 x 576 at 16:9 becomes
// 1024 x 576, which fills a 160 x 90 box exactly.
QSize DisplaySizeIn(const QSize& picture, double aspect, const QSize& box)
{
  if (picture.isEmpty())
    return {};
  QSize shown = picture;
  if (aspect > 0)
    shown.setWidth(std::max(1, static_cast<int>(std::lround(picture.height() * aspect))));
  return shown.scaled(box, Qt::KeepAspectRatio);
}

QImage AtDisplayAspect(const QImage& picture, double aspect)
{
  if (picture.isNull() || aspect <= 0)
    return picture;
  const int width = std::max(1, static_cast<int>(std::lround(picture.height() * aspect)));
  // A difference of one pixel can come from rounding alone and is not worth a rescale.
  if (std::abs(width - picture.width()) <= 1)
    return picture;
  return picture.scaled(width, picture.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ApplyTaskInput(TaskRowView& view, const CConvertTask& task)
{
  view.inputAspect = DisplayAspect(task.inputInfo.SelectedVideo());
  const InputDisplayTexts texts = task.DescribeInput();
  view.inputName = texts.name;
  view.inputSize = texts.size;
  view.inputDuration = texts.duration;
  view.inputDimensions = texts.resolution;
  view.inputKind = task.GetInputKind();
  ShowThumbnail(view.inputThumbnail, view.inputPicture, task.InputThumbnail());
}

// Works from the task's present state and can be called repeatedly; fields that a state says
// nothing about keep what an earlier call put there.
void ApplyTaskChange(TaskRowView& view, const CConvertTask& task)
{
  const int state = task.state.load();
  const int result = task.result.load();
  if (state == kStateRunning && task.stage.load() >= kStagePrepared) {
    const QString output = task.OutputPath();
    if (!output.isEmpty())
      view.outputName = QFileInfo(output).fileName();
    view.outputKind = task.GetOutputKind();
  }
  view.running = state == kStateRunning;
  view.completed = state == kStateFinished && result == kResultCompleted;
  // No output was kept: what the encoder had written is not shown as if it were.
  if (state == kStateFinished && (result == kResultCanceled || result == kResultFailed)) {
    view.outputSize.clear();
    view.outputDuration.clear();
  }
  if (view.completed) {
    // The path may have changed at the rename into place.
    view.outputName = QFileInfo(task.OutputPath()).fileName();
    view.outputKind = task.GetOutputKind();
    // The output's media information comes in after "Completed"; until then it is left blank.
    const bool probed = task.probeFlags.load() & kProbedOutput;
    view.outputDuration = probed ? FormatDurationMicro(task.outputInfo.duration, kTimeClock) : QString();
    // A negative stored size means none is known yet, so the file itself is asked.
    const int64_t size = task.outputSize.load() >= 0 ? task.outputSize.load() : QFileInfo(task.OutputPath()).size();
    view.outputSize = size >= 0 ? FormatKBSize(size) : QString();
    view.outputDimensions.clear();
    if (const auto* video = task.outputInfo.SelectedVideo())
      view.outputDimensions = QStringLiteral("%1 x %2").arg(video->width).arg(video->height);
    view.outputAspect = DisplayAspect(task.outputInfo.SelectedVideo());
    ShowThumbnail(view.outputThumbnail, view.outputPicture, task.OutputThumbnail());
  }
  const TaskStatus status = task.GetStatus();
  // An unchanged marker or an empty text leaves the row's present value in place.
  if (status.image != kStatusUnchanged)
    view.image = status.image;
  if (status.progressMode != kStatusUnchanged)
    view.progressMode = status.progressMode;
  if (!status.text.isEmpty()) {
    QString detail = status.detail;
    if (detail.isEmpty() && state == kStateFinished && result == kResultFailed)
      detail = FailureReason(task);
    view.statusText = JoinStatusText(status.text, detail);
    view.statusToolTip = view.statusText;
    const QString tail = task.EncoderErrorTail().trimmed();
    // The encoder's whole tail goes into the tooltip unless the status already contains it, as it
    // does when a one-line tail served as the reason.
    if (state == kStateFinished && result == kResultFailed && !tail.isEmpty() && !view.statusText.contains(tail))
      view.statusToolTip += QStringLiteral("\n\n") + tail;
  }
}

// Sets the bar and the figures first; the branches at the end then replace the status text for a
// recording, an unmeasured pass or a measured one. Outside the converting stage none of them
// applies and the text stays.
void ApplyTaskProgress(TaskRowView& view, const CConvertTask& task, int64_t elapsedMs)
{
  const EncoderProgress progress = task.GetEncoderProgress();
  view.progressDone = progress.currentTime;
  view.progressTotal = progress.totalDuration;
  view.progressMode = kProgressConverting;
  int percent = -1;
  if (view.progressTotal > 0 && view.progressDone >= 0) {
    // Rounded down and capped: 20 s of 30 s give 66, and a position past the total stays at 100.
    // The percentage remains -1 when the total is unknown.
    percent = static_cast<int>(std::min<int64_t>(100, view.progressDone * 100 / view.progressTotal));
    view.percentText = QStringLiteral("%1%").arg(percent);
  } else {
    view.percentText.clear();
  }
  const QString total = FormatDurationMicro(progress.totalDuration, kTimeClock);
  const QString current = FormatDurationMicro(progress.currentTime, kTimeClock);
  view.outputDuration =
      total.isEmpty() ? current
                      : QStringLiteral("%1 / %2").arg(current.isEmpty() ? QStringLiteral("0:00") : current, total);
  if (progress.currentSize > 0)
    view.outputSize = FormatKBSize(progress.currentSize);
  const bool converting = task.state.load() == kStateRunning && task.stage.load() == kStageConverting;
  const int passes = task.passCount.load();
  const int pass = task.pass.load();
  const QString passText = passes > 1 ? QStringLiteral(" \u00b7 pass %1 of %2").arg(pass).arg(passes) : QString();
  if (converting && task.recording.load()) {
    // A live stream has no end to measure against: a busy bar and what is recorded so far.
    view.progressMode = kProgressBusy;
    QString text = QStringLiteral("Recording %1").arg(current.isEmpty() ? QStringLiteral("0:00") : current);
    if (progress.currentSize > 0)
      text += QStringLiteral(" \u00b7 ") + FormatKBSize(progress.currentSize);
    view.statusText = text;
    view.statusToolTip = text;
  } else if (converting && passes > 1 && pass < passes && progress.currentTime <= 0) {
    // A pass before the last that measures nothing until its end (a palette) still moves.
    view.progressMode = kProgressBusy;
    view.percentText.clear();
    view.statusText = QStringLiteral("Converting") + passText;
    view.statusToolTip = view.statusText;
  } else if (converting && percent >= 0) {
    // Samples from different passes must not be mixed, as their positions do not form one run; a
    // new pass starts the estimate afresh.
    if (view.timeLeftPass != pass) {
      view.timeLeft.Reset();
      view.timeLeftPass = pass;
    }
    QString text = QStringLiteral("Converting %1%").arg(percent) + passText;
    // The sample goes in before the text is asked for, since Text measures from the latest one.
    view.timeLeft.Add(elapsedMs, progress.currentTime);
    const QString left = view.timeLeft.Text(progress.totalDuration);
    if (!left.isEmpty())
      text += QStringLiteral(" \u00b7 ") + left;
    view.statusText = text;
    view.statusToolTip = text;
  }
}

void ResetTaskProgress(TaskRowView& view)
{
  view.timeLeft.Reset();
  view.timeLeftPass = 0;
  view.progressDone = 0;
  view.progressTotal = 100;
  view.progressMode = 0;
  view.percentText.clear();
}

void ApplyPausedLook(TaskRowView& view, const CConvertTask& task)
{
  if (task.recording.load()) {
    const QString detail = QLatin1String(kRecordingCannotPause);
    // Repeated calls would otherwise append the same detail again.
    if (!view.statusText.endsWith(detail))
      view.statusText = JoinStatusText(view.statusText, detail);
  } else {
    view.statusText =
        view.percentText.isEmpty() ? QStringLiteral("Paused") : QStringLiteral("Paused at %1").arg(view.percentText);
  }
  view.statusToolTip = view.statusText;
}

QString JoinStatusText(const QString& text, const QString& detail)
{
  return detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, detail);
}

// Extrapolates the average rate: 10 s of 60 s done after 5000 ms is 2000 us per ms, so the
// remaining 50 s take 25 s, "0:25 left". Empty while too early, without a known total, or at the
// end.
QString TimeLeftText(int64_t doneUs, int64_t totalUs, int64_t elapsedMs)
{
  if (elapsedMs < kTimeLeftAfterMs || doneUs <= 0 || totalUs <= 0 || doneUs >= totalUs)
    return {};
  const double rate = static_cast<double>(doneUs) / static_cast<double>(elapsedMs);  // media us per wall ms
  const auto leftSeconds = static_cast<int64_t>((totalUs - doneUs) / rate / 1000.0 + 0.5);
  return QStringLiteral("%1 left").arg(Clock(leftSeconds));
}

void CTimeLeftEstimate::Reset()
{
  m_samples.clear();
  m_steady = false;
}

void CTimeLeftEstimate::Add(int64_t elapsedMs, int64_t doneUs)
{
  // Samples must move forward in time, because RateBetween takes the last match as the latest one.
  if (doneUs < 0 || (!m_samples.empty() && elapsedMs <= m_samples.back().first))
    return;
  m_samples.emplace_back(elapsedMs, doneUs);
  // The sample at the start of the older window stays.
  while (m_samples.size() > 2 && m_samples[1].first <= elapsedMs - kRateWindowMs * 2)
    m_samples.erase(m_samples.begin());
  // Once steady, the estimate stays so until Reset, so the text does not come and go with small
  // changes of speed; samples are still added and trimmed.
  if (m_steady)
    return;
  const double recent = RateBetween(elapsedMs - kRateWindowMs, elapsedMs);
  const double before = RateBetween(elapsedMs - 2 * kRateWindowMs, elapsedMs - kRateWindowMs);
  // Both windows need a rate, so this holds at the earliest 4000 ms after the first sample. With a
  // recent rate of 1000, an earlier 1150 is steady and 1250 is not.
  m_steady = recent > 0 && before > 0 && std::abs(recent - before) <= kSteadyTolerance * recent;
}

double CTimeLeftEstimate::RateBetween(int64_t fromMs, int64_t toMs) const
{
  // The latest sample at or before each time.
  const std::pair<int64_t, int64_t>* from = nullptr;
  const std::pair<int64_t, int64_t>* to = nullptr;
  for (const auto& sample : m_samples) {
    if (sample.first <= fromMs)
      from = &sample;
    if (sample.first <= toMs)
      to = &sample;
  }
  // The two samples must lie at least 1000 ms apart; -1 stands for no usable rate, which callers
  // tell from a real one by its sign.
  if (!from || !to || to->first - from->first < kRateWindowMs / 2)
    return -1;
  return double(to->second - from->second) / double(to->first - from->first);
}

QString CTimeLeftEstimate::Text(int64_t totalUs) const
{
  if (!m_steady || m_samples.empty())
    return {};
  const auto& [nowMs, doneUs] = m_samples.back();
  const double rate = RateBetween(nowMs - kRateWindowMs, nowMs);
  if (rate <= 0)
    return {};
  // The recent window, scaled: the remaining media at the recent rate.
  const auto windowMs = static_cast<int64_t>(kTimeLeftAfterMs);
  // Recast as a run of exactly the minimum time, so TimeLeftText does not refuse it as too early.
  // At 2000 us per ms, with 20 s of 60 s done, it gets 6 s of 46 s after 3000 ms and answers "0:20
  // left".
  const auto windowUs = static_cast<int64_t>(rate * double(windowMs));
  return TimeLeftText(windowUs, windowUs + (totalUs - doneUs), windowMs);
}

int SharedColumnWidth(int listWidth, int firstWidth, int statusWidth, int scrollBarWidth)
{
  // Two equal columns share what the others leave: 1000 - 200 - 40 - 16 - 2 is 742, so 371 each.
  // In a narrow list they stop at 100 and may be wider than the room.
  return std::max(100, (listWidth - statusWidth - firstWidth - scrollBarWidth - 2) / 2);
}
