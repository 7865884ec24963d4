/*
 * Checks the trash, rename and special folder helpers against real files, and the plan that
 * decides what revealing a source or an output should open. File operations are judged twice, by
 * their return code and by what is on disk afterwards. The reveal plans depend on what exists when
 * they are computed, so that test lays out its folders before it builds the table of cases.
 */
#include "services/PlatformProbes.h"
#include "services/RevealPlan.h"
#include "services/ShellFileOps.h"
#include "services/SpecialFolders.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A failed ASSERT_TRUE leaves only this function, not the calling test, which goes on without the
// file.
void Touch(const QString& path)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

}  // namespace

TEST(ShellFileOps, RecycleFile)
{
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.ts"));
  // A missing file and an empty path both answer 1, distinct from the 0 of a completed move to the
  // trash.
  EXPECT_EQ(RecycleFile(missing), 1);
  EXPECT_EQ(RecycleFile(QString()), 1);

  const QString file = dir.filePath(QStringLiteral("segment 1.ts"));
  Touch(file);
  QString trashed;
  EXPECT_EQ(RecycleFile(file, &trashed), 0);
  EXPECT_FALSE(QFile::exists(file));
  // It went to the trash of the data folder, never somewhere relative.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  EXPECT_TRUE(trashed.startsWith(data + QStringLiteral("/Trash/files/"))) << trashed.toStdString();
  EXPECT_TRUE(QFile::exists(trashed));
  // A trash entry has two halves, the file and a .trashinfo record of the same name; both are
  // removed so that runs leave nothing behind.
  QFile::remove(trashed);
  QFile::remove(data + QStringLiteral("/Trash/info/") + QFileInfo(trashed).fileName() + QStringLiteral(".trashinfo"));
}

TEST(ShellFileOps, RenameFileNeverReplaces)
{
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.mp4"));
  const QString b = dir.filePath(QStringLiteral("b.mp4"));
  Touch(a);
  EXPECT_EQ(RenameFile(a, b), 0);
  EXPECT_TRUE(QFile::exists(b));
  // The first rename moved the source away, so it is made again to try the same rename with the
  // target now taken.
  Touch(a);
  EXPECT_EQ(RenameFile(a, b), -1);
  // A refused rename must leave the source where it was.
  EXPECT_TRUE(QFile::exists(a));
  EXPECT_EQ(RenameFile(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("c"))), -1);
}

TEST(ShellFileOps, PlatformProbesGiveTheMissingFunctionAnswers)
{
  EXPECT_FALSE(Is64BitWindows());
  EXPECT_FALSE(AreThemesActive());
  EXPECT_EQ(AllowDropFromLowerIntegrity(), 1);
}

TEST(ShellFileOps, SpecialFoldersAreCreatedOnRequest)
{
  const QString videos = GetMyVideosFolder(true);
  ASSERT_FALSE(videos.isEmpty());
  EXPECT_TRUE(QDir(videos).exists());
  EXPECT_TRUE(videos.startsWith(QDir::toNativeSeparators(tessaly::test::IsolatedRoot())) ||
              videos.startsWith(QDir::toNativeSeparators(QDir::homePath())));
  // Without the request to create it, only a path is expected, so its existence is not checked.
  EXPECT_FALSE(GetMyMusicFolder(false).isEmpty());
}

TEST(RevealPlan, SourceAndDestination)
{
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("in/list.m3u8"));
  // Only the two folders and the input file exist. The other paths in the table, such as
  // gone.m3u8, a.mp4 and the folder x, stay absent on purpose.
  QDir(dir.path()).mkpath(QStringLiteral("in"));
  QDir(dir.path()).mkpath(QStringLiteral("out"));
  Touch(input);
  const QString inFolder = dir.filePath(QStringLiteral("in"));
  const QString outFolder = dir.filePath(QStringLiteral("out"));

  // Each plan is computed while the table is initialised. A missing file falls back to its folder,
  // and when that is gone too the plan is kMissing but still names the folder: x/y.m3u8 gives x. A
  // given output path wins over the same-folder flag: out/a.mp4 opens "out" even though the flag
  // is true and the input lies in "in".
  struct Case {
    const char* name;
    RevealPlan plan;
    RevealPlan::Kind kind;
    QString path;
  } cases[] = {
      {"existing source", PlanRevealSource(input), RevealPlan::kShowFile, input},
      {"gone source, folder left", PlanRevealSource(inFolder + QStringLiteral("/gone.m3u8")), RevealPlan::kOpenFolder,
       inFolder},
      {"nothing left", PlanRevealSource(dir.filePath(QStringLiteral("x/y.m3u8"))), RevealPlan::kMissing,
       dir.filePath(QStringLiteral("x"))},
      {"existing output", PlanRevealDestination(input, QString(), false, outFolder), RevealPlan::kShowFile, input},
      {"output not written yet", PlanRevealDestination(outFolder + QStringLiteral("/a.mp4"), input, true, QString()),
       RevealPlan::kOpenFolder, outFolder},
      // No output path yet and the output goes next to the input: the input's folder.
      {"same folder as input", PlanRevealDestination(QString(), input, true, outFolder), RevealPlan::kOpenFolder,
       inFolder},
      {"destination folder", PlanRevealDestination(QString(), input, false, outFolder), RevealPlan::kOpenFolder,
       outFolder},
      {"destination missing", PlanRevealDestination(QString(), input, false, QString()), RevealPlan::kMissing,
       QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.plan.kind, c.kind) << c.name;
    EXPECT_EQ(c.plan.path, c.path) << c.name;
  }
}
