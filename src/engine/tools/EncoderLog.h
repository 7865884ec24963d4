#pragma once

#include <QByteArray>
#include <QString>

// What an encoder's log says that its exit code does not: a write the disk
// refused, or input that was damaged and left out. Found anywhere in the log,
// not only in the lines kept for the failure text.
enum class EncoderLogIssue {
  None,
  DiskFull,
  QuotaExceeded,
  FileTooLarge,
  ReadOnlyFileSystem,
  PermissionDenied,
  InvalidInput,
  CorruptInput,
  SegmentUnreadable,
};

EncoderLogIssue ClassifyEncoderLogLine(const QString& line);

// Whether a run that logged it has left part of its input out.
bool IsInputDamage(EncoderLogIssue issue);

// The first line of each kind of trouble in one encoder run.
class CEncoderLogScanner final {
 public:
  // Bytes of standard error as they come; an unfinished last line waits for the next call.
  void Feed(const QByteArray& bytes);
  // Takes a last line without its end.
  void Finish();

  // The first issue in the log (none of them an encode can cure); None for a clean log.
  EncoderLogIssue Worst() const { return m_worst; }
  const QString& WorstLine() const { return m_worstLine; }
  // The first line that says the input was damaged, or empty.
  const QString& InputDamageLine() const { return m_damageLine; }
  // The first segment of a playlist read over the network that could not be
  // fetched whole: its address, and the server's answer ("404 Not Found"),
  // "cut short", or empty when the connection failed without one.
  const QString& FailedSegment() const { return m_failedSegment; }
  const QString& FailedSegmentStatus() const { return m_failedStatus; }
  // The address the encoder last said it was opening.
  const QString& LastOpened() const { return m_lastOpened; }

 private:
  void TakeLine(const QByteArray& line);
  // The reader's own account of what it opens and what the server answered.
  void NoteNetworkLine(const QString& line, EncoderLogIssue issue);

  QByteArray m_pending;
  EncoderLogIssue m_worst = EncoderLogIssue::None;
  QString m_worstLine;
  QString m_damageLine;
  QString m_lastOpened;
  QString m_lastHttpError;
  QString m_failedSegment;
  QString m_failedStatus;
};

// The failure a user reads for an issue: "disk full: /videos" and the like.
// `outputPath` is the file the run wrote.
QString DescribeEncoderLogIssue(EncoderLogIssue issue, const QString& line, const QString& outputPath);
