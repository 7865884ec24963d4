/*
 * Forks a child that claims a temporary output and exits at once, leaving the claim as an
 * interrupted run would.
 */
#include "DeadClaim.h"

#include "engine/output/ClaimLock.h"
#include "engine/output/OutputFiles.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::test {

QString ClaimInDeadProcess(const QString& outputPath, const QString& prefix, bool recording)
{
  const pid_t child = ::fork();
  if (child == 0) {
    // The child leaves through _exit, which runs no destructors, so this lock never gets to tidy
    // up its claim.
    CClaimLock lock;
    const QString claimed = ClaimTemporaryOutput(outputPath, prefix, nullptr, {}, &lock);
    if (recording) {
      lock.MarkRecording();
      QFile file(claimed);
      if (file.open(QIODevice::WriteOnly))
        file.write("what was recorded");
    }
    ::_exit(claimed.isEmpty() || claimed != TemporaryOutputName(outputPath, prefix, 1) ? 1 : 0);
  }
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  // The child's strings do not reach the parent, so the path is worked out again; exit code 0
  // confirmed that it matches.
  return TemporaryOutputName(outputPath, prefix, 1);
}

}  // namespace tessaly::test
