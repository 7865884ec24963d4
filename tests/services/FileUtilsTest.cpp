/*
 * Runs the path, text, file and temporary-file helpers against real files and compares results and
 * bytes on disk. The integer results share one convention: 0 is success, -1 is failure, and 1 is a
 * milder outcome, such as nothing to close or delete, the end of the file, or a file that is empty
 * or too large. Steps within a test build on each other, since later checks use the files and
 * positions that earlier ones left.
 */
#include "services/BinaryFile.h"
#include "services/FileUtils.h"
#include "services/PathUtils.h"
#include "services/TempFile.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::ReadBytes;
using tessaly::test::WriteBytes;

// The folder keeps its closing slash only at a root: "/movie" gives "/", but "/a/b/" gives "/a/b"
// and an empty title. A dot in a folder name starts no extension. A blank after the last dot
// leaves the extension empty while the title still ends at that dot, so title plus extension need
// not rebuild the name.
TEST(PathUtils, Pieces)
{
  struct Case {
    const char* path;
    const char* folder;
    const char* title;
    const char* extension;
  } cases[] = {
      {"/a/b/clip.final.mp4", "/a/b", "clip.final", ".mp4"},
#ifdef Q_OS_WIN
      {"C:\\Videos\\movie.ts", "C:\\Videos", "movie", ".ts"},
      {"C:\\movie.ts", "C:\\", "movie", ".ts"},
#else
      // A backslash is a letter of a name here.
      {"bs/a\\b.m3u8", "bs", "a\\b", ".m3u8"},
      {"C:\\movie.ts", "", "C:\\movie", ".ts"},
#endif
      {"/movie", "/", "movie", ""},
      {"movie.m3u8", "", "movie", ".m3u8"},
      {"/a/b/", "/a/b", "", ""},
      {"/a/dir.d/file", "/a/dir.d", "file", ""},
      {"/a/name. with blank", "/a", "name", ""},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromLatin1(c.path);
    EXPECT_EQ(GetFolderOfPath(path), QString::fromLatin1(c.folder)) << c.path;
    EXPECT_EQ(GetFileTitle(path), QString::fromLatin1(c.title)) << c.path;
    EXPECT_EQ(GetFileExtension(path), QString::fromLatin1(c.extension)) << c.path;
  }
}

TEST(FileUtils, SplitText)
{
  QStringList list;
  // With both flags set, pieces are trimmed and empty ones dropped: "a, b,,c," splits into five
  // pieces, of which three stay.
  EXPECT_EQ(SplitText(QStringLiteral("a, b,,c,"), list, QStringLiteral(","), true, true), 3);
  EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // SplitText appends, so without this the next count would include the three old entries.
  list.clear();
  EXPECT_EQ(SplitText(QStringLiteral("a,,b"), list, QStringLiteral(","), false, false), 3);
  EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
  // The count is what the list holds, entries before the call included.
  EXPECT_EQ(SplitText(QStringLiteral("x"), list, QStringLiteral(","), false, false), 4);
  EXPECT_EQ(SplitText(QString(), list, QStringLiteral(","), false, false), -1);
  EXPECT_EQ(SplitText(QStringLiteral("x"), list, QString(), false, false), -1);
}

TEST(FileUtils, WholeFileReadingAndLines)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("list.txt"));
  QStringList lines;

  WriteBytes(path, "  first \r\n\r\nsecond\r\n");
  ASSERT_EQ(ReadTextLines(path, lines), 0);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

  lines.clear();
  // Without a line break the text comes back as one entry with its outer blanks, unlike the
  // trimmed lines above.
  WriteBytes(path, "  one line, no break  ");
  ASSERT_EQ(ReadTextLines(path, lines), 0);
  EXPECT_EQ(lines, QStringList{QStringLiteral("  one line, no break  ")});

  QByteArray bytes;
  // The length is given because the constructor would otherwise stop at the zero byte, leaving
  // nothing after it to test. Reading cuts there too: 7 bytes on disk, 3 returned.
  WriteBytes(path, QByteArray("abc\0def", 7));
  EXPECT_EQ(ReadFileBytes(path, bytes), 0);
  EXPECT_EQ(bytes, QByteArray("abc"));

  WriteBytes(path, QByteArray());
  EXPECT_EQ(ReadFileBytes(path, bytes), 1);
  // 4194304 bytes (4 * 1024 * 1024) is the largest size accepted; one byte more gives 1, the same
  // result as an empty file.
  WriteBytes(path, QByteArray(4194304, 'a'));
  EXPECT_EQ(ReadFileBytes(path, bytes), 0);
  EXPECT_EQ(bytes.size(), 4194304);
  WriteBytes(path, QByteArray(4194305, 'a'));
  EXPECT_EQ(ReadFileBytes(path, bytes), 1);
  EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("missing")), bytes), -1);
  QString text;
  EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("missing")), text), -1);
}

TEST(FileUtils, WriteDeleteMove)
{
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.txt"));
  const QString b = dir.filePath(QStringLiteral("b.txt"));

  EXPECT_EQ(WriteTextFile(a, QString()), -1);
  ASSERT_EQ(WriteTextFile(a, QStringLiteral("file 'x'\n")), 0);
  EXPECT_EQ(ReadBytes(a), QByteArray("file 'x'\n"));
  ASSERT_EQ(WriteTextFile(b, QStringLiteral("other")), 0);

  // Without the replace flag an existing target makes the move fail, and both files must stay as
  // they were.
  EXPECT_EQ(MoveFileReplace(a, b, false), -1);
  EXPECT_TRUE(QFileInfo::exists(a));
  EXPECT_EQ(ReadBytes(b), QByteArray("other"));
  EXPECT_EQ(MoveFileReplace(a, b, true), 0);
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_EQ(ReadBytes(b), QByteArray("file 'x'\n"));
  EXPECT_EQ(MoveFileReplace(a, b, true), -1);  // the source is gone; the target stays
  EXPECT_TRUE(QFileInfo::exists(b));

  EXPECT_EQ(DeleteFileIfExists(b), 0);
  EXPECT_EQ(DeleteFileIfExists(b), 1);
  // Missing folders are not created here, unlike in the test helper WriteBytes.
  EXPECT_EQ(WriteTextFile(dir.filePath(QStringLiteral("no/such/folder/x.txt")), QStringLiteral("x")), -1);
}

// One object goes through several opens, so both Close and a failed Open must leave it ready for
// the next Open.
TEST(BinaryFile, ReadWriteSeek)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("data.bin"));
  CBinaryFile file;
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(file.Open(path, CBinaryFile::Mode::ReadExisting), -1);
  ASSERT_EQ(file.Open(path, CBinaryFile::Mode::WriteCreateAlways), 0);
  int64_t n = 0;
  EXPECT_EQ(file.Write("0123456789", 10, n), 0);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(file.Size(), 10);
  // Cuts the file to "0123"; the sizes, positions and bytes checked below all rest on these four
  // bytes.
  EXPECT_EQ(file.SetSize(4), 0);
  EXPECT_EQ(file.Close(), 0);

  ASSERT_EQ(file.Open(path, CBinaryFile::Mode::ReadExisting), 0);
  char buffer[16] = {};
  EXPECT_EQ(file.Seek(1, CBinaryFile::Origin::Begin), 1);
  // A short read still succeeds: 16 bytes are asked for from position 1, and n reports the 3 that
  // were there. Only a read that starts at the end gives 1, with n at 0.
  EXPECT_EQ(file.Read(buffer, 16, n), 0);
  EXPECT_EQ(QByteArray(buffer, static_cast<int>(n)), QByteArray("123"));
  EXPECT_EQ(file.Tell(), 4);
  EXPECT_EQ(file.Read(buffer, 16, n), 1);
  EXPECT_EQ(n, 0);
  // Seek returns the new position, here 4 - 2 = 2. Going back 20 from there would land before the
  // start, which is refused.
  EXPECT_EQ(file.Seek(-2, CBinaryFile::Origin::End), 2);
  EXPECT_EQ(file.Seek(-20, CBinaryFile::Origin::Current), -1);
  EXPECT_EQ(file.Close(), 0);

  // "Open always" keeps what the file holds; it creates a missing file.
  ASSERT_EQ(file.Open(path, CBinaryFile::Mode::WriteOpenAlways), 0);
  EXPECT_EQ(file.Size(), 4);
  EXPECT_EQ(file.Close(), 0);
  ASSERT_EQ(file.Open(dir.filePath(QStringLiteral("new.bin")), CBinaryFile::Mode::WriteOpenAlways), 0);
  EXPECT_EQ(file.Size(), 0);
  EXPECT_EQ(file.Close(), 0);
}

TEST(TempFile, GuidsAndGuards)
{
  QString guid;
  ASSERT_EQ(FormatGuidHex(guid), 0);
  EXPECT_EQ(guid.size(), 32);
  EXPECT_EQ(guid, guid.toLower());
  const QString path = MakeUniqueTempPath();
  EXPECT_TRUE(path.startsWith(QDir::tempPath()));
  EXPECT_NE(path, MakeUniqueTempPath());
  EXPECT_TRUE(GetFileExtension(path).isEmpty());

  {
    // The guard holds only a path, so it can be set up before the file exists and still removes it
    // at the end of the scope.
    CTempFileGuard guard(path, TempFileRemoval::WaitForHolder);
    WriteBytes(path, "x");
  }
  EXPECT_FALSE(QFileInfo::exists(path));
  {
    CTempFileGuard guard(path);
    WriteBytes(path, "x");
    // After Release the file outlives the guard, so the test has to remove it itself.
    guard.Release();
  }
  EXPECT_TRUE(QFileInfo::exists(path));
  QFile::remove(path);
}
