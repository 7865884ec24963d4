#pragma once

#include "engine/tools/EncoderLog.h"
#include "engine/tools/EncoderProgress.h"
#include "engine/tools/IEncoderProgressSink.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

class CEncodeJob;
class CMediaInfo;
class CPreparedPlaylist;
class CRunPause;

// A stream copy run by tessaly-remux instead of the encoder: the same
// output, without the encoder's start. Only jobs that copy every stream they
// keep, from one input into a container the helper writes exactly as the
// encoder would, with nothing else asked of the encoder, are run this way.
class CBuiltInCopy final {
 public:
  explicit CBuiltInCopy(IEncoderProgressSink* sink = nullptr) : m_sink(sink) {}
  CBuiltInCopy(const CBuiltInCopy&) = delete;
  CBuiltInCopy& operator=(const CBuiltInCopy&) = delete;

  // Whether the job (built and normalised) can run built in, reading an
  // input the probe described.
  static bool Fits(const CEncodeJob& job, const CMediaInfo& input);
  // The helper's request for a job that fits, its input as the tool reads it.
  static QList<QByteArray> Request(const CEncodeJob& toolJob);

  // 0 success, 1 stopped, -1 failure; as CEncoderProcess::Run, with the same
  // calls to the sink. A helper that dies fails the run with the reason.
  int Run(CEncodeJob& job, const std::atomic<int>* stopFlag);

  void SetHelperPath(const QString& path) { m_helperPath = path; }
  // A helper that reports no progress for this long while its copy runs is
  // ended and the run fails (60 s unless tests shorten it).
  static void SetDefaultSilenceLimitMs(int ms);
  void SetPreparedPlaylist(const CPreparedPlaylist* playlist) { m_playlist = playlist; }
  // While it holds, the helper is suspended; its silence is not counted then. Must outlive Run.
  void SetPause(const CRunPause* pause) { m_pause = pause; }
  // True when the last run ended because the helper died.
  bool HelperDied() const { return m_helperDied; }
  // True when the last run ended the helper because it stopped answering.
  bool HelperSilent() const { return m_helperSilent; }
  const EncoderProgress& LastProgress() const { return m_last; }

 private:
  // Progress to the sink; the first report also marks the start.
  void Report();
  void AppendLog(const QByteArray& line);

  IEncoderProgressSink* m_sink;
  QString m_helperPath;  // empty: the discovered one
  const CPreparedPlaylist* m_playlist = nullptr;
  const CRunPause* m_pause = nullptr;
  EncoderProgress m_last;
  bool m_started = false;
  bool m_helperDied = false;
  bool m_helperSilent = false;
  QByteArray m_errorTail;
  CEncoderLogScanner m_log;
};
