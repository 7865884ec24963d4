#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A list of media files that the pages add in its place (".m3u", ".pls").
class CPlaylistFile {
 public:
  virtual ~CPlaylistFile() = default;
  // Appends the entries in file order. 0, or -1 (nothing appended) when the
  // file is missing or cannot be read.
  virtual int Read(const QString& path, QStringList& entries) = 0;
};

// One entry per line; blank lines and "#" comment or directive lines are left
// out; entries are trimmed. Relative entries are taken from the playlist's
// folder. The text is UTF-8 when it is valid UTF-8, else the locale's 8-bit
// encoding. Between 1 byte and 4 MiB.
class CM3uPlaylistFile final : public CPlaylistFile {
 public:
  int Read(const QString& path, QStringList& entries) override;
};

// "[Playlist]" with "NumberOfEntries" and "File1", "File2", ...; section and
// key names in any letter case. A missing count is a failure; missing entries
// are skipped. Relative entries are taken from the playlist's folder.
class CPlsPlaylistFile final : public CPlaylistFile {
 public:
  int Read(const QString& path, QStringList& entries) override;
};

// True for the extensions ".m3u" and ".pls" in any letter case (".m3u8" is not one).
bool IsPlaylistFile(const QString& path);
// The reader for the path's extension; null when it is no playlist.
std::unique_ptr<CPlaylistFile> CreatePlaylistFile(const QString& path);
// What adding the path adds: a playlist's entries (none when it cannot be
// read), anything else the path itself.
QStringList ExpandInputPath(const QString& path);
// A relative entry joined to the folder, cleaned; absolute paths and URLs as they stand.
QString ResolvePlaylistEntry(const QString& folder, const QString& entry);
