#pragma once

#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertOptions.h"
#include "engine/tools/EncoderProgress.h"
#include "media/MediaInfo.h"
#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

class CPreparedPlaylist;
class CWebPlaylist;
class CMediaFormatCatalog;

enum TaskKind { kTaskConvert = 1, kTaskMerge = 3 };
enum MergeMethod { kMergeUndecided = 0, kMergeEncoder = 1, kMergeBinary = 2 };
enum TaskState { kStateIdle = 0, kStateStarting = 10, kStateRunning = 30, kStateFinished = 100 };
enum TaskStage {
  kStagePreparing = 10,
  kStagePrepared = 11,
  kStageConverting = 20,
  kStageConverted = 21,
  kStageFinishing = 30,
  kStageFinished = 31,
};
enum TaskResult { kResultNone = 0, kResultCompleted = 100, kResultCanceled = 20, kResultFailed = -1 };
enum TaskSubResult {
  kSubResultNone = 0,
  kSubResultConvertFailed = -100,
  kSubResultOutputExists = 200,
  kSubResultFolderFailed = -1000,
};
enum TaskError {
  kErrorNone = 0,
  kErrorInputMissing = -2000,
  kErrorInputUnsupported = -2010,
  kErrorEncoderMissing = -1100,
  kErrorOutputFolder = -1000,
};

// Bits of CConvertTask::probeFlags: a step whose bit is set is not repeated.
inline constexpr uint32_t kProbedInput = 0x1;
inline constexpr uint32_t kThumbnailInput = 0x2;
inline constexpr uint32_t kProbedSecondInput = 0x10;
inline constexpr uint32_t kProbedThirdInput = 0x20;
inline constexpr uint32_t kProbedOutput = 0x100;
inline constexpr uint32_t kThumbnailOutput = 0x200;

// Bits of CConvertTask::progressFlags.
inline constexpr uint32_t kOutputReady = 0x1;  // folder exists, name fixed
inline constexpr uint32_t kOutputWritten = 0x2;
inline constexpr uint32_t kOutputProbed = 0x4;

// Status image codes and progress modes of GetStatus; -2 leaves the display as it is.
inline constexpr int kStatusUnchanged = -2;
inline constexpr int kImageBusy = 100;
inline constexpr int kImageConverting = 101;
inline constexpr int kImageCanceled = 220;
inline constexpr int kImageCanceledExists = 221;
inline constexpr int kImageFailed = 240;
inline constexpr int kImageCompleted = 300;
inline constexpr int kProgressBusy = 10;
inline constexpr int kProgressConverting = 11;

// What a list shows for a task. An empty text leaves the displayed text as it is.
// What the probe of a finished output found, with its thumbnail.
struct OutputReading {
  QString path;
  bool probed = false;
  CMediaInfo info;
  QByteArray thumbnail;  // the picture as the encoder wrote it; empty when none was asked for or none could be taken
};

struct TaskStatus {
  int image = kStatusUnchanged;
  int progressMode = kStatusUnchanged;
  QString text;
  QString detail;
};

// Progress of a binary merge in bytes.
struct ByteProgress {
  int mode = 0;
  int64_t total = 0;
  int64_t done = 0;
};

// The four texts the lists show for an input.
struct InputDisplayTexts {
  QString name;        // file name
  QString size;        // "2,344 KB"
  QString duration;    // "1:05", "1:02:03"; empty below 100 ms
  QString resolution;  // "320 x 240"; empty without video
};

// "0:12:34": how long a recording is.
QString RecordedClock(int64_t us);

// One conversion or merge job: one row of a batch list.
//
// Threads: the worker writes the status fields (atomics) and the output; the
// UI thread writes the encoder progress. Everything the other thread may read
// while a run is going (progress, output path, thumbnails, the encoder's
// error tail) is behind a small mutex and read as a copy.
class CConvertTask {
 public:
  CConvertTask() = default;
  ~CConvertTask() = default;
  CConvertTask(const CConvertTask&) = delete;
  CConvertTask& operator=(const CConvertTask&) = delete;

  // Options, inputs, output and status back to a new task's values.
  void ResetAll();
  // As ResetAll, options kept.
  void ResetInputsAndOutput();
  // Output, state, stage and progress cleared for another run; inputs,
  // options, result, sub-result and error kept.
  void ResetForRun();

  void SetState(int value) { state = value; }
  void SetStage(int value) { stage = value; }
  void SetResult(int value) { result = value; }
  void SetSubResult(int value) { subResult = value; }
  void SetError(int value) { error = value; }
  void SetByteProgress(int64_t done, int64_t total, int mode);
  bool HasByteProgress() const;

  // Stores and probes the input and takes its thumbnail. -1 when the probe
  // fails or the input is a still picture.
  int SetInput(const QString& path, const std::atomic<int>* stopFlag);
  // The thumbnail part of SetInput, for an input already probed: a list reads
  // every row first and takes their pictures after. -1 when none was taken.
  int TakeInputThumbnail(const std::atomic<int>* stopFlag);
  // Optional audio source: -1 when the probe fails or it has no audio.
  int SetSecondInput(const QString& path, const std::atomic<int>* stopFlag);
  // Optional subtitle source: -1 when the probe fails or it has no subtitles.
  int SetThirdInput(const QString& path, const std::atomic<int>* stopFlag);
  // 1 video, 2 audio (also a video format whose preset disables video), from
  // the catalogue; the stored kind when the format is unknown.
  int GetOutputKindFromFormat(const CMediaFormatCatalog& catalog);
  // Probes the finished output and takes its thumbnail. 0 or -1.
  int ProbeOutput(const std::atomic<int>* stopFlag);
  // The same in two steps: the reading touches no task and may run on any
  // thread once the task has ended; accepting it belongs to the task's owner.
  static OutputReading ReadOutput(const QString& path, bool takeThumbnail, const std::atomic<int>* stopFlag);
  void AcceptOutputReading(const OutputReading& reading);
  TaskStatus GetStatus() const;
  int GetInputKind() const { return inputKind; }
  int GetOutputKind() const { return outputKind; }

  // Whether the input probe describes the file as it is now.
  bool InputProbeHolds() const
  {
    return (probeFlags.load() & kProbedInput) && !inputIdentity.isEmpty() &&
           inputIdentity == MediaIdentityOf(inputPath);
  }
  // The probe of an input given by its web address, from its read playlist.
  int ProbeWebInput(const CWebPlaylist& web, const std::atomic<int>* stopFlag);
  bool IsWebInput() const { return IsWebAddress(inputPath); }
  // Headers or cookies: what must never reach a tool's command line.
  bool HasRequestSecrets() const { return !requestHeaders.isEmpty() || !requestCookies.isEmpty(); }
  // SetInput without the thumbnail (enough to fill an encoder job).
  int ProbeInput(const QString& path, const std::atomic<int>* stopFlag, const CPreparedPlaylist* prepared = nullptr);
  // The same for a probe of inputPath made elsewhere: ProbeMedia's result and
  // report, and the file's identity taken before it read the file.
  int TakeInputProbe(int probeResult, const CMediaInfo& info, const QString& identity);
  // Text "Converting" and the time and size detail of a running task.
  TaskStatus GetProgressText() const;
  InputDisplayTexts DescribeInput() const;

  // Where a convert task writes: the destination folder (or the input's),
  // the subfolder, the title of outputName (or of the input) and the given
  // extension (with its dot). Empty when there is no destination folder.
  QString MakeOutputPath(const QString& extension) const;
  // "[converting] " before the title, same folder and extension.
  static QString TemporaryOutputPath(const QString& outputPath);
  // The output of a merge: in the destination (or beside the first segment),
  // named by the options or after the first segment. A name's extension counts
  // when it is a media container's; otherwise the format's, else ".ts" for
  // MPEG-TS joined by its bytes and ".mp4" for the rest. Empty without a folder.
  QString MakeMergeOutputPath(const CMediaFormatCatalog* catalog, bool segmentsAreMpegTs) const;

  EncoderProgress GetEncoderProgress() const;
  void SetEncoderProgress(const EncoderProgress& progress);
  void ClearEncoderProgress() { SetEncoderProgress({}); }
  ByteProgress GetByteProgress() const;
  QString OutputPath() const;
  void SetOutputPath(const QString& path);
  // The thumbnails as the encoder wrote them (JPEG); the front end that
  // shows them decodes them. Empty when there is none.
  QByteArray InputThumbnail() const;
  void SetInputThumbnail(const QByteArray& picture);
  QByteArray OutputThumbnail() const;
  void SetOutputThumbnail(const QByteArray& picture);
  // Last lines the encoder wrote to standard error, kept so that a failure can say why.
  QString EncoderErrorTail() const;
  void SetEncoderErrorTail(const QString& text);
  // Why a run failed when its error code says nothing ("the output could not
  // be moved into place ..."); the status detail of a failed task without one.
  QString FailureDetail() const;
  void SetFailureDetail(const QString& text);
  // What a completed run did that the user did not ask for ("1 of 2 audio
  // tracks kept"); the status detail of a completed task.
  QString ResultNote() const;
  void SetResultNote(const QString& text);
  // What a run that was allowed gaps left out ("segment 6 of 15: 404 Not
  // Found, 4.0 s missing at 0:20"); a completed task with any is "Completed
  // with gaps".
  QStringList Gaps() const;
  void SetGaps(const QStringList& gaps);
  bool CompletedWithGaps() const { return result.load() == kResultCompleted && !Gaps().isEmpty(); }

  int kind = kTaskConvert;
  // Main input
  QString inputPath;
  CMediaInfo inputInfo;
  QString inputIdentity;  // of the file as inputInfo's probe read it
  int inputKind = 0;      // 0 unknown, 1 has video, 2 audio only
  int64_t inputSize = -1;
  // Second input (audio source), third input (subtitle source)
  QString secondInputPath;
  CMediaInfo secondInputInfo;
  QString thirdInputPath;
  CMediaInfo thirdInputInfo;
  // Merge tasks
  QStringList segments;
  std::atomic<int> mergeMethod{kMergeUndecided};
  std::atomic<int64_t> segmentsTotalSize{0};

  CConvertOptions options;
  // An input given by its web address: the headers every request sends, the
  // cookies each request sends where its address matches them, the variant
  // and audio rendition of a master playlist (-1: the playlist's best), and
  // how long a live stream is recorded (0: until stopped). Never written to
  // the settings.
  RequestHeaders requestHeaders;
  WebCookies requestCookies;
  int variantChoice = -1;
  int audioChoice = -1;
  int64_t recordForMs = 0;
  // Missing or damaged segments are left out instead of failing the run; the
  // gaps they leave are named (see Gaps()).
  bool allowGaps = false;

  // Output; outputInfo is written by ProbeOutput on the worker and read once the task has finished.
  CMediaInfo outputInfo;
  std::atomic<int> outputKind{0};  // 0 unknown, 1 video, 2 audio
  std::atomic<int64_t> outputSize{-1};

  // Status
  std::atomic<uint32_t> probeFlags{0};
  std::atomic<int> state{kStateIdle};
  std::atomic<int> stage{0};
  std::atomic<uint32_t> progressFlags{0};
  std::atomic<int> result{kResultNone};
  std::atomic<int> subResult{kSubResultNone};
  std::atomic<int> error{kErrorNone};
  // The last run failed on missing or damaged segments alone: run again with
  // gaps allowed, it would complete.
  std::atomic<bool> failedOnSegments{false};
  std::atomic<int> progressSource{1};  // 1 encoder, 0 binary merge
  // A live stream is being recorded; how long the finished recording is (-1: no recording).
  std::atomic<bool> recording{false};
  std::atomic<int64_t> recordedUs{-1};
  // The encoder pass that runs (from 1) of how many; 0 and 0 for a run of one pass.
  std::atomic<int> pass{0};
  std::atomic<int> passCount{0};
  // Pictures of input and output for the lists; a front end without a list
  // (the command line) turns them off and saves two encoder runs.
  bool takeThumbnails = true;
  // How the last run treated each stream.
  enum StreamHandling { kStreamAbsent = 0, kStreamEncoded = 1, kStreamCopied = 2, kStreamCopiedAndEncoded = 3 };
  std::atomic<int> videoHandling{kStreamAbsent};
  std::atomic<int> audioHandling{kStreamAbsent};

 protected:
  void ResetInputs();
  void ResetOutput();
  void ResetStatus();

 private:
  // What a probe of the input settles besides its report; -1 for a still picture.
  int InputProbed();

  mutable std::mutex m_mutex;
  QString m_outputPath;
  QByteArray m_inputThumbnail;
  QByteArray m_outputThumbnail;
  EncoderProgress m_encoderProgress;
  ByteProgress m_byteProgress;
  QString m_encoderErrorTail;
  QString m_failureDetail;
  QString m_resultNote;
  QStringList m_gaps;
};
