#pragma once

#include "engine/output/OutputFiles.h"
#include "engine/output/OverwritePolicy.h"
#include "engine/tools/IEncoderProgressSink.h"
#include "media/MediaInfo.h"
#include "media/WebAddress.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CBatchOutputs;
class CConvertTask;
class CEncodeJob;
class CInputReading;
class CMediaFormat;
class CPreparedPlaylist;
class CRunPause;
class CWebPlaylist;
class CWebRelay;
class CMediaFormatCatalog;
class ITaskObserver;

// What a run takes from around it: the catalogue, the settings store (the
// overwrite policy) and the front end's file-exists prompt (none: the
// proposed new name is taken, as the dialog does when nobody answers).
struct RunEnvironment {
  const CMediaFormatCatalog* catalog = nullptr;
  IOverwriteStore* settings = nullptr;
  PromptFileExists prompt;
  // Probe the finished output and take its thumbnail before the task ends;
  // front ends that show them do it after the task has completed instead.
  bool probeOutput = true;
  // A dry run: nothing is written and no tool runs. Each encoder run a
  // conversion would make is handed here, normalised, with the reader
  // options of a playlist input but its own path.
  std::function<void(const CEncodeJob&)> dryRun;
  // The names the other tasks of the batch have taken (none for a run alone).
  CBatchOutputs* outputs = nullptr;
  // How long the finished output's move waits out a file another program holds.
  PlaceRetry placeRetry;
  // Whether stream copies run built in (tessaly-remux) instead of in the
  // encoder; asked at each run, so a changed setting counts from the next.
  std::function<bool()> builtInCopy;
  // An encoder reading a finished stream over the network itself whose
  // output has not grown for this long has stalled: past its reader's own
  // silence (20 s) and reconnects.
  int networkSilenceMs = 75'000;
  // The batch's pause: the run's tools are suspended while it holds, except
  // a recording's, which cannot wait (none: the run never pauses).
  const CRunPause* pause = nullptr;
};

// How a run, or one step of it, ended.
enum class RunOutcome {
  Completed,
  Canceled,  // stopped, or declined by the overwrite policy
  Failed,
};

// Drives one task through its stages on the worker thread: output name,
// overwrite policy, folder, the format's conversion (or the merge), the
// rename into place and the probe of the result.
class CConvertRunner : public IEncoderProgressSink {
 public:
  CConvertRunner(CConvertTask& task, ITaskObserver* observer, const RunEnvironment& environment,
                 const std::atomic<int>* stopFlag);
  ~CConvertRunner() override;
  CConvertRunner(const CConvertRunner&) = delete;
  CConvertRunner& operator=(const CConvertRunner&) = delete;

  RunOutcome Run();

  CConvertTask& Task() { return m_task; }
  const std::atomic<int>* StopFlag() const { return m_stopFlag; }
  bool Stopped() const { return m_stopFlag && m_stopFlag->load() != 0; }

  // IEncoderProgressSink
  void StoreEncoderProgress(const EncoderProgress& progress) override;
  void NotifyEncoderProgress() override;
  int64_t KnownDuration(const QString& path) const override;
  void OnEncoderOutputEnded(int64_t outTimeUs, int64_t frames) override;
  void OnEncoderEnded(int result, const QString& errorTail, const CEncoderLogScanner& log) override;

 protected:
  void SetState(int state);
  void SetStage(int stage);
  void SetError(int error, bool force = false);
  void SetSubResult(int subResult);
  void SetResult(int result);

 private:
  RunOutcome RunConvert();
  // The end of the input's reading: its failure, else the probe as the task's.
  RunOutcome TakeReading(CInputReading& reading);
  RunOutcome RunMerge();
  // Byte append and encoder concat of the task's segments into `output`.
  RunOutcome AppendSegments(const QString& output);
  // MPEG-TS segments of one stream as bytes; a set that is not plainly one
  // stream is checked and joined by the encoder instead.
  RunOutcome AppendOneStream(const QString& output);
  RunOutcome ConcatSegments(const QString& output);
  // Overwrite policy and folder for a computed output path; stage 20 when
  // ready, else Canceled with the sub-result set, or Failed with the reason.
  RunOutcome PrepareOutput(QString& outputPath);
  // The overwrite policy for an output name that is taken: m_decision and,
  // for a new name, the path. False when the policy cancels.
  bool ResolveConflict(QString& outputPath);
  // Whether the output at path (with its segments, for HLS) would replace a file the run reads.
  bool ReplacesAnInput(const QString& outputPath) const;
  // The finished temporary output into place, probed. Canceled when a file
  // took the name meanwhile and the policy cancels.
  RunOutcome FinishOutput(const QString& temporaryPath, QString& outputPath, bool& keepTemporary);
  // The end of a conversion or merge that wrote `temporaryPath`: the output
  // into place after success, else the task's failure. As FinishOutput.
  RunOutcome EndRun(RunOutcome written, const QString& temporaryPath, QString& outputPath, bool& keepTemporary);
  // Canceled when a file took the name and the policy then cancels.
  RunOutcome PlaceOutput(const QString& temporaryPath, QString& outputPath);
  RunOutcome PlaceHlsOutput(const QString& temporaryPath, QString& outputPath);
  PlaceResult PlaceFile(const QString& source, const QString& target, PlaceMode mode);
  // The format's encoder runs for a built job, in order.
  RunOutcome RunPasses(const CMediaFormat& format, const CEncodeJob& job);
  // Whether a normalised pass runs in the built-in copy instead of the encoder.
  bool RunsBuiltIn(const CEncodeJob& pass) const;
  // Removes what runs that died left in an output folder, and says so.
  void RemoveLeftovers(const QString& folder);
  // Starts a new account of what the encoder logs.
  void ForgetEncoderLog();
  // A tool's or a copy's 0, positive (stopped) or negative (failed) code.
  static RunOutcome OutcomeOf(int code);
  // Waits in 100 ms steps; false when the stop flag was set meanwhile.
  bool Wait(int ms) const;
  // A step the run does itself (a byte append) holds here while the batch is paused.
  void WaitWhilePaused() const;
  // The playlist of an input given by its web address, read and probed.
  RunOutcome ReadWebInput();
  // A job reads the chosen media of a web input over the network only.
  void ApplyWebInput(CEncodeJob& job) const;
  // The web address a tool read (a relayed one is named by what it stands for).
  QString WebAddressRead(const QString& address) const;
  // An encoder run of a finished stream that needs request headers reads it
  // through the run's feed, so that no header value reaches a command line;
  // a cut starts the feed at the segment that holds its start.
  void FeedFinishedWebInput(CEncodeJob& pass);
  // "segment 17 of 240 failed: 404 Not Found: https://..."
  QString WebSegmentFailure() const;
  // Why a segment the encoder could not read fails when the run fetches it
  // itself ("too many redirections", "404 Not Found"); empty when it reads.
  QString AskSegmentAgain(const QString& address) const;
  // "segment 3 of 5 stalled: https://...": the segment the encoder last
  // opened, else the one that holds the place `outputUs` into the output
  // where it stopped growing.
  QString StalledWebFailure(const QString& lastOpened, int64_t outputUs) const;
  // The longest segment the input playlist lists, in seconds: no packet of a
  // whole output lies further from the one before. 0 when the input is no
  // finished playlist, or marks a discontinuity where its times may jump.
  double LongestInputSegmentSeconds() const;

  // With gaps allowed: the local playlist prepared again without its missing
  // and damaged segments, each named in m_gaps; Failed when something else
  // is wrong or nothing would be left.
  RunOutcome LeaveOutDamagedSegments();
  // The gaps named so far and how long they are in all.
  QStringList AllGaps() const { return m_gaps + m_feedGaps; }
  int64_t AllGapsUs() const { return m_gapsUs + m_feedGapsUs; }

  CConvertTask& m_task;
  ITaskObserver* m_observer;
  RunEnvironment m_environment;
  const std::atomic<int>* m_stopFlag;
  // The resolved overwrite policy of the current output (0 when its name was free).
  int m_decision = OVERWRITE_PROMPT;
  // Files the current task reads: an output never replaces one of them.
  CFileIdentitySet m_inputs;
  // The current output is an HLS playlist with segments beside it.
  bool m_hlsOutput = false;
  bool m_segmentsAreMpegTs = false;     // what the merge check found
  bool m_segmentsAreFragments = false;  // an init segment and its fragments
  int m_hlsSegmentCount = 0;
  // What the encoder's last progress block said of the output it wrote; -1 unknown.
  int64_t m_endOutTimeUs = -1;
  int64_t m_endFrames = -1;
  QString m_moveFailure;
  // The file the encoder writes, and the first trouble any of its runs logged.
  QString m_encoderOutput;
  EncoderLogIssue m_logIssue = EncoderLogIssue::None;
  QString m_logIssueLine;
  // The input playlist, normalised once per run for the probe, the check for
  // gone files and every encoder run.
  std::unique_ptr<CPreparedPlaylist> m_playlist;
  // Handed to the encoder of an early start.
  std::function<int()> m_encoderGate;
  // An input given by its web address: its playlist as read, the probe of
  // its separate audio, and whether a stop ended its recording.
  std::unique_ptr<CWebPlaylist> m_web;
  CMediaInfo m_webAudio;
  // A stream's separate audio as its own media playlist, for the run to feed.
  std::unique_ptr<CWebPlaylist> m_webAudioList;
  // The headers a tool that reads the separate audio itself is given, and
  // whether some cookie goes to some requests of the picture or the sound
  // only: a tool that reads them itself sends one Cookie header with all.
  RequestHeaders m_webAudioHeaders;
  bool m_webCookiesDiffer = false;
  // What a tool reads of a web input that needs headers or cookies, unless
  // the run feeds it: served from 127.0.0.1 for the run's length.
  std::unique_ptr<CWebRelay> m_relay;
  bool m_recordingStopped = false;
  // Why the run's own reading of a live stream ended it early.
  QString m_feedFailure;
  // Why a recording ended by itself before its limit, said beside "Completed".
  QString m_feedNote;
  // The encoder's input when the run feeds it the stream.
  static constexpr char kFedWebInput[] = "pipe:0";
  // Stands for the loopback port of the fed audio until the port is open (a dry run shows it).
  static constexpr char kFedAudioInput[] = "tcp://127.0.0.1:<port>";
  // Whether the run feeds the encoder this live stream, its separate audio included.
  bool FeedsWebInput() const;
  // Whether the run can feed the encoder this finished stream, its separate audio included.
  bool FeedsFinishedWebInput() const;
  // Where the feeds of a finished stream start: the first segment of its picture and of its separate sound.
  int64_t m_fedFirstSegment = 0;
  int64_t m_fedAudioFirstSegment = 0;
  // What the fed input's seek adds to the cut's start: its clock is not the stream's.
  int64_t m_fedSeekShiftMs = 0;
  QString m_failedSegment;
  QString m_failedSegmentStatus;
  // Segments left out of a local playlist, and those the last fed run left out.
  QStringList m_gaps;
  int64_t m_gapsUs = 0;
  QStringList m_feedGaps;
  int64_t m_feedGapsUs = 0;
  // The built-in copy's helper died during the run: the task fails, no encode is tried.
  bool m_copyHelperDied = false;
  // The encoder's own reading of the network stalled: asked again, it would stall again.
  bool m_inputStalled = false;
  // Further runs after the network lost a segment.
  static constexpr int kWebRetries = 2;
};
