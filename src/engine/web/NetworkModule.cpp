#include "engine/web/NetworkModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace {

// Where the module may be, in order: the one the environment names, the one
// beside the program (a build tree), the one installed with it.
QStringList Candidates()
{
  if (qEnvironmentVariableIsSet("TESSALY_NETWORK_MODULE"))
    return {qEnvironmentVariable("TESSALY_NETWORK_MODULE")};
  const QString name = QStringLiteral(TESSALY_NETWORK_MODULE_NAME);
  QStringList paths;
  if (QCoreApplication::instance()) {
    const QDir program(QCoreApplication::applicationDirPath());
    paths << program.filePath(name)
          << QDir::cleanPath(
                 program.filePath(QStringLiteral(TESSALY_NETWORK_MODULE_FROM_BIN) + QLatin1Char('/') + name));
  }
  return paths;
}

}  // namespace

const NetworkModule* LoadNetworkModule(QString* failure)
{
  static std::once_flag once;
  static const NetworkModule* module = nullptr;
  static QString why;
  std::call_once(once, [] {
    QStringList tried;
    for (const QString& path : Candidates()) {
      if (!QFileInfo(path).isFile()) {
        tried << QDir::toNativeSeparators(path);
        continue;
      }
      // Never unloaded: the objects it makes live as long as the run.
      QLibrary library(path);
      const auto entry = reinterpret_cast<NetworkModuleEntry>(library.resolve(kNetworkModuleEntry));
      if (entry && (module = entry()) != nullptr)
        return;
      why = QStringLiteral("the network module cannot be loaded: %1").arg(library.errorString());
      return;
    }
    why = QStringLiteral("the network module is missing (looked for %1)").arg(tried.join(QStringLiteral(", ")));
  });
  if (!module && failure)
    *failure = why;
  return module;
}
