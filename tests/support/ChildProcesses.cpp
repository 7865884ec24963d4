/*
 * Finds a child of this process by an argument on its command line and reads its state and CPU
 * time, all from /proc. Both public functions get their fields from StatFields, which returns an
 * empty list for a process that has gone, so a process ending mid-search counts as not found.
 */
#include "ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace tessaly::test {

namespace {

// The fields of /proc/PID/stat after the command name, which may hold blanks: [0] state, [1] parent.
QList<QByteArray> StatFields(qint64 pid)
{
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray line = file.readAll();
  // The last bracket is the right one because the name may hold brackets itself: "7 (a) b) S 1"
  // must give S and 1.
  const qsizetype nameEnd = line.lastIndexOf(')');
  if (nameEnd < 0)
    return {};
  return line.mid(nameEnd + 1).simplified().split(' ');
}

}  // namespace

qint64 FindChildWithArgument(const QByteArray& argument, char state)
{
  const QByteArray self = QByteArray::number(qint64(::getpid()));
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number)
      continue;
    const QList<QByteArray> fields = StatFields(pid);
    // Zombies are passed over whatever state is asked for; a state of 0 accepts the others.
    if (fields.size() < 2 || fields[1] != self || fields[0] == "Z" || (state && fields[0] != QByteArray(1, state)))
      continue;
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // Arguments are separated by null bytes, and one has to match as a whole.
    if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(argument))
      return pid;
  }
  return 0;
}

bool ReadProcessStat(qint64 pid, ProcessStat& stat)
{
  // utime and stime are fields 14 and 15 of the line, [11] and [12] here.
  const QList<QByteArray> fields = StatFields(pid);
  if (fields.size() < 13 || fields[0].isEmpty())
    return false;
  stat.state = fields[0].at(0);
  stat.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
  return true;
}

}  // namespace tessaly::test
