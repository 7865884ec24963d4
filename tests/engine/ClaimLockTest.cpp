// Left-over temporary outputs: a dead run's are removed, a live run's never.
#include "engine/output/ClaimLock.h"
#include "engine/output/OutputFiles.h"
#include "support/DeadClaim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tessaly::test::ClaimInDeadProcess;

const QStringList kPrefixes{QStringLiteral("[converting] "), QStringLiteral("[merging] ")};

void Touch(const QString& path)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("partial");
}

TEST(ClaimLock, OnlyFilesNobodyHoldsAreRemoved)
{
  QTemporaryDir dir;
  const QDir folder(dir.path());
  CClaimLock live;
  const QString claimed = ClaimTemporaryOutput(folder.filePath(QStringLiteral("a.mp4")),
                                               QStringLiteral("[converting] "), nullptr, {}, &live);
  ASSERT_EQ(claimed, folder.filePath(QStringLiteral("[converting] a.mp4")));
  ASSERT_TRUE(live.IsHeld());
  // What a killed run leaves: a file, an HLS set, a merge.
  ASSERT_FALSE(ClaimInDeadProcess(folder.filePath(QStringLiteral("b.mp4")), QStringLiteral("[converting] ")).isEmpty());
  ASSERT_FALSE(
      ClaimInDeadProcess(folder.filePath(QStringLiteral("c.m3u8")), QStringLiteral("[converting] ")).isEmpty());
  Touch(folder.filePath(QStringLiteral("[converting] c-0000.ts")));
  ASSERT_FALSE(ClaimInDeadProcess(folder.filePath(QStringLiteral("d.mp4")), QStringLiteral("[merging] ")).isEmpty());
  // A finished output the user was told is kept under its temporary name.
  CClaimLock kept;
  const QString keptPath = ClaimTemporaryOutput(folder.filePath(QStringLiteral("e.mp4")),
                                                QStringLiteral("[converting] "), nullptr, {}, &kept);
  kept.MarkKept();
  kept.Release();
  Touch(folder.filePath(QStringLiteral("mine.mp4")));

  QStringList removed = RemoveDeadTemporaryOutputs(dir.path(), kPrefixes);
  removed.sort();
  EXPECT_EQ(removed, (QStringList{QStringLiteral("[converting] b.mp4"), QStringLiteral("[converting] c-0000.ts"),
                                  QStringLiteral("[converting] c.m3u8"), QStringLiteral("[merging] d.mp4")}));
  EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("[converting] a.mp4"), QStringLiteral("[converting] e.mp4"),
                         QStringLiteral("mine.mp4")}));

  // A run that ends in order leaves nothing a later run may clear.
  live.Release();
  EXPECT_TRUE(RemoveDeadTemporaryOutputs(dir.path(), kPrefixes).isEmpty());
}

// Files of the user's named like a claim are kept, whatever they hold: only a
// claim's mark proves a file is a leftover.
TEST(ClaimLock, UsersFilesNamedLikeClaimsAreKept)
{
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QStringList users{QStringLiteral("[converting] notes.txt"), QStringLiteral("[merging] wedding.mp4"),
                          QStringLiteral("[converting] show.m3u8"), QStringLiteral("[converting] show-0000.ts")};
  for (const QString& name : users)
    Touch(folder.filePath(name));
  // A claim's file copied by the user loses what made it a claim.
  const QString dead = ClaimInDeadProcess(folder.filePath(QStringLiteral("old.mp4")), QStringLiteral("[converting] "));
  ASSERT_TRUE(QFile::copy(dead, folder.filePath(QStringLiteral("[converting] copy.mp4"))));

  EXPECT_EQ(RemoveDeadTemporaryOutputs(dir.path(), kPrefixes), QStringList{QStringLiteral("[converting] old.mp4")});
  for (const QString& name : users + QStringList{QStringLiteral("[converting] copy.mp4")})
    EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
}

// A recording whose run died is the user's: kept under its final name with
// " (partial)", never over a file of the user's; one that ended in order
// carries no mark at all.
TEST(ClaimLock, ADeadRecordingIsKeptAsPartial)
{
  QTemporaryDir dir;
  const QDir folder(dir.path());
  ASSERT_FALSE(
      ClaimInDeadProcess(folder.filePath(QStringLiteral("live.mp4")), QStringLiteral("[converting] "), true).isEmpty());
  ASSERT_FALSE(
      ClaimInDeadProcess(folder.filePath(QStringLiteral("show.mkv")), QStringLiteral("[converting] "), true).isEmpty());
  Touch(folder.filePath(QStringLiteral("show (partial).mkv")));  // the user's, from before
  CClaimLock ended;
  const QString endedPath = ClaimTemporaryOutput(folder.filePath(QStringLiteral("done.mp4")),
                                                 QStringLiteral("[converting] "), nullptr, {}, &ended);
  ended.MarkRecording();
  ended.Release();

  QStringList partials;
  EXPECT_TRUE(RemoveDeadTemporaryOutputs(dir.path(), kPrefixes, &partials).isEmpty());
  partials.sort();
  EXPECT_EQ(partials, (QStringList{QStringLiteral("live (partial).mp4"), QStringLiteral("show (partial 2).mkv")}));
  QFile kept(folder.filePath(QStringLiteral("live (partial).mp4")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("what was recorded"));
  QFile users(folder.filePath(QStringLiteral("show (partial).mkv")));
  ASSERT_TRUE(users.open(QIODevice::ReadOnly));
  EXPECT_EQ(users.readAll(), QByteArray("partial"));
  EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("[converting] done.mp4"), QStringLiteral("live (partial).mp4"),
                         QStringLiteral("show (partial 2).mkv"), QStringLiteral("show (partial).mkv")}));
  // Kept once: a later clean-up finds nothing of them to remove or rename.
  partials.clear();
  EXPECT_TRUE(RemoveDeadTemporaryOutputs(dir.path(), kPrefixes, &partials).isEmpty());
  EXPECT_TRUE(partials.isEmpty());
  // The recording that ended in order is no claim any more: a file like any other.
  EXPECT_TRUE(QFile::exists(endedPath));
}

TEST(ClaimLock, TheLockedClaimTakesTheNextFreeName)
{
  QTemporaryDir dir;
  const QDir folder(dir.path());
  Touch(folder.filePath(QStringLiteral("[converting] a.mp4")));
  CClaimLock lock;
  EXPECT_EQ(ClaimTemporaryOutput(folder.filePath(QStringLiteral("a.mp4")), QStringLiteral("[converting] "), nullptr, {},
                                 &lock),
            folder.filePath(QStringLiteral("[converting] a (2).mp4")));
}

}  // namespace
