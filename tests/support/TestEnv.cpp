/*
 * Tells tests where built files lie and moves their per-user folders into one temporary root. The
 * paths are compiled in through macros; the root is a static that IsolateUserFolders fills once
 * and IsolatedRoot reads.
 */
#include "TestEnv.h"

#include <QDir>

#include <cstdlib>
#include <memory>

namespace tessaly::test {

namespace {
// A static inside the function lives until the program ends, when the folder is removed.
std::unique_ptr<QTemporaryDir>& Root()
{
  static std::unique_ptr<QTemporaryDir> root;
  return root;
}
}  // namespace

QString FixturePath(const QString& name)
{
  return QDir(QStringLiteral(TESSALY_FIXTURE_DIR)).filePath(name);
}

QString TestToolPath(const QString& name)
{
  return QDir(QStringLiteral(TESSALY_TEST_TOOLS_DIR)).filePath(name);
}

QString CliPath()
{
  return QStringLiteral(TESSALY_CLI_PATH);
}

QString RemuxPath()
{
  return QStringLiteral(TESSALY_REMUX_PATH);
}

void IsolateUserFolders()
{
  auto& root = Root();
  // A second call changes nothing, so the folders stay the same for the whole run.
  if (root)
    return;
  // The temp path is read before TMPDIR is pointed into this root.
  root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessaly-test-XXXXXX"));
  const QByteArray base = root->path().toLocal8Bit();
  for (const char* sub : {"config", "data", "cache", "state", "tmp"})
    QDir().mkpath(QString::fromLocal8Bit(base + "/" + sub));
  ::setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
  ::setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
  ::setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
  ::setenv("XDG_STATE_HOME", (base + "/state").constData(), 1);
  ::setenv("TMPDIR", (base + "/tmp").constData(), 1);
  // Anything that looks under the home folder directly lands here too.
  ::setenv("HOME", base.constData(), 1);
  // The test programs are not beside the network module, as the programs are.
  ::setenv("TESSALY_NETWORK_MODULE", TESSALY_NETWORK_MODULE_PATH, 0);
}

// Empty until IsolateUserFolders has run.
QString IsolatedRoot()
{
  return Root() ? Root()->path() : QString();
}

}  // namespace tessaly::test
