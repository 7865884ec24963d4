/*
 * Prints a description of each file named on the command line, with the variants of a playlist
 * listed below it. RunProbeCommand probes the files one after another, writing descriptions to
 * standard output and failures through CliErr. A failed file does not stop the run; it only makes
 * the exit status 1. ProbeFailureReason is called after a failure that came without a detail of
 * its own, to find a likely cause.
 */
#include "CliCommand.h"
#include "CliParser.h"

#include "engine/process/MediaProbe.h"
#include "engine/task/MediaInfoRows.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/MediaTools.h"
#include "media/MediaInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Why a file could not be probed, in one line.
QString ProbeFailureReason(const QString& path)
{
  // One of the two tools is enough, so this reason applies only when both paths are empty. It
  // comes first because it holds for any file.
  if (GetMediaTools().probePath.isEmpty() && GetMediaTools().copyHelperPath.isEmpty())
    return QStringLiteral("the probe tool (ffprobe) was not found");
  const QFileInfo info(path);
  // The tests go from general to specific: a missing file would also fail isFile and be reported
  // as "not a file".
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
  CCliParser parser(QStringLiteral("probe FILE..."),
                    QStringLiteral("Prints what each file contains; exits 1 when a file cannot be probed."));
  parser.AddPositional(QStringLiteral("FILE..."), QStringLiteral("Media files or HLS playlists."));
  QString error;
  switch (parser.Parse(args, error)) {
    case CliParseResult::HelpShown:
      return 0;
    case CliParseResult::Failed:
      CliErr(QStringLiteral("tessaly-cli probe: %1\n%2").arg(CliShown(error), parser.UsageLine()));
      return 2;
    case CliParseResult::Parsed:
      break;
  }
  const QStringList files = parser.Positional();
  if (files.isEmpty()) {
    CliErr(QStringLiteral("tessaly-cli probe: no file given\n"));
    return 2;
  }

  // The helper that reads the files loads its libraries meanwhile.
  CopyHelperPool::WarmUp(GetMediaTools().copyHelperPath);
  // Never set back to 0: a good, a bad and a good file print two descriptions and exit with 1.
  int status = 0;
  // Cleared by the first success, not the first file, so the blank line separates descriptions and
  // does not appear above the first one when earlier files failed.
  bool first = true;
  for (const QString& file : files) {
    // Made anew for each file so that no detail or variant of the previous one carries over.
    CMediaInfo info;
    if (ProbeMedia(info, file, nullptr) != 0) {
      const QString reason = info.failureDetail.isEmpty() ? ProbeFailureReason(file) : info.failureDetail;
      CliErr(QStringLiteral("tessaly-cli: %1: %2\n").arg(CliShown(QDir::toNativeSeparators(file)), CliShown(reason)));
      status = 1;
      continue;
    }
    QString text = first ? QString() : QStringLiteral("\n");
    first = false;
    text += CliShown(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())) + QLatin1Char('\n');
    text += MediaInfoRowsText(BuildMediaInfoRows(info, file));
    if (!info.playlist.variants.empty()) {
      text +=
          QStringLiteral("  Variants:         %1 (the marked one is converted)\n").arg(info.playlist.variants.size());
      // A chosen variant of 1280 by 720 at 2500999 bits per second with its own audio gives "  *
      // 1280 x 720, 2500 kbps, separate audio: " and its address. The division drops the
      // remainder, and a bandwidth of 0 is left out.
      for (const PlaylistVariantInfo& variant : info.playlist.variants) {
        QString line = variant.chosen ? QStringLiteral("  * ") : QStringLiteral("    ");
        line += variant.width > 0 ? QStringLiteral("%1 x %2").arg(variant.width).arg(variant.height)
                                  : QStringLiteral("size not given");
        if (variant.bandwidth > 0)
          line += QStringLiteral(", %1 kbps").arg(variant.bandwidth / 1000);
        if (variant.hasSeparateAudio)
          line += QStringLiteral(", separate audio");
        text += line + QStringLiteral(": ") + variant.uri + QLatin1Char('\n');
      }
    }
    CliOut(text);
  }
  return status;
}

const CliCommandRegistration registration({QStringLiteral("probe"), QStringLiteral("probe FILE..."),
                                           QStringLiteral("Shows what media files and playlists contain."),
                                           RunProbeCommand});

}  // namespace
