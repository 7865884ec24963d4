/*
 * Holds one conversion or merge job: it probes inputs and output, names the output file, and turns
 * the run's state into texts for a list. Bits in probeFlags make each probe and thumbnail a
 * one-time step, so code that empties a report must clear its bit as well. Status fields are
 * atomics, while texts, pictures and progress sit behind m_mutex and go in and out as copies. That
 * mutex is not recursive: no method may call a locking accessor while it holds the lock.
 */
#include "engine/task/ConvertTask.h"

#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/container/SegmentFiles.h"
#include "engine/output/OutputFiles.h"
#include "engine/process/MediaProbe.h"
#include "engine/process/Thumbnail.h"
#include "engine/web/WebPlaylist.h"
#include "media/EncodeJob.h"
#include "media/WebAddress.h"
#include "services/PathUtils.h"
#include "services/TextFormat.h"

#include <QFileInfo>

namespace {

// Thumbnails are taken one second in, unless the media is shorter than that.
int ThumbnailTime(const CMediaInfo& info)
{
  // The duration is in microseconds and the result in milliseconds: 1,000,000 gives 1000, while
  // 999,999 gives 0, the first picture.
  return info.duration >= 1'000'000 ? 1000 : 0;
}

int KindOf(const CMediaInfo& info)
{
  // Video decides first, so a file with both video and audio is kind 1. Without either, as with
  // subtitles alone, the kind stays 0.
  if (!info.videoStreams.empty())
    return 1;
  return info.audioStreams.empty() ? 0 : 2;
}

// Sizes in the progress texts: whole kilobytes rounded up, so 0 bytes shows 1.00 KB.
double KiloBytes(int64_t bytes)
{
  return static_cast<double>(bytes + 1023) / 1024.0;
}

// Whole seconds, truncated: the decimals of the progress texts always print .00.
double WholeSeconds(int64_t us)
{
  return static_cast<double>(us / 1'000'000);
}

}  // namespace

// Leaves probeFlags alone. ResetInputsAndOutput calls ResetStatus afterwards, which zeroes them;
// otherwise the emptied reports would still count as probed.
void CConvertTask::ResetInputs()
{
  inputPath.clear();
  inputInfo.Reset();
  inputKind = 0;
  inputSize = -1;
  secondInputPath.clear();
  secondInputInfo.Reset();
  thirdInputPath.clear();
  thirdInputInfo.Reset();
  segments.clear();
  requestHeaders.clear();
  requestCookies.clear();
  variantChoice = -1;
  audioChoice = -1;
  recordForMs = 0;
  mergeMethod = kMergeUndecided;
  segmentsTotalSize = 0;
  SetInputThumbnail({});
}

// The bits kProbedOutput and kThumbnailOutput are the caller's to clear. If they stayed set,
// ProbeOutput would skip the reading and work from the emptied outputInfo.
void CConvertTask::ResetOutput()
{
  SetOutputPath({});
  outputInfo.Reset();
  outputSize = -1;
  SetOutputThumbnail({});
}

void CConvertTask::ResetStatus()
{
  probeFlags = 0;
  state = kStateIdle;
  stage = 0;
  progressFlags = 0;
  result = kResultNone;
  subResult = kSubResultNone;
  error = kErrorNone;
  progressSource = 1;
  recording = false;
  recordedUs = -1;
  failedOnSegments = false;
  pass = 0;
  passCount = 0;
  // Taken only here because the fields above are atomics or plain members outside the mutex. From
  // this line on the guarded members are written directly, since their setters would lock again.
  std::lock_guard lock(m_mutex);
  m_encoderProgress = {};
  m_byteProgress = {};
  m_encoderErrorTail.clear();
  m_failureDetail.clear();
  m_resultNote.clear();
  m_gaps.clear();
}

void CConvertTask::ResetAll()
{
  options.Reset();
  ResetInputsAndOutput();
}

void CConvertTask::ResetInputsAndOutput()
{
  kind = kTaskConvert;
  ResetInputs();
  ResetOutput();
  outputKind = 0;
  ResetStatus();
}

void CConvertTask::ResetForRun()
{
  // Must come before the lock below: ResetOutput goes through setters that take m_mutex
  // themselves.
  ResetOutput();
  // Only the output bits go, so the next run does not read its inputs again: 0x301 becomes 0x1.
  probeFlags &= ~(kProbedOutput | kThumbnailOutput);
  // Describe the output of the previous run, which is gone.
  progressFlags = 0;
  // The previous result, sub-result and error survive, but GetStatus looks at them only in
  // kStateFinished, so an idle state hides them.
  state = kStateIdle;
  stage = 0;
  videoHandling = kStreamAbsent;
  audioHandling = kStreamAbsent;
  recording = false;
  recordedUs = -1;
  failedOnSegments = false;
  std::lock_guard lock(m_mutex);
  m_encoderProgress = {};
  m_byteProgress = {};
  m_encoderErrorTail.clear();
  m_failureDetail.clear();
  m_resultNote.clear();
  m_gaps.clear();
}

void CConvertTask::SetByteProgress(int64_t done, int64_t total, int mode)
{
  std::lock_guard lock(m_mutex);
  // The braces follow the member order of ByteProgress (mode, total, done), which is the reverse
  // of the parameters.
  m_byteProgress = {mode, total, done};
}

bool CConvertTask::HasByteProgress() const
{
  // One copy serves all three tests, so they judge the same update. A default ByteProgress has
  // mode 0 and total 0 and therefore counts as none.
  const ByteProgress p = GetByteProgress();
  return p.mode > 0 && p.total > 0 && p.done >= 0;
}

// Reads the input unless kProbedInput is already set for this path. A failed read leaves the bit
// clear, so the next call tries again. `prepared` matters only for a local path that still has to
// be read.
int CConvertTask::ProbeInput(const QString& path, const std::atomic<int>* stopFlag, const CPreparedPlaylist* prepared)
{
  // A probe of another file says nothing about this one. The same path is
  // not written again: a dialog may be reading it on the UI thread.
  if (path != inputPath) {
    // The thumbnail bit goes too, or TakeInputThumbnail would report the former file's picture as
    // this one's.
    probeFlags &= ~(kProbedInput | kThumbnailInput);
    inputPath = path;
  }
  if (!(probeFlags & kProbedInput) && IsWebAddress(path)) {
    CWebPlaylist web;
    web.SetCookies(requestCookies);
    if (const int loaded = web.Load(path, requestHeaders, variantChoice, audioChoice, stopFlag); loaded != 0) {
      // The report is emptied first so that no streams of an earlier probe remain beside the new
      // failure text.
      inputInfo.Reset();
      inputInfo.failureDetail = web.Error();
      return -1;
    }
    return ProbeWebInput(web, stopFlag);
  }
  if (!(probeFlags & kProbedInput)) {
    // Taken before the file is read. If the file changes during the probe, the stored identity is
    // the older one, and InputProbeHolds then sees the difference instead of trusting the report.
    const QString identity = MediaIdentityOf(path);
    if ((prepared ? ProbeMedia(inputInfo, path, *prepared, stopFlag) : ProbeMedia(inputInfo, path, stopFlag)) != 0)
      return -1;
    inputIdentity = identity;
    probeFlags |= kProbedInput;
  }
  // Also runs when the probe was skipped, so a still picture is refused on each call and not only
  // on the first.
  return InputProbed();
}

int CConvertTask::TakeInputProbe(int probeResult, const CMediaInfo& info, const QString& identity)
{
  // Stored even when the probe failed, so its failureDetail stays available to the caller.
  // inputPath is not set here and must already name the probed file.
  inputInfo = info;
  if (probeResult != 0)
    return -1;
  inputIdentity = identity;
  probeFlags |= kProbedInput;
  return InputProbed();
}

int CConvertTask::InputProbed()
{
  // Refused after kProbedInput has been set: the file was read successfully, and asking again
  // gives -1 without another read. Size and kind are left as they were.
  if (inputInfo.mediaKind == kMediaVideo && inputInfo.mediaSubtype == kSubtypeStillImage)
    return -1;
  // A stream read over the network has no size to tell beforehand.
  inputSize = inputInfo.playlist.isWeb && inputInfo.size <= 0 ? -1 : inputInfo.size;
  inputKind = KindOf(inputInfo);
  return 0;
}

int CConvertTask::ProbeWebInput(const CWebPlaylist& web, const std::atomic<int>* stopFlag)
{
  if (ProbeWebMedia(inputInfo, web, requestHeaders, stopFlag) != 0)
    return -1;
  // An address has no file identity to compare. The empty value makes InputProbeHolds answer
  // false, so a web probe never counts as still current.
  inputIdentity.clear();
  probeFlags |= kProbedInput;
  inputSize = -1;
  inputKind = KindOf(inputInfo);
  return 0;
}

int CConvertTask::SetInput(const QString& path, const std::atomic<int>* stopFlag)
{
  if (ProbeInput(path, stopFlag) != 0)
    return -1;
  // The outcome is ignored on purpose: an input without a picture is still a usable input.
  TakeInputThumbnail(stopFlag);
  return 0;
}

int CConvertTask::TakeInputThumbnail(const std::atomic<int>* stopFlag)
{
  // The picture tool reads without the network's safeguards: an address gets no thumbnail.
  if (!takeThumbnails || IsWebAddress(inputPath) || !(probeFlags & kProbedInput) || inputInfo.videoStreams.empty())
    return -1;
  // Checked after the conditions above, so with thumbnails turned off the answer is -1 even when a
  // picture is already stored.
  if (probeFlags & kThumbnailInput)
    return 0;
  QByteArray picture;
  if (MakeThumbnail(inputPath, picture, ThumbnailTime(inputInfo), stopFlag) != 0)
    return -1;
  SetInputThumbnail(picture);
  // Set only once a picture is stored, so a failed or stopped attempt can be repeated.
  probeFlags |= kThumbnailInput;
  return 0;
}

int CConvertTask::SetSecondInput(const QString& path, const std::atomic<int>* stopFlag)
{
  // Only a change of path calls for a new probe; a file changed in place under the same name keeps
  // its earlier report.
  if (path != secondInputPath)
    probeFlags &= ~kProbedSecondInput;
  secondInputPath = path;
  if (!(probeFlags & kProbedSecondInput)) {
    if (ProbeMedia(secondInputInfo, path, stopFlag) != 0)
      return -1;
    probeFlags |= kProbedSecondInput;
  }
  // Tested outside the probe block: a file without audio keeps its bit and is refused again
  // without being read again.
  return secondInputInfo.audioStreams.empty() ? -1 : 0;
}

int CConvertTask::SetThirdInput(const QString& path, const std::atomic<int>* stopFlag)
{
  // Works as in SetSecondInput, with its own bit, so changing the subtitle source does not cost a
  // new probe of the audio source.
  if (path != thirdInputPath)
    probeFlags &= ~kProbedThirdInput;
  thirdInputPath = path;
  if (!(probeFlags & kProbedThirdInput)) {
    if (ProbeMedia(thirdInputInfo, path, stopFlag) != 0)
      return -1;
    probeFlags |= kProbedThirdInput;
  }
  return thirdInputInfo.subtitleStreams.empty() ? -1 : 0;
}

OutputReading CConvertTask::ReadOutput(const QString& path, bool takeThumbnail, const std::atomic<int>* stopFlag)
{
  OutputReading reading;
  reading.path = path;
  if (ProbeMedia(reading.info, path, stopFlag) != 0)
    return reading;
  // Set before the thumbnail is tried: a picture that cannot be taken leaves an empty thumbnail
  // but does not spoil the reading.
  reading.probed = true;
  if (takeThumbnail && !reading.info.videoStreams.empty())
    MakeThumbnail(path, reading.thumbnail, ThumbnailTime(reading.info), stopFlag);
  return reading;
}

// A failed reading changes nothing in the task. The path in the reading is not compared with
// OutputPath(), so handing it to the right task is up to the caller.
void CConvertTask::AcceptOutputReading(const OutputReading& reading)
{
  if (!reading.probed)
    return;
  outputInfo = reading.info;
  probeFlags |= kProbedOutput;
  progressFlags |= kOutputProbed;
  outputKind = KindOf(outputInfo);
  // Without a picture the bit stays clear, and a later ProbeOutput may try the thumbnail alone.
  if (!reading.thumbnail.isEmpty()) {
    SetOutputThumbnail(reading.thumbnail);
    probeFlags |= kThumbnailOutput;
  }
}

int CConvertTask::ProbeOutput(const std::atomic<int>* stopFlag)
{
  const QString path = OutputPath();
  if (!(probeFlags & kProbedOutput)) {
    const OutputReading reading = ReadOutput(path, takeThumbnails, stopFlag);
    if (!reading.probed)
      return -1;
    AcceptOutputReading(reading);
    return 0;
  }
  // The output was read before. Its kind is derived again from the streams found, because
  // GetOutputKindFromFormat may since have replaced it with the catalogue's.
  outputKind = KindOf(outputInfo);
  if (takeThumbnails && !(probeFlags & kThumbnailOutput) && !outputInfo.videoStreams.empty()) {
    QByteArray picture;
    // A failure here does not change the return value: 0 means the output was probed, with or
    // without a picture.
    if (MakeThumbnail(path, picture, ThumbnailTime(outputInfo), stopFlag) == 0) {
      SetOutputThumbnail(picture);
      probeFlags |= kThumbnailOutput;
    }
  }
  return 0;
}

QString RecordedClock(int64_t us)
{
  // The same clock as the row's "Recording 0:25".
  const QString clock = FormatDurationMicro(us, kTimeClock);
  // The formatter gives an empty text for very short times, which would leave "(recorded )" in the
  // status.
  return clock.isEmpty() ? QStringLiteral("0:00") : clock;
}

TaskStatus CConvertTask::GetStatus() const
{
  TaskStatus status;
  // The state is read before result, sub-result and error. A run must therefore store those first
  // and kStateFinished last, or a finished row could show the values of the run before.
  const int s = state;
  if (s == kStateRunning) {
    switch (stage.load()) {
      case kStagePreparing:
        status = {kImageBusy, kProgressBusy, QStringLiteral("Preparing"), {}};
        break;
      case kStageConverting:
        status = {kImageConverting,
                  kProgressConverting,
                  recording.load() ? QStringLiteral("Recording") : QStringLiteral("Converting"),
                  {}};
        break;
      case kStageFinishing:
        status = {kImageBusy, kProgressBusy, QStringLiteral("Finishing"), {}};
        break;
      // The stages between two steps (kStagePrepared, kStageConverted) end up here. The default
      // TaskStatus leaves the display as it is, so the row does not flicker.
      default:
        break;
    }
    return status;
  }
  // Idle and starting tasks also return the default status, which changes nothing on display.
  if (s != kStateFinished)
    return status;
  switch (result.load()) {
    case kResultCompleted:
      status.image = kImageCompleted;
      status.text = QStringLiteral("Completed");
      // -1 means no recording, while 0 is a recording of no length and still shows "(recorded
      // 0:00)".
      if (const int64_t recorded = recordedUs.load(); recorded >= 0)
        status.text += QStringLiteral(" (recorded %1)").arg(RecordedClock(recorded));
      status.detail = ResultNote();
      // Gaps come before the note in the detail. Two gaps and a note read "gap; gap; note" under a
      // text such as "Completed (recorded 0:25) with gaps".
      if (const QStringList gaps = Gaps(); !gaps.isEmpty()) {
        status.text += QStringLiteral(" with gaps");
        status.detail = gaps.join(QStringLiteral("; ")) +
                        (status.detail.isEmpty() ? QString() : QStringLiteral("; ") + status.detail);
      }
      break;
    case kResultCanceled:
      status.text = QStringLiteral("Canceled");
      if (subResult == kSubResultOutputExists) {
        status.image = kImageCanceledExists;
        status.detail = QStringLiteral("file already exists");
      } else {
        status.image = kImageCanceled;
      }
      break;
    case kResultFailed:
      status.image = kImageFailed;
      if (subResult != kSubResultConvertFailed)
        status.text = QStringLiteral("Failed");
      else
        status.text = kind == kTaskMerge ? QStringLiteral("Failed to merge") : QStringLiteral("Failed to convert");
      // For an unsupported or missing input the run's own failure detail wins over the stock
      // sentence. Any other error without a case shows the detail alone, which may be empty.
      switch (error.load()) {
        case kErrorInputUnsupported:
          // A playlist says more: which of its files is missing.
          status.detail = FailureDetail();
          if (status.detail.isEmpty())
            status.detail = QStringLiteral("input format is not supported");
          break;
        case kErrorInputMissing:
          // A FIFO, a folder or a device is there but is no input file.
          status.detail = FailureDetail();
          if (status.detail.isEmpty())
            status.detail = QStringLiteral("cannot find input file");
          break;
        case kErrorEncoderMissing:
          status.detail = QStringLiteral("media encoding module is missing");
          break;
        case kErrorOutputFolder:
          status.detail = QStringLiteral("cannot access output folder");
          break;
        default:
          status.detail = FailureDetail();
          break;
      }
      break;
    default:
      break;
  }
  return status;
}

// Fills only the texts; image and progress mode stay kStatusUnchanged. It does not look at the
// state, so it is meant for a task that is running.
TaskStatus CConvertTask::GetProgressText() const
{
  TaskStatus status;
  status.text = recording.load() ? QStringLiteral("Recording") : QStringLiteral("Converting");
  if (progressSource == 1) {
    const EncoderProgress p = GetEncoderProgress();
    // Copied once from the atomic, so the total that passes the test below is also the one
    // printed.
    const int64_t segmentsTotal = segmentsTotalSize;
    // A known duration is preferred as the total, then the segments' size, and without either only
    // the current values show. With 2.9 s done of 10.5 s the text starts "Time = 2.00 s / 10.00
    // s".
    if (p.totalDuration > 0)
      status.detail = QString::asprintf("Time = %0.2f s / %0.2f s, Size = %.2f KB", WholeSeconds(p.currentTime),
                                        WholeSeconds(p.totalDuration), KiloBytes(p.currentSize));
    else if (segmentsTotal > 0)
      status.detail = QString::asprintf("Time = %0.2f s, Size = %.2f KB / %.2f KB", WholeSeconds(p.currentTime),
                                        KiloBytes(p.currentSize), KiloBytes(segmentsTotal));
    else
      status.detail =
          QString::asprintf("Time = %0.2f s, Size = %.2f KB", WholeSeconds(p.currentTime), KiloBytes(p.currentSize));
  } else {
    const ByteProgress p = GetByteProgress();
    status.detail = QString::asprintf("Size = %.2f KB / %.2f KB", KiloBytes(p.done), KiloBytes(p.total));
  }
  return status;
}

InputDisplayTexts CConvertTask::DescribeInput() const
{
  InputDisplayTexts texts;
  texts.name = IsWebInput() ? ShownAddress(inputPath) : QFileInfo(inputPath).fileName();
  // -1 stands for an unknown size, as with a network stream, and leaves the text empty.
  if (inputSize >= 0)
    texts.size = FormatKBSize(inputSize);
  texts.duration = FormatDurationMicro(inputInfo.duration, kTimeClock);
  const CMediaStreamInfo* video = inputInfo.SelectedVideo();
  // With no selected video stream the first one supplies the resolution. An input without video
  // keeps `video` null and the text empty.
  if (!video && !inputInfo.videoStreams.empty())
    video = inputInfo.videoStreams.front();
  if (video)
    texts.resolution = QStringLiteral("%1 x %2").arg(video->width).arg(video->height);
  return texts;
}

QString CConvertTask::MakeOutputPath(const QString& extension) const
{
  // A web input with kOptionSameFolder gets an empty path even if outputFolder is filled in, so
  // callers have to handle an empty result.
  const bool web = IsWebInput();
  // An address has no folder of its own to write beside.
  QString folder =
      (options.flags & kOptionSameFolder) ? (web ? QString() : GetFolderOfPath(inputPath)) : options.outputFolder;
  // Without a destination the name would land in the file system's root.
  if (folder.isEmpty())
    return {};
  // Added after the empty test, so a subfolder alone never passes for a destination. Beside
  // /v/clip.mov with subfolder "out" and extension ".mp4", the result is /v/out/clip.mp4.
  if (!options.outputSubfolder.isEmpty())
    folder = JoinPath(folder, options.outputSubfolder);
  // The user's name comes first, then the playlist's title for a web input, or the file's own
  // title for a local one.
  QString title = !options.outputName.isEmpty() ? GetFileTitle(options.outputName)
                  : web                         ? TitleAsFileName(inputInfo.playlist.title)
                                                : GetFileTitle(inputPath);
  if (title.isEmpty())
    title = TitleFromAddress(inputPath);
  return JoinPath(folder, title + extension);
}

namespace {

// Whether an extension names a media container (of the catalogue, or a segment's).
bool IsMediaExtension(const QString& extension, const CMediaFormatCatalog* catalog)
{
  // An empty text or a lone dot names no extension.
  if (extension.size() < 2)
    return false;
  // Tested ahead of the catalogue, so these count as media even when no catalogue is given.
  static const QStringList kSegmentExtensions{QStringLiteral(".ts"), QStringLiteral(".m4s"), QStringLiteral(".mts"),
                                              QStringLiteral(".m2ts"), QStringLiteral(".aac")};
  if (kSegmentExtensions.contains(extension, Qt::CaseInsensitive))
    return true;
  if (!catalog)
    return false;
  for (const auto& category : catalog->categories) {
    for (const auto& format : category->formats) {
      if (format->extension.compare(extension, Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

}  // namespace

QString CConvertTask::MakeMergeOutputPath(const CMediaFormatCatalog* catalog, bool segmentsAreMpegTs) const
{
  if (segments.isEmpty())
    return {};
  QString folder = (options.flags & kOptionSameFolder) ? GetFolderOfPath(segments.first()) : options.outputFolder;
  if (folder.isEmpty())
    return {};
  if (!options.outputSubfolder.isEmpty())
    folder = JoinPath(folder, options.outputSubfolder);
  QString title;
  QString extension;
  if (!options.outputName.isEmpty()) {
    // "show.s01e01" is a title with a dot, not a name with an extension.
    const QString given = GetFileExtension(options.outputName);
    if (IsMediaExtension(given, catalog)) {
      title = GetFileTitle(options.outputName);
      extension = given;
    } else {
      // The whole name is kept, dots included, and only folders in front of it are dropped.
      // "show.s01e01" leaves `extension` empty, to be settled below.
      title = options.outputName.mid(options.outputName.lastIndexOf(QLatin1Char('/')) + 1);
    }
  } else {
    title = TitleWithoutTrailingDigits(segments.first());
    // Stays null without a catalogue, without a format key or when the key is unknown; the
    // extension is then chosen below.
    const CMediaFormat* format =
        catalog && !options.formatKey.isEmpty() ? catalog->FindFormat(options.formatKey) : nullptr;
    extension = format ? format->extension : QString();
  }
  title = title.trimmed();
  if (extension.isEmpty()) {
    // The name says what the file holds: MPEG-TS appended byte by byte stays MPEG-TS.
    const bool appended = mergeMethod.load() != kMergeEncoder;
    extension = appended && segmentsAreMpegTs ? QStringLiteral(".ts") : QStringLiteral(".mp4");
  }
  return JoinPath(folder, title + extension);
}

QString CConvertTask::TemporaryOutputPath(const QString& outputPath)
{
  return TemporaryOutputName(outputPath, QStringLiteral("[converting] "));
}

int CConvertTask::GetOutputKindFromFormat(const CMediaFormatCatalog& catalog)
{
  const CMediaFormat* format = catalog.FindFormat(options.formatKey);
  // An unknown format keeps the stored kind, so a value from an earlier probe is not lost.
  if (!format)
    return outputKind;
  int mediaType = format->GetMediaType();
  if (mediaType == 1) {
    const CMediaPreset* preset = format->FindPreset(options.presetKey);
    // A video format whose preset switches video off yields an audio file, so 1 becomes 2. Without
    // a matching preset the format's own type stands.
    if (preset && (preset->record.videoFlags & kJobStreamDisabled))
      mediaType = 2;
  }
  outputKind = mediaType;
  return mediaType;
}

EncoderProgress CConvertTask::GetEncoderProgress() const
{
  // The structure is copied whole under the lock, so time and size in a progress text come from
  // the same update.
  std::lock_guard lock(m_mutex);
  return m_encoderProgress;
}

void CConvertTask::SetEncoderProgress(const EncoderProgress& progress)
{
  std::lock_guard lock(m_mutex);
  m_encoderProgress = progress;
}

ByteProgress CConvertTask::GetByteProgress() const
{
  std::lock_guard lock(m_mutex);
  return m_byteProgress;
}

QString CConvertTask::OutputPath() const
{
  // Reading needs the lock as much as writing: copying a QString while another thread assigns to
  // it is a data race.
  std::lock_guard lock(m_mutex);
  return m_outputPath;
}

void CConvertTask::SetOutputPath(const QString& path)
{
  std::lock_guard lock(m_mutex);
  m_outputPath = path;
}

QByteArray CConvertTask::InputThumbnail() const
{
  std::lock_guard lock(m_mutex);
  return m_inputThumbnail;
}

void CConvertTask::SetInputThumbnail(const QByteArray& picture)
{
  // Stores the picture only. kThumbnailInput is set by TakeInputThumbnail, so a picture set from
  // elsewhere does not stop a later attempt.
  std::lock_guard lock(m_mutex);
  m_inputThumbnail = picture;
}

QByteArray CConvertTask::OutputThumbnail() const
{
  std::lock_guard lock(m_mutex);
  return m_outputThumbnail;
}

void CConvertTask::SetOutputThumbnail(const QByteArray& picture)
{
  std::lock_guard lock(m_mutex);
  m_outputThumbnail = picture;
}

QString CConvertTask::EncoderErrorTail() const
{
  std::lock_guard lock(m_mutex);
  return m_encoderErrorTail;
}

void CConvertTask::SetEncoderErrorTail(const QString& text)
{
  std::lock_guard lock(m_mutex);
  m_encoderErrorTail = text;
}

QString CConvertTask::FailureDetail() const
{
  std::lock_guard lock(m_mutex);
  return m_failureDetail;
}

void CConvertTask::SetFailureDetail(const QString& text)
{
  std::lock_guard lock(m_mutex);
  m_failureDetail = text;
}

QString CConvertTask::ResultNote() const
{
  std::lock_guard lock(m_mutex);
  return m_resultNote;
}

void CConvertTask::SetResultNote(const QString& text)
{
  std::lock_guard lock(m_mutex);
  m_resultNote = text;
}

QStringList CConvertTask::Gaps() const
{
  std::lock_guard lock(m_mutex);
  return m_gaps;
}

void CConvertTask::SetGaps(const QStringList& gaps)
{
  // GetStatus shows gaps as soon as the task is finished and completed, so they have to be stored
  // before that state, or the row may first read plain "Completed".
  std::lock_guard lock(m_mutex);
  m_gaps = gaps;
}
