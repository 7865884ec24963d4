#include "DeadClaim.h"

#include "engine/ClaimLock.h"
#include "engine/OutputFiles.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::test {

QString ClaimInDeadProcess(const QString& outputPath, const QString& prefix)
{
  const pid_t child = ::fork();
  if (child == 0) {
    CClaimLock lock;
    const QString claimed = ClaimTemporaryOutput(outputPath, prefix, nullptr, {}, &lock);
    ::_exit(claimed.isEmpty() || claimed != TemporaryOutputName(outputPath, prefix, 1) ? 1 : 0);
  }
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  return TemporaryOutputName(outputPath, prefix, 1);
}

}  // namespace tessaly::test
