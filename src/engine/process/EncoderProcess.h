#pragma once

#include "engine/tools/EncoderLog.h"
#include "engine/tools/EncoderProgress.h"
#include "engine/tools/IEncoderProgressSink.h"
#include "engine/tools/ProgressChannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class CEncodeJob;
class CFeedSocket;
class CLiveSegmentFeed;
class QProcess;
class CPreparedPlaylist;
class CRunPause;

// Runs the encoder for one job and relays its progress channel to a sink.
// A stop request is answered by "q" on the encoder's standard input. When the
// output is thrown away anyway the tool is terminated at once and killed
// shortly after; when it is kept, "q" lets it finish the file and only a tool
// that has not ended after the grace period is terminated, then killed.
class CEncoderProcess final {
 public:
  explicit CEncoderProcess(IEncoderProgressSink* sink = nullptr);
  CEncoderProcess(const CEncoderProcess&) = delete;
  CEncoderProcess& operator=(const CEncoderProcess&) = delete;

  // 0 success, 1 stopped, -1 failure (no encoder, could not start, non-zero
  // exit, crash), 2 the gate turned the run down.
  int Run(CEncodeJob& job, const std::atomic<int>* stopFlag);

  // The reply to one progress event (30, 35, 50): 0 go on, 1 stop, -1 no sink
  // or unknown event.
  int OnCopyData(int event, const EncoderProgress& block);

  // The arguments the encoder gets for a job: the job's own plus the progress channel.
  static QStringList EncoderArguments(const CEncodeJob& job);
  // The total duration an encoder run will report: the job's output duration
  // when set, else the known duration of input 1 less the seek.
  static int64_t TotalDurationFor(const CEncodeJob& job, int64_t inputDuration);

  const EncoderProgress& LastProgress() const { return m_last; }
  // The last lines the encoder wrote to standard error (bounded).
  QString ErrorTail() const;
  // What the whole of standard error said.
  const CEncoderLogScanner& Log() const { return m_log; }
  int ExitCode() const { return m_exitCode; }
  void SetStopGraceMs(int ms) { m_stopGraceMs = ms; }
  // Whether a stopped run's output is kept (default: discarded).
  void SetKeepOutputOnStop(bool keep) { m_keepOutputOnStop = keep; }
  // The grace of every process made afterwards (10 s unless tests shorten it).
  static void SetDefaultStopGraceMs(int ms);
  void SetEncoderPath(const QString& path) { m_encoderPath = path; }
  // A playlist the run has prepared already: a job that reads it reads its
  // copy instead of normalising the playlist again. Must outlive Run.
  void SetPreparedPlaylist(const CPreparedPlaylist* playlist) { m_playlist = playlist; }
  // A stream the encoder reads from its standard input ("pipe:0"): the feed
  // starts with the encoder, and a stop ends the feed instead of asking with
  // "q", so that the end of the input finishes the file. Must outlive Run.
  void SetInputFeed(CLiveSegmentFeed* feed) { m_feed = feed; }
  // The stream's separate audio, fed to the encoder's second input through a
  // loopback socket; it starts and ends with the input feed. Must outlive Run.
  void SetAudioFeed(CLiveSegmentFeed* feed, CFeedSocket* socket)
  {
    m_audioFeed = feed;
    m_audioSocket = socket;
  }
  // Asked on the run's thread while the encoder runs, until it answers: 0
  // not yet, positive go on, negative end the encoder at once (its output is
  // discarded). An encoder that ends first was never turned down.
  void SetGate(std::function<int()> gate) { m_gate = std::move(gate); }
  // An encoder whose output has not grown for this long once it has begun is
  // ended as a failure (0: never), for a tool that reads the network itself
  // and would otherwise wait on a stalled server for as long as it lasts.
  void SetSilenceLimitMs(int ms) { m_silenceLimitMs = ms; }
  // Whether the last run was ended by that limit.
  bool EndedSilent() const { return m_silent; }
  // While it holds, the encoder is suspended and the feeds of a finished
  // stream stop fetching; the silence limit does not count that time. Not
  // for a recording, which cannot wait. Must outlive Run.
  void SetPause(const CRunPause* pause) { m_pause = pause; }

 private:
  // True when a reply asked the encoder to stop.
  bool HandleChannelBytes(const QByteArray& bytes);
  void AppendErrorBytes(const QByteArray& bytes);
  // Passes the feed's bytes on and closes the input once the feed has ended.
  // True once the input is closed.
  bool PassFeed(QProcess& process, bool inputClosed);
  // What the feed has passed counts as recorded while the encoder waits for more.
  void ReportFed(int64_t totalUs);
  // Suspends or continues the encoder and the feeds of a finished stream.
  void Suspend(QProcess& process, bool on);

  IEncoderProgressSink* m_sink;
  const std::atomic<int>* m_stopFlag = nullptr;
  QString m_encoderPath;  // empty: the discovered media tools
  const CPreparedPlaylist* m_playlist = nullptr;
  CLiveSegmentFeed* m_feed = nullptr;
  CLiveSegmentFeed* m_audioFeed = nullptr;
  CFeedSocket* m_audioSocket = nullptr;
  std::function<int()> m_gate;
  const CRunPause* m_pause = nullptr;
  EncoderProgress m_last;
  bool m_started = false;
  bool m_stopAsked = false;
  QByteArray m_errorTail;
  CEncoderLogScanner m_log;
  int m_exitCode = -1;
  int m_stopGraceMs;
  bool m_keepOutputOnStop = false;
  int m_silenceLimitMs = 0;
  bool m_silent = false;
  CProgressChannelParser m_parser;
};
