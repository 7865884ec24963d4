#include "CliCommand.h"

#include "engine/MediaInfo.h"
#include "engine/MediaTools.h"
#include "services/MediaInfoRows.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Why a file could not be probed, in one line.
QString ProbeFailureReason(const QString& path)
{
  if (GetMediaTools().probePath.isEmpty())
    return QStringLiteral("the probe tool (ffprobe) was not found");
  const QFileInfo info(path);
  if (!info.exists())
    return QStringLiteral("file does not exist");
  if (!info.isFile())
    return QStringLiteral("not a file");
  if (!info.isReadable())
    return QStringLiteral("file cannot be read");
  return QStringLiteral("input format is not supported");
}

int RunProbeCommand(const QStringList& args)
{
  QStringList files;
  for (const QString& arg : args) {
    if (arg == QStringLiteral("--help")) {
      CliOut(QStringLiteral("Usage: tessaly-cli probe FILE...\n"
                            "Prints what each file contains; exits 1 when a file cannot be probed.\n"));
      return 0;
    }
    files << arg;
  }
  if (files.isEmpty()) {
    CliErr(QStringLiteral("tessaly-cli probe: no file given\n"));
    return 2;
  }

  int status = 0;
  bool first = true;
  for (const QString& file : files) {
    CMediaInfo info;
    if (info.Probe(file, nullptr) != 0) {
      CliErr(QStringLiteral("tessaly-cli: %1: %2\n").arg(QDir::toNativeSeparators(file), ProbeFailureReason(file)));
      status = 1;
      continue;
    }
    QString text = first ? QString() : QStringLiteral("\n");
    first = false;
    text += QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) + QLatin1Char('\n');
    for (const MediaInfoRow& row : BuildMediaInfoRows(info, file)) {
      const QString indent = row.heading ? QStringLiteral("  ") : QStringLiteral("    ");
      const QString name = (row.name + QLatin1Char(':')).leftJustified(row.heading ? 18 : 16);
      text += indent + name + row.value + QLatin1Char('\n');
    }
    CliOut(text);
  }
  return status;
}

const CliCommandRegistration registration({QStringLiteral("probe"), QStringLiteral("probe FILE..."),
                                           QStringLiteral("Shows what media files and playlists contain."),
                                           RunProbeCommand});

}  // namespace
