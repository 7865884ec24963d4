/*
 * Reads an encoder's error output as it arrives and boils it down to the first trouble, the first
 * sign of damaged input and the first network segment that failed. Bytes are cut into lines, each
 * line is classified by the message text it contains, and a small memory of the last opened
 * address ties a segment failure to its source. Finish has to follow the last Feed, or a final
 * line without a line end goes unread. The kept issue and line can then be turned into the text a
 * user sees.
 */
#include "engine/tools/EncoderLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Long enough for any line worth reading; a runaway line is cut.
constexpr qsizetype kMaxLineBytes = 4096;

// "[mpegts @ 0x55d0c2a1c2c0] Packet corrupt" -> "Packet corrupt"
QString WithoutContext(const QString& line)
{
  // Only a bracket that holds an "@ 0x..." address is removed; other bracketed text at the front
  // stays, as it may belong to the message.
  static const QRegularExpression context(QStringLiteral("^\\[[^\\]]*@ ?0x[0-9a-fA-F]+\\]\\s*"));
  return line.trimmed().remove(context);
}

// The path a "PATH: Permission denied" line names, or empty.
QString PathBefore(const QString& line, const QString& message)
{
  // "[file @ 0x1f] /videos/a.mkv: Permission denied" gives "/videos/a.mkv". A line that starts
  // with the separator, or lacks it, gives an empty path.
  const QString text = WithoutContext(line);
  const qsizetype at = text.indexOf(QLatin1String(": ") + message);
  return at > 0 ? text.left(at) : QString();
}

// Works on the path text alone, so the output file need not exist: "/videos/a.mkv" gives
// "/videos".
QString NativeFolder(const QString& outputPath)
{
  return QDir::toNativeSeparators(QFileInfo(outputPath).absolutePath());
}

}  // namespace

// The first match wins, so the order matters for a line with two of these texts: one that holds
// both "Permission denied" and "Failed to open segment" counts as a permission problem, not as
// input damage. Matching is case-sensitive.
EncoderLogIssue ClassifyEncoderLogLine(const QString& line)
{
  if (line.contains(QLatin1String("No space left on device")))
    return EncoderLogIssue::DiskFull;
  if (line.contains(QLatin1String("Disk quota exceeded")))
    return EncoderLogIssue::QuotaExceeded;
  if (line.contains(QLatin1String("File too large")))
    return EncoderLogIssue::FileTooLarge;
  if (line.contains(QLatin1String("Read-only file system")))
    return EncoderLogIssue::ReadOnlyFileSystem;
  if (line.contains(QLatin1String("Permission denied")))
    return EncoderLogIssue::PermissionDenied;
  // A segment that could not be opened, or whose body ended before its
  // announced length, leaves a hole the encoder passes over.
  if (line.contains(QLatin1String("Failed to open segment")) ||
      line.contains(QLatin1String("Failed to reload playlist")) ||
      line.contains(QLatin1String("Stream ends prematurely")))
    return EncoderLogIssue::SegmentUnreadable;
  if (line.contains(QLatin1String("Invalid data found when processing input")))
    return EncoderLogIssue::InvalidInput;
  // Decoded pictures that came out broken. Packets the demuxer marks corrupt
  // are not counted: a discontinuity restarts the packet counters and marks
  // sound packets so.
  if (line.contains(QLatin1String("corrupt decoded frame")))
    return EncoderLogIssue::CorruptInput;
  return EncoderLogIssue::None;
}

bool IsInputDamage(EncoderLogIssue issue)
{
  return issue == EncoderLogIssue::InvalidInput || issue == EncoderLogIssue::CorruptInput ||
         issue == EncoderLogIssue::SegmentUnreadable;
}

void CEncoderLogScanner::Feed(const QByteArray& bytes)
{
  m_pending += bytes;
  qsizetype start = 0;
  // A carriage return ends a line too, because the encoder redraws its status line with one. In
  // "ab\r\ncd" the "\n" then closes an empty line, which is skipped, and "cd" waits for more
  // bytes.
  for (qsizetype at = 0; at < m_pending.size(); ++at) {
    const char c = m_pending.at(at);
    if (c != '\n' && c != '\r')
      continue;
    if (at > start)
      TakeLine(m_pending.mid(start, at - start));
    start = at + 1;
  }
  // The finished lines are removed in one step after the loop; removing them inside it would shift
  // the positions `at` and `start` refer to.
  m_pending.remove(0, start);
  // Keeps the buffer bounded when no line end comes. The first 4096 bytes are classified and the
  // rest is dropped; what arrives next is read as a new line.
  if (m_pending.size() > kMaxLineBytes) {
    TakeLine(m_pending.left(kMaxLineBytes));
    m_pending.clear();
  }
}

void CEncoderLogScanner::Finish()
{
  if (!m_pending.isEmpty())
    TakeLine(m_pending);
  // Clearing keeps a second call from counting the same line again.
  m_pending.clear();
}

void CEncoderLogScanner::TakeLine(const QByteArray& bytes)
{
  const QString line = QString::fromLocal8Bit(bytes).trimmed();
  const EncoderLogIssue issue = ClassifyEncoderLogLine(line);
  // Has to come before the return below: the "Opening" and "HTTP error" lines it learns from are
  // usually no issue in themselves.
  NoteNetworkLine(line, issue);
  if (issue == EncoderLogIssue::None)
    return;
  // Kept apart from the first issue: if the disk fills up first and a broken frame follows, the
  // disk stays the cause and the damage is still on record.
  if (IsInputDamage(issue) && m_damageLine.isEmpty())
    m_damageLine = line;
  // Every issue found here is one an encode cannot cure; the first one is the cause.
  if (m_worst == EncoderLogIssue::None) {
    m_worst = issue;
    m_worstLine = line;
  }
}

void CEncoderLogScanner::NoteNetworkLine(const QString& line, EncoderLogIssue issue)
{
  static const QRegularExpression opening(QStringLiteral("Opening '(.+)' for reading$"));
  static const QRegularExpression httpError(QStringLiteral("HTTP error (\\d{3}.*)$"));
  if (const QRegularExpressionMatch match = opening.match(line); match.hasMatch()) {
    m_lastOpened = match.captured(1);
    // The last answer belonged to the previous address; kept, it could be blamed on this one.
    m_lastHttpError.clear();
    return;
  }
  if (const QRegularExpressionMatch match = httpError.match(line); match.hasMatch()) {
    // "HTTP error 404 Not Found" leaves "404 Not Found".
    m_lastHttpError = match.captured(1).trimmed();
    return;
  }
  // Only the first failed segment is kept, and only if an address was seen before it.
  if (issue != EncoderLogIssue::SegmentUnreadable || !m_failedSegment.isEmpty() || m_lastOpened.isEmpty())
    return;
  // A local file has no "://" and is not reported as a network segment.
  if (!m_lastOpened.contains(QLatin1String("://")))
    return;
  m_failedSegment = m_lastOpened;
  // A body that ended early had been answered, so it gets its own wording. Otherwise the status is
  // the server's last error, empty if there was none since the address was opened.
  m_failedStatus =
      line.contains(QLatin1String("Stream ends prematurely")) ? QStringLiteral("cut short") : m_lastHttpError;
}

QString DescribeEncoderLogIssue(EncoderLogIssue issue, const QString& line, const QString& outputPath)
{
  switch (issue) {
    case EncoderLogIssue::None:
      return {};
    case EncoderLogIssue::DiskFull:
      return QStringLiteral("disk full: %1").arg(NativeFolder(outputPath));
    case EncoderLogIssue::QuotaExceeded:
      return QStringLiteral("disk quota exceeded: %1").arg(NativeFolder(outputPath));
    case EncoderLogIssue::FileTooLarge:
      return QStringLiteral("the file system cannot hold a file this large: %1").arg(NativeFolder(outputPath));
    case EncoderLogIssue::ReadOnlyFileSystem:
      return QStringLiteral("read-only file system: %1").arg(NativeFolder(outputPath));
    case EncoderLogIssue::PermissionDenied: {
      const QString path = PathBefore(line, QStringLiteral("Permission denied"));
      // The line may name a file other than the output; the output folder is the fallback when it
      // names none.
      return QStringLiteral("permission denied: %1")
          .arg(path.isEmpty() ? NativeFolder(outputPath) : QDir::toNativeSeparators(path));
    }
    case EncoderLogIssue::InvalidInput:
    case EncoderLogIssue::CorruptInput:
    case EncoderLogIssue::SegmentUnreadable:
      return QStringLiteral("the input is damaged: %1").arg(WithoutContext(line));
  }
  return {};
}
