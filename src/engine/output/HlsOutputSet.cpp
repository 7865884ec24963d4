/*
 * Derives an HLS playlist's segment paths from its title, finds the segments on disk or in the
 * playlist's text, and rewrites the entries when files are renamed. One naming pattern links the
 * disk lookups: it is built from the playlist path, then filled in with each number. Nothing is
 * cached, so every call looks at the disk as it is then.
 */
#include "engine/output/HlsOutputSet.h"

#include "services/PathUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

namespace {

// exists() follows links and is false for a dangling one, so the link itself is tested too: its
// name is not free.
bool Taken(const QString& path)
{
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

}  // namespace

QString HlsSegmentPattern(const QString& playlistPath)
{
  const QString folder = GetFolderOfPath(playlistPath);
  const QString name = GetFileTitle(playlistPath) + QStringLiteral("-%04d.ts");
  return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString HlsSegmentPath(const QString& pattern, int n)
{
  QString path = pattern;
  // Four digits is a minimum width: 7 gives "0007", 12345 gives "12345".
  return path.replace(QStringLiteral("%04d"), QString::asprintf("%04d", n));
}

QStringList ExistingHlsSegments(const QString& pattern)
{
  QStringList segments;
  for (int n = 0;; ++n) {
    const QString segment = HlsSegmentPath(pattern, n);
    if (!QFileInfo::exists(segment))
      break;
    segments << segment;
  }
  return segments;
}

QStringList HlsOutputSetSegments(const QString& playlistPath)
{
  QFile in(playlistPath);
  if (!in.open(QIODevice::ReadOnly))
    return {};
  const QString folder = GetFolderOfPath(playlistPath);
  const QString title = GetFileTitle(playlistPath);
  QStringList segments;
  for (const QByteArray& raw : in.readAll().split('\n')) {
    const QString entry = QString::fromUtf8(raw).trimmed();
    // Only "TITLE-<number>.ts" beside the playlist: what this program writes.
    if (entry.size() <= title.size() + 4 || !entry.startsWith(title + QLatin1Char('-')) ||
        !entry.endsWith(QLatin1String(".ts")))
      continue;
    // For title "live", "live-0012.ts" has 12 characters: from position 5, 12 - 4 - 4 = 4 of them
    // are the number, "0012".
    const QStringView number = QStringView(entry).mid(title.size() + 1, entry.size() - title.size() - 4);
    if (number.size() < 4 || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
      continue;
    const QString path = folder.isEmpty() ? entry : folder + QLatin1Char('/') + entry;
    if (!segments.contains(path))
      segments << path;
  }
  return segments;
}

bool HlsOutputSetExists(const QString& playlistPath, int segmentCount)
{
  if (Taken(playlistPath))
    return true;
  const QString pattern = HlsSegmentPattern(playlistPath);
  // Goes on past gaps, unlike ExistingHlsSegments; a count of 0 still checks "-0000.ts".
  for (int n = 0; n < std::max(segmentCount, 1); ++n) {
    if (Taken(HlsSegmentPath(pattern, n)))
      return true;
  }
  return false;
}

int RenameHlsPlaylistEntries(const QString& playlistPath, const QStringList& from, const QStringList& to,
                             QString* failure)
{
  QHash<QString, QString> names;
  for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
    names.insert(QFileInfo(from[i]).fileName(), QFileInfo(to[i]).fileName());
  QFile in(playlistPath);
  if (!in.open(QIODevice::ReadOnly)) {
    if (failure)
      *failure = in.errorString();
    return -1;
  }
  QList<QByteArray> lines = in.readAll().split('\n');
  in.close();
  // Each line is looked up once, so a new name that is also an old one is not renamed again.
  for (QByteArray& line : lines) {
    const bool carriageReturn = line.endsWith('\r');
    const QString entry = QString::fromUtf8(carriageReturn ? line.chopped(1) : line);
    const auto found = names.constFind(entry);
    if (entry.startsWith(QLatin1Char('#')) || found == names.constEnd())
      continue;
    line = found.value().toUtf8();
    if (carriageReturn)
      line += '\r';
  }
  // The old playlist stays whole until commit() succeeds.
  QSaveFile out(playlistPath);
  const QByteArray bytes = lines.join('\n');
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    if (failure)
      *failure = out.errorString();
    return -1;
  }
  return 0;
}
