/*
 * Lists the local files a playlist refers to and moves files to the trash. Collect parses a
 * playlist, ResolveReference turns its references into real paths under the root folder, and
 * nested playlists are walked the same way. The list and the seen set are shared through the
 * recursion, so a path is listed once.
 */
#include "SourceFiles.h"

#include "engine/hls/HlsPlaylist.h"
#include "services/ShellFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

constexpr qint64 kMaxPlaylistBytes = 16 * 1024 * 1024;

bool IsInside(const QString& path, const QString& folder)
{
  // The added slash keeps siblings out: "/a/bc/x.ts" is not inside "/a/b".
  return path.startsWith(folder + QLatin1Char('/'));
}

// A reference as a local path below `root`; empty when it is remote or outside.
QString ResolveReference(const QString& playlistFolder, const QString& root, QString uri)
{
  if (uri.contains(QStringLiteral("://")))
    return {};
  const int query = uri.indexOf(QLatin1Char('?'));
  if (query >= 0)
    uri.truncate(query);
  if (uri.isEmpty())
    return {};
  const QFileInfo info(QDir(playlistFolder).filePath(QUrl::fromPercentEncoding(uri.toUtf8())));
  // Links and ".." are resolved first, so the folder test sees where the file really lies; a
  // missing file gives an empty path.
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty() || !info.isFile() || !IsInside(canonical, root))
    return {};
  return canonical;
}

void Collect(const QString& playlist, const QString& root, QStringList& files, QSet<QString>& seen, int depth)
{
  QFile file(playlist);
  // The input has depth 0, so playlists nested deeper than 4 are listed but not read.
  if (depth > 4 || file.size() > kMaxPlaylistBytes || !file.open(QIODevice::ReadOnly))
    return;
  const QByteArray bytes = file.readAll();
  if (!HlsPlaylist::LooksLikePlaylist(bytes.left(64)))
    return;
  const HlsPlaylist parsed = HlsPlaylist::Parse(bytes);
  const QString folder = QFileInfo(playlist).absolutePath();
  for (const HlsReference& reference : parsed.references) {
    const QString path = ResolveReference(folder, root, reference.uri);
    if (path.isEmpty() || seen.contains(path))
      continue;
    // Marked before the recursion, so playlists that name each other end.
    seen.insert(path);
    files << path;
    if (reference.kind == HlsReference::Kind::Variant || reference.kind == HlsReference::Kind::Rendition)
      Collect(path, root, files, seen, depth + 1);
  }
}

}  // namespace

QStringList CollectSourceFiles(const QString& inputPath)
{
  const QFileInfo input(inputPath);
  const QString canonical = input.canonicalFilePath();
  if (canonical.isEmpty() || !input.isFile())
    return {};
  QStringList files{canonical};
  QSet<QString> seen{canonical};
  Collect(canonical, QFileInfo(canonical).absolutePath(), files, seen, 0);
  return files;
}

int TrashFiles(const QStringList& files, QStringList* failed)
{
  int moved = 0;
  for (const QString& path : files) {
    // A positive result is neither counted nor reported as failed.
    const int result = RecycleFile(path);
    if (result == 0)
      ++moved;
    else if (result < 0 && failed)
      *failed << path;
  }
  return moved;
}
