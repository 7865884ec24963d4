#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

struct RunProcessOptions {
  QString workingDirectory;              // empty: inherit
  QByteArray* standardOutput = nullptr;  // captured when set
  int64_t maxOutputBytes = 4 * 1024 * 1024;
  bool* outputTruncated = nullptr;  // set when standard output passed maxOutputBytes
  QByteArray* errorTail = nullptr;  // last bytes of standard error when set
  int64_t maxErrorBytes = 4096;
  int stopGraceMs = 10000;   // after a stop request, then terminate and kill
  int timeoutMs = 0;         // a tool still running this long is ended as failed; 0: no limit
  bool* timedOut = nullptr;  // set when the time limit ended it
};

// Starts the program with its arguments (never through a shell) and waits for
// it in 100 ms steps, watching the stop flag. 0 when it ended with exit code 0,
// 1 when the stop flag was set, -1 when it could not start or failed. A tool
// still running stopGraceMs after the stop request is terminated, then killed
// two seconds later.
int RunProcess(const QString& program, const QStringList& arguments, const std::atomic<int>* stopFlag,
               const RunProcessOptions& options = {});

class QProcess;

// How a child that was asked to stop is ended, advanced from the loop that
// polls it: graceMs for it to end by itself, then a terminate request, then a
// kill killAfterMs after the grace.
class CStopSequence final {
 public:
  CStopSequence(int graceMs, int killAfterMs) : m_graceMs(graceMs), m_killAfterMs(killAfterMs) {}

  // The stop was asked now; later calls change nothing.
  void Begin();
  bool Begun() const { return m_sinceStop.isValid(); }
  // Terminates or kills the child once its time has come. True when it was
  // killed and has ended: the caller stops polling.
  bool Advance(QProcess& process);
  // The same for a child started otherwise: `terminate` asks it to end,
  // `kill` ends it and waits until it has.
  bool Advance(const std::function<void()>& terminate, const std::function<void()>& kill);

 private:
  int m_graceMs;
  int m_killAfterMs;
  QElapsedTimer m_sinceStop;
  bool m_terminated = false;
};

// Makes a child end with the program: on Linux it is killed when the thread
// that started it ends, even when the program itself is killed, so that no
// tool runs on as an orphan writing files nobody will finish. With
// ownProcessGroup the child also leaves the terminal's process group, so that
// Ctrl+C reaches only the program, which stops the child in order.
void TieChildToParent(QProcess& process, bool ownProcessGroup = false);

// Suspends a running child (SIGSTOP) or continues it (SIGCONT). Only the
// thread that reaps the child may call it, so that the id is still the
// child's. Does nothing where there are no such signals; false when the
// signal could not be sent.
bool SuspendChild(qint64 pid, bool suspend);

// The display form of a command: tokens joined by one blank, a token with
// blanks or quotes enclosed in double quotes. For showing and logging only.
QString JoinCommandLine(const QString& program, const QStringList& arguments);
