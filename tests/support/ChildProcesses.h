#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tessaly::test {

// A process as /proc shows it (Linux): its state letter ('R', 'S', 'T' when
// stopped by a signal, ...) and the CPU time it has used, user and system,
// in clock ticks.
struct ProcessStat {
  char state = 0;
  qint64 cpuTicks = -1;
};

// A child of this program whose command line holds `argument` ("-progress"
// for an encoder run), in that state when one is given; 0 when there is none.
qint64 FindChildWithArgument(const QByteArray& argument, char state = 0);
// False when the process has gone.
bool ReadProcessStat(qint64 pid, ProcessStat& stat);

}  // namespace tessaly::test
