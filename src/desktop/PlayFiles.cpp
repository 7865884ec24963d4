/*
 * Plays files in the sibling player, or through the desktop's default application when that player
 * is not there. PlayFilesWith chooses the way; Launch gives an installed replacement precedence
 * over the real start. StartWatched keeps a QProcess with its error log, so that a start failure
 * or an early bad exit reaches the caller later as a message. That needs a running event loop on
 * the calling thread.
 */
#include "PlayFiles.h"

#include "ui/DesktopLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

PlayerLauncher& CurrentLauncher()
{
  static PlayerLauncher launcher;
  return launcher;
}

// A player that fails later than this has shown the user something itself.
constexpr qint64 kSoonMs = 30000;
constexpr qint64 kTailBytes = 2000;

QString ErrorTail(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // Reads at most the last 2000 bytes of a long log. The cut can fall inside a line or a UTF-8
  // character, so the first line kept may be incomplete.
  if (file.size() > kTailBytes)
    file.seek(file.size() - kTailBytes);
  const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
  // Keeps the last eight lines: of twelve, mid(4) is taken. The text was trimmed before the split,
  // so a final newline does not count as a line.
  return lines.mid(std::max<qsizetype>(0, lines.size() - 8)).join(QLatin1Char('\n')).trimmed();
}

// Runs the player unowned, so that it keeps playing when the program closes,
// and hears how it ends while it is young. Its error output goes to a file,
// not a pipe that would break with this process.
bool StartWatched(const QString& program, const QStringList& arguments, const PlayerFailure& onFailure)
{
  auto errors = std::make_shared<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("tessaly-player-XXXXXX.log")));
  // With nobody to tell, or no file for the errors, the player is started detached and its end is
  // not watched.
  if (!onFailure || !errors->open())
    return QProcess::startDetached(program, arguments);
  // The file stays on disk under its name, and the player opens it for itself. It is removed when
  // the last shared pointer goes, which the finished handler holds until the process object is
  // deleted.
  errors->close();
  // Has no parent on purpose of ownership: destroying a QProcess kills a child that is still
  // running. The handlers below delete it, once the player has ended or has failed to start.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(errors->fileName());
  auto clock = std::make_shared<QElapsedTimer>();
  const QString file = arguments.value(0);
  QObject::connect(process, &QProcess::finished, process,
                   [process, errors, clock, file, onFailure](int code, QProcess::ExitStatus status) {
                     const bool crashed = status == QProcess::CrashExit;
                     // An exit with code 1 after 5 seconds is reported; the same exit after 40
                     // seconds is not. A crash counts whatever its code.
                     if ((crashed || code != 0) && clock->elapsed() < kSoonMs)
                       onFailure(PlayerFailureMessage(file, code, crashed, ErrorTail(errors->fileName())));
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, file, onFailure](QProcess::ProcessError error) {
                     // A crash is also announced here, but finished follows it and reports it.
                     // Only a failed start has no finished signal, so this split gives one message
                     // per failure.
                     if (error != QProcess::FailedToStart)
                       return;
                     onFailure(QStringLiteral("The player could not be started to play \"%1\":\n%2")
                                   .arg(QFileInfo(file).fileName(), process->errorString()));
                     process->deleteLater();
                   });
  clock->start();
  process->start();
  // True even if the program turns out not to start; that news comes through onFailure.
  return true;
}

bool Launch(const QString& program, const QStringList& arguments, const PlayerFailure& onFailure)
{
  // A replacement decides the result alone, and onFailure is not passed to it.
  if (const PlayerLauncher& launcher = CurrentLauncher())
    return launcher(program, arguments);
  return StartWatched(program, arguments, onFailure);
}

}  // namespace

PlayerLauncher SetPlayerLauncher(PlayerLauncher launcher)
{
  return std::exchange(CurrentLauncher(), std::move(launcher));
}

QString GetPlayerPathIn(const QString& programFolder)
{
  // A blank folder would be cleaned to an empty path, so the next step puts the executable's
  // folder in its place. Whether the player exists there is not checked here.
  QString folder = QDir::cleanPath(QDir::fromNativeSeparators(programFolder.trimmed()));
  if (programFolder.trimmed().isEmpty())
    folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("Pavanne.exe");
#else
  const QString name = QStringLiteral("Pavanne");
#endif
  return QDir(folder).filePath(name);
}

QString PlayerFailureMessage(const QString& file, int exitCode, bool crashed, const QString& errorTail)
{
  // The exit code is left out for a crash, where it has no meaning.
  QString text =
      crashed ? QStringLiteral("The player stopped unexpectedly while opening \"%1\".").arg(QFileInfo(file).fileName())
              : QStringLiteral("The player could not play \"%1\": it ended with exit code %2.")
                    .arg(QFileInfo(file).fileName())
                    .arg(exitCode);
  if (!errorTail.isEmpty())
    text += QStringLiteral("\n\nIt said:\n") + errorTail;
  return text;
}

bool PlayFilesWith(const QString& playerPath, const QStringList& paths, PlayerFailure onFailure)
{
  if (paths.isEmpty())
    return true;
  const QFileInfo player(playerPath);
  if (player.isFile() && player.isExecutable())
    return Launch(player.absoluteFilePath(), paths, onFailure);
  bool all = true;
  // The open call stands before "&& all", so one failure does not skip the rest: with results
  // true, false, true, all three files are tried and the function returns false.
  for (const QString& path : paths)
    all = OpenDesktopUrl(QUrl::fromLocalFile(path)) && all;
  return all;
}
