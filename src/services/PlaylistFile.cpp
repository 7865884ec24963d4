/*
 * Turns an input path into the files it stands for. ExpandInputPath asks CreatePlaylistFile for a
 * reader by extension; without one the path is returned alone. Both readers load and decode the
 * text through ReadPlaylistText, split it into trimmed, non-empty lines and append entries
 * resolved against the playlist's folder. The readers keep no state between calls.
 */
#include "PlaylistFile.h"

#include "FileUtils.h"
#include "PathUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <map>

namespace {

// Longest value kept from a "key=value" line, in UTF-16 units; the rest is cut off.
constexpr qsizetype kMaxPlsValue = 1023;

// Playlists written on another system are often UTF-8 whatever the locale says.
QString DecodePlaylistText(const QByteArray& bytes)
{
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // Bytes in another 8-bit encoding rarely form valid UTF-8, so a decoding error selects the
  // locale's encoding instead.
  if (!utf8.hasError())
    return text;
  return QString::fromLocal8Bit(bytes);
}

int ReadPlaylistText(const QString& path, QString& text)
{
  if (!QFileInfo(path).isFile())
    return -1;
  QByteArray bytes;
  // An empty playlist or one above the whole-file limit fails as well, because ReadFileBytes gives
  // 1 for it.
  if (ReadFileBytes(path, bytes) != 0)
    return -1;
  text = DecodePlaylistText(bytes);
  return 0;
}

// Line ends may be CR LF, LF or CR alone.
QStringList SplitLines(const QString& text)
{
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines;
  for (const QString& piece : normalised.split(QLatin1Char('\n'))) {
    const QString line = piece.trimmed();
    if (!line.isEmpty())
      lines << line;
  }
  return lines;
}

QString PlaylistFolder(const QString& path)
{
  // Made absolute, so entries of a playlist given by a relative path still resolve to full paths.
  return QFileInfo(path).absolutePath();
}

// The leading integer of a profile value, as the INI readers of the desktop take it.
int ProfileInt(const QString& value)
{
  // Takes an optional sign and the digits after it: "12abc" gives 12. Text without a leading
  // number, or a number too big for int, gives 0.
  const QString text = value.trimmed();
  qsizetype end = 0;
  if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
    ++end;
  while (end < text.size() && text[end].isDigit())
    ++end;
  bool ok = false;
  const int number = text.left(end).toInt(&ok);
  return ok ? number : 0;
}

}  // namespace

QString ResolvePlaylistEntry(const QString& folder, const QString& entry)
{
  // Addresses with a scheme are kept as written, since cleaning a path would merge their double
  // slash.
  if (entry.contains(QStringLiteral("://")))
    return entry;
  const QString path = QDir::fromNativeSeparators(entry);
  // "C:/..." and "//server/..." are absolute on every platform that can read them.
  const bool driveRooted = path.size() >= 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('/');
  // Absolute entries are returned in their original spelling, not with the converted separators.
  if (QDir::isAbsolutePath(path) || driveRooted || path.startsWith(QStringLiteral("//")))
    return entry;
  // With the folder "/music/lists", "../a.mp3" becomes "/music/a.mp3".
  return QDir::cleanPath(QDir(folder).filePath(path));
}

int CM3uPlaylistFile::Read(const QString& path, QStringList& entries)
{
  QString text;
  if (ReadPlaylistText(path, text) != 0)
    return -1;
  const QString folder = PlaylistFolder(path);
  for (const QString& line : SplitLines(text)) {
    // Extended-playlist directives and comments name no file.
    if (line.startsWith(QLatin1Char('#')))
      continue;
    entries << ResolvePlaylistEntry(folder, line);
  }
  return 0;
}

int CPlsPlaylistFile::Read(const QString& path, QStringList& entries)
{
  QString text;
  if (ReadPlaylistText(path, text) != 0)
    return -1;
  // Section and key names compare without regard to case; the first value of a key counts.
  QHash<QString, QString> values;
  bool inPlaylist = false;
  for (const QString& line : SplitLines(text)) {
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // For "[playlist]" the bracket is at 9, so 8 characters are taken; without a closing bracket
      // the rest of the line is the name.
      const QString section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
      inPlaylist = section.compare(QLatin1String("Playlist"), Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines outside the section, lines without "=" and lines with nothing before it.
    if (!inPlaylist || eq <= 0)
      continue;
    const QString key = line.left(eq).trimmed().toLower();
    QString value = line.mid(eq + 1).trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    if (!values.contains(key))
      values.insert(key, value.left(kMaxPlsValue));
  }
  const auto count = values.constFind(QStringLiteral("numberofentries"));
  // Without a count the file is rejected before anything is added to `entries`.
  if (count == values.constEnd())
    return -1;
  const int n = ProfileInt(*count);
  // Only -1 is an error; a count of 0 or another negative number succeeds with no entries.
  if (n == -1)
    return -1;
  // The entries the file holds, in their numbers' order: a count of two
  // billion names no more files than the lines there are.
  std::map<int, QString> files;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    bool numbered = false;
    const int number = it.key().startsWith(QLatin1String("file")) ? it.key().mid(4).toInt(&numbered) : 0;
    // Rebuilding the key admits only the plain spelling: "file01" parses as 1 but differs from
    // "file1", so it is ignored. With a count of 2, "file3" is ignored too.
    if (numbered && number >= 1 && number <= n && it.key() == QStringLiteral("file%1").arg(number))
      files.emplace(number, it.value().trimmed());
  }
  const QString folder = PlaylistFolder(path);
  for (const auto& [number, entry] : files) {
    if (!entry.isEmpty())
      entries << ResolvePlaylistEntry(folder, entry);
  }
  return 0;
}

// The extensions here must stay in step with CreatePlaylistFile. They are compared whole, so
// ".m3u8" is not a playlist.
bool IsPlaylistFile(const QString& path)
{
  const QString extension = GetFileExtension(path);
  return extension.compare(QLatin1String(".m3u"), Qt::CaseInsensitive) == 0 ||
         extension.compare(QLatin1String(".pls"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<CPlaylistFile> CreatePlaylistFile(const QString& path)
{
  const QString extension = GetFileExtension(path);
  if (extension.compare(QLatin1String(".m3u"), Qt::CaseInsensitive) == 0)
    return std::make_unique<CM3uPlaylistFile>();
  if (extension.compare(QLatin1String(".pls"), Qt::CaseInsensitive) == 0)
    return std::make_unique<CPlsPlaylistFile>();
  // Null tells ExpandInputPath to treat the path as an ordinary file.
  return nullptr;
}

QStringList ExpandInputPath(const QString& path)
{
  std::unique_ptr<CPlaylistFile> playlist = CreatePlaylistFile(path);
  if (!playlist)
    return {path};
  QStringList entries;
  // An unreadable playlist contributes nothing, not even its own path. Entries are not expanded
  // again, so a playlist named inside another stays a plain entry.
  if (playlist->Read(path, entries) != 0)
    return {};
  return entries;
}
