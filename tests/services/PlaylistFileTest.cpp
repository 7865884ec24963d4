/*
 * Follows playlists from their extension to the entries they yield, then through ExpandInputPath
 * and ScanFolder, which put a playlist's entries in its place. The reader tests write raw bytes to
 * a temporary folder and compare both the result code and the exact list, order included. Relative
 * entries are resolved against the playlist's own folder, so expected paths are built from the
 * temporary folder.
 */
#include "services/FolderScan.h"
#include "services/PlaylistFile.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using tessaly::test::WriteBytes;

// ".m3u8" is deliberately no playlist here, so such a path is treated as an input of its own. The
// extension must belong to the file name: "/a/m3u" has none, and in "/a.m3u/b" it belongs to the
// folder.
TEST(PlaylistFile, RecognisedByExtension)
{
  const struct {
    QString path;
    bool playlist;
  } cases[] = {
      {u"/a/list.m3u"_s, true}, {u"/a/LIST.M3U"_s, true}, {u"/a/b.pls"_s, true}, {u"/a/b.PLS"_s, true},
      {u"/a/b.m3u8"_s, false},  {u"/a/m3u"_s, false},     {u"/a/b.ts"_s, false}, {u"/a.m3u/b"_s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlaylistFile(c.path), c.playlist) << c.path.toStdString();
    // The factory must return null for exactly the paths that IsPlaylistFile refuses, so the two
    // cannot drift apart.
    EXPECT_EQ(CreatePlaylistFile(c.path) != nullptr, c.playlist) << c.path.toStdString();
  }
  EXPECT_NE(dynamic_cast<CM3uPlaylistFile*>(CreatePlaylistFile(u"x.M3u"_s).get()), nullptr);
  EXPECT_NE(dynamic_cast<CPlsPlaylistFile*>(CreatePlaylistFile(u"x.pLs"_s).get()), nullptr);
}

TEST(PlaylistFile, M3uEntries)
{
  QTemporaryDir dir;
  const QString folder = dir.path();
  const struct {
    QString name;
    QByteArray bytes;
    int result;
    QStringList entries;
  } cases[] = {
      {u"crlf.m3u"_s, "  /x/a.ts \r\n\r\n\t/x/b.ts\r\n   \r\n/x/c.ts", 0, {u"/x/a.ts"_s, u"/x/b.ts"_s, u"/x/c.ts"_s}},
      {u"lf.m3u"_s, "/x/a.ts\n/x/b.ts\n", 0, {u"/x/a.ts"_s, u"/x/b.ts"_s}},
      {u"cr.m3u"_s, "/x/a.ts\r/x/b.ts", 0, {u"/x/a.ts"_s, u"/x/b.ts"_s}},
      // Directives name no file.
      {u"ext.m3u"_s, "#EXTM3U\n#EXTINF:10,Title\n/x/a.ts\n", 0, {u"/x/a.ts"_s}},
      {u"relative.m3u"_s,
       "a.ts\nsub/b.ts\n../c.ts\nhttp://host/d.ts\n",
       0,
       {folder + u"/a.ts"_s, folder + u"/sub/b.ts"_s, QDir::cleanPath(folder + u"/../c.ts"_s), u"http://host/d.ts"_s}},
      {u"utf8.m3u"_s, "/x/\xc3\xa9t\xc3\xa9.ts\n", 0, {QString::fromUtf8("/x/\xc3\xa9t\xc3\xa9.ts")}},
      {u"empty.m3u"_s, "", -1, {}},
      {u"big.m3u"_s, QByteArray(4 * 1024 * 1024 + 1, 'a'), -1, {}},
  };
  for (const auto& c : cases) {
    const QString path = folder + u'/' + c.name;
    WriteBytes(path, c.bytes);
    // The entry put in beforehand shows that Read appends, and that a failed read, as of the empty
    // or the oversized file, leaves the list as it was.
    QStringList entries{u"kept"_s};
    EXPECT_EQ(CM3uPlaylistFile().Read(path, entries), c.result) << c.name.toStdString();
    EXPECT_EQ(entries, QStringList{u"kept"_s} + c.entries) << c.name.toStdString();
  }
  QStringList entries;
  EXPECT_EQ(CM3uPlaylistFile().Read(folder + u"/missing.m3u"_s, entries), -1);
  EXPECT_TRUE(entries.isEmpty());
}

// NumberOfEntries is required, and entries come in the order of their numbers, not of their lines:
// "huge.pls" lists File2 first but yields a.ts before b.ts. A missing number is skipped, "File02"
// does not count as entry 2, and a count of 0 yields nothing even though File1 is there.
TEST(PlaylistFile, PlsEntries)
{
  QTemporaryDir dir;
  const QString folder = dir.path();
  const struct {
    QString name;
    QByteArray bytes;
    int result;
    QStringList entries;
  } cases[] = {
      {u"gap.pls"_s,
       "[playlist]\nFile1=/x/a.ts\nFile3= /x/c.ts \nNumberOfEntries=3\nVersion=2\n",
       0,
       {u"/x/a.ts"_s, u"/x/c.ts"_s}},
      {u"case.pls"_s,
       "[Playlist]\r\nnumberofentries=2\r\nfile1=a.ts\r\nFILE2=\"/x/b.ts\"\r\n",
       0,
       {folder + u"/a.ts"_s, u"/x/b.ts"_s}},
      {u"nocount.pls"_s, "[playlist]\nFile1=/x/a.ts\n", -1, {}},
      {u"othersection.pls"_s, "[other]\nNumberOfEntries=1\nFile1=/x/a.ts\n", -1, {}},
      {u"zero.pls"_s, "[playlist]\nNumberOfEntries=0\nFile1=/x/a.ts\n", 0, {}},
      // A count far beyond the lines the file has names only those lines, at once.
      {u"huge.pls"_s,
       "[playlist]\nNumberOfEntries=2000000000\nFile2=/x/b.ts\nFile1=/x/a.ts\nFile02=/x/no.ts\n",
       0,
       {u"/x/a.ts"_s, u"/x/b.ts"_s}},
      // Commas and backslashes are part of the name.
      {u"commas.pls"_s, "[playlist]\nNumberOfEntries=1\nFile1=/x/a, b\\c.ts\n", 0, {u"/x/a, b\\c.ts"_s}},
  };
  for (const auto& c : cases) {
    const QString path = folder + u'/' + c.name;
    WriteBytes(path, c.bytes);
    QStringList entries;
    EXPECT_EQ(CPlsPlaylistFile().Read(path, entries), c.result) << c.name.toStdString();
    EXPECT_EQ(entries, c.entries) << c.name.toStdString();
  }
}

TEST(PlaylistFile, ExpandInputPath)
{
  QTemporaryDir dir;
  WriteBytes(dir.filePath(u"list.m3u"_s), "one.ts\ntwo.ts\n");
  EXPECT_EQ(ExpandInputPath(dir.filePath(u"list.m3u"_s)),
            (QStringList{dir.filePath(u"one.ts"_s), dir.filePath(u"two.ts"_s)}));
  // show.m3u8 is never written, so a path that is no playlist comes back unchanged without having
  // to exist.
  EXPECT_EQ(ExpandInputPath(dir.filePath(u"show.m3u8"_s)), QStringList{dir.filePath(u"show.m3u8"_s)});
  EXPECT_TRUE(ExpandInputPath(dir.filePath(u"missing.pls"_s)).isEmpty());
}

TEST(FolderScan, FilterSubfoldersAndPlaylists)
{
  QTemporaryDir dir;
  const QString root = dir.path();
  // The files are written out of order, b before a, so the sorted results below cannot come from
  // the order of creation.
  for (const QString& name : {u"b.m3u8"_s, u"a.m3u8"_s, u"c.ts"_s, u"sub/d.m3u8"_s, u"sub/deeper/e.M3U8"_s})
    WriteBytes(root + u'/' + name, "x");
  // The entry names a file that does not exist, yet it is expected in the results. It shows up
  // only where the filter lets list.m3u itself in, which "*.m3u8" does not, and list.m3u is never
  // listed under its own name.
  WriteBytes(root + u"/list.m3u"_s, "/elsewhere/one.m3u8\n");
  // A link back to the root must not make the scan endless.
  ASSERT_TRUE(QFile::link(root, root + u"/sub/loop"_s));

  const struct {
    QString filter;
    bool subfolders;
    QStringList found;
  } cases[] = {
      {QString(), true, {}},
      {u"*.m3u8"_s, false, {root + u"/a.m3u8"_s, root + u"/b.m3u8"_s}},
      {u"*.m3u8"_s,
       true,
       {root + u"/a.m3u8"_s, root + u"/b.m3u8"_s, root + u"/sub/d.m3u8"_s, root + u"/sub/deeper/e.M3U8"_s}},
      {u"*.m3u8;*.m3u"_s, false, {root + u"/a.m3u8"_s, root + u"/b.m3u8"_s, u"/elsewhere/one.m3u8"_s}},
      {u"*"_s, false, {root + u"/a.m3u8"_s, root + u"/b.m3u8"_s, root + u"/c.ts"_s, u"/elsewhere/one.m3u8"_s}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScanFolder(root, c.filter, c.subfolders), c.found) << c.filter.toStdString() << c.subfolders;

  // A missing folder gives an empty list, just as an empty filter does, so the caller cannot tell
  // the two apart by the result.
  EXPECT_TRUE(ScanFolder(root + u"/missing"_s, u"*"_s, true).isEmpty());
  // The flag is set before the scan starts, so even a filter that matches everything must return
  // nothing.
  const std::atomic<bool> canceled{true};
  EXPECT_TRUE(ScanFolder(root, u"*"_s, true, &canceled).isEmpty());
}
