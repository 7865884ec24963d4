#pragma once

#include <QString>

namespace tessaly::test {

// What a run killed mid-way leaves: the temporary output it claimed, made by
// a process that died without ending its run in order. Its path, empty when
// the claim could not be made. A recording's claim carries the recording's mark.
QString ClaimInDeadProcess(const QString& outputPath, const QString& prefix, bool recording = false);

}  // namespace tessaly::test
