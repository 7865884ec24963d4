/*
 * Builds short English messages from counts, file names and a task's probe results. Functions that
 * count things return an empty string when there is nothing to say, so a caller can test the text
 * itself. ReadFailureReason gives the reason for a single input.
 */
#include "PageTexts.h"

#include "AppInfo.h"
#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"

#include <QFileInfo>

namespace {

QString Counted(int count, const char* one, const char* many)
{
  return count == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                    : QStringLiteral("%1 %2").arg(count).arg(QLatin1String(many));
}

}  // namespace

QString CloseWithRowsQuestion(int playlists, int segments)
{
  // For 2 playlists and 1 segment the parts join as "The 2 playlists and the 1 segment file in the
  // lists".
  QStringList parts;
  if (playlists > 0)
    parts << Counted(playlists, "playlist", "playlists");
  if (segments > 0)
    parts << Counted(segments, "segment file", "segment files");
  if (parts.isEmpty())
    return {};
  return QStringLiteral("Close %1? The %2 in the list%3 will be removed.")
      .arg(AppTitle(), parts.join(QStringLiteral(" and the ")), parts.size() > 1 ? QStringLiteral("s") : QString());
}

QString AlreadyListedNote(int count)
{
  return count > 0 ? QStringLiteral("%1 already in the list").arg(count) : QString();
}

QString LeftOutLine(const QStringList& leftOut, int shown)
{
  const int count = static_cast<int>(leftOut.size());
  if (count == 0)
    return {};
  QString text = count == 1 ? QStringLiteral("1 file was left out because it cannot be read: ")
                            : QStringLiteral("%1 files were left out because they cannot be read: ").arg(count);
  // With 5 names and shown 2, two are listed and "; and 3 more" follows.
  text += leftOut.mid(0, shown).join(QStringLiteral("; "));
  if (count > shown)
    text += QStringLiteral("; and %1 more").arg(count - shown);
  return text;
}

QString ReadFailureReason(const QString& path, const CConvertTask& task)
{
  // Web addresses are handled first, because the disk tests below mean nothing for them.
  if (IsWebAddress(path))
    return task.inputInfo.failureDetail.isEmpty() ? QStringLiteral("cannot be read") : task.inputInfo.failureDetail;
  const QFileInfo info(path);
  // The disk is asked before the probe's detail, so a missing file is named as such whatever the
  // probe reported.
  if (!info.exists())
    return QStringLiteral("file not found");
  if (!info.isFile())
    return QStringLiteral("not a file");
  if (!task.inputInfo.failureDetail.isEmpty())
    return task.inputInfo.failureDetail;
  // Reached only when the probe left no detail of its own.
  if (task.inputInfo.mediaSubtype == kSubtypeStillImage)
    return QStringLiteral("a still picture cannot be converted");
  return QStringLiteral("not a media file");
}
