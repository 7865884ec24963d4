#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CConvertTask;
struct CMediaStreamInfo;

// Time left from the run's progress samples. Nothing is said until the rate
// of the last two seconds agrees with the rate of the two before it: the
// first seconds of a run (the tools opening the input) say little about the
// rest.
class CTimeLeftEstimate final {
 public:
  void Reset();
  // A progress sample: wall milliseconds since the run began, media done.
  void Add(int64_t elapsedMs, int64_t doneUs);
  bool IsSteady() const { return m_steady; }
  // "0:35 left" from the recent rate; empty while it is not steady.
  QString Text(int64_t totalUs) const;

 private:
  // Media microseconds per wall millisecond between the samples nearest to
  // the two times; negative when there are none.
  double RateBetween(int64_t fromMs, int64_t toMs) const;

  std::vector<std::pair<int64_t, int64_t>> m_samples;  // (ms, us), the last few seconds
  bool m_steady = false;
};

// What one row of the convert list shows, kept as texts on the user-interface
// thread so that painting never reads a task the worker is writing.
struct TaskRowView {
  // Input card
  QString inputName;
  QString inputSize;
  QString inputDuration;
  QString inputDimensions;
  int inputKind = 0;  // 0 other, 1 video, 2 audio
  QImage inputThumbnail;
  QByteArray inputPicture;  // what inputThumbnail was decoded from
  double inputAspect = 0;   // shown width / height; 0: the picture's own
  // Output card
  QString outputName;
  QString outputSize;
  QString outputDuration;  // "current / total" while converting
  QString outputDimensions;
  int outputKind = 0;
  QImage outputThumbnail;
  QByteArray outputPicture;  // what outputThumbnail was decoded from
  double outputAspect = 0;
  bool completed = false;  // finished with result completed: the output links show
  // Status cell
  int image = 0;  // status image code; 0 none
  int progressMode = 0;
  QString statusText;
  QString statusToolTip;
  bool running = false;
  int64_t progressDone = 0;
  int64_t progressTotal = 100;
  QString percentText;
  CTimeLeftEstimate timeLeft;
  int timeLeftPass = 0;  // the encoder pass the estimate measures
};

// Shows a thumbnail as the engine keeps it (the encoder's picture): decoded
// once, and again only when the picture changes or the shown one was cleared.
// A picture a reader decoded ahead is taken as it is.
void ShowThumbnail(QImage& shown, QByteArray& decodedFrom, const QByteArray& picture);
// Decodes a picture on the calling thread (a reader's, right after it took
// the thumbnail) and keeps the image for the row that shows it, so that the
// user-interface thread only looks it up. The last 64 are kept.
void DecodeThumbnailAhead(const QByteArray& picture);
// How many decoded pictures wait for their row.
int ThumbnailsDecodedAhead();

// The shape a video is shown at (width / height with its pixels' aspect
// applied): frames of a stream with non-square pixels are taken at their
// stored size. 0 when there is no video or no size.
double DisplayAspect(const CMediaStreamInfo* video);
// The size to draw a picture at in `box`, in that shape (its own when 0).
QSize DisplaySizeIn(const QSize& picture, double aspect, const QSize& box);
// The picture stretched to that shape; as it is when it has it already.
QImage AtDisplayAspect(const QImage& picture, double aspect);

// The input card from a task whose input has been read.
void ApplyTaskInput(TaskRowView& view, const CConvertTask& task);
// After a state or stage change of the task. `outputKind`: 1 video, 2 audio.
void ApplyTaskChange(TaskRowView& view, const CConvertTask& task);
// After new encoder progress; `elapsedMs` is the time since the row's run began.
// The time left shows once the rate is steady.
void ApplyTaskProgress(TaskRowView& view, const CConvertTask& task, int64_t elapsedMs);
// Back to the look of a row that waits for its run.
void ResetTaskProgress(TaskRowView& view);
// A running row while its batch is paused: "Paused" with how far it got; a
// recording goes on, and says that it cannot pause.
void ApplyPausedLook(TaskRowView& view, const CConvertTask& task);
// The status detail of a recording while its batch is paused.
inline constexpr char kRecordingCannotPause[] = "recording: cannot pause";

// "%s: %s" with the detail when there is one.
QString JoinStatusText(const QString& text, const QString& detail);
// "0:35 left" from the progress so far; empty before 3 seconds have passed or
// while the rate is unknown.
QString TimeLeftText(int64_t doneUs, int64_t totalUs, int64_t elapsedMs);
// Width of the input and output columns when none is stored: they share what
// the fixed columns leave, at least 100 pixels each.
int SharedColumnWidth(int listWidth, int firstWidth, int statusWidth, int scrollBarWidth);
