// Left-over temporary outputs: a dead run's are removed, a live run's never.
#include "engine/ClaimLock.h"
#include "engine/OutputFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
  Touch(folder.filePath(QStringLiteral("[converting] b.mp4")));
  Touch(folder.filePath(QStringLiteral("[converting] c.m3u8")));
  Touch(folder.filePath(QStringLiteral("[converting] c-0000.ts")));
  Touch(folder.filePath(QStringLiteral("[merging] d.mp4")));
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

  // Once its run has ended, the live one's file is a leftover too.
  live.Release();
  EXPECT_EQ(RemoveDeadTemporaryOutputs(dir.path(), kPrefixes), QStringList{QStringLiteral("[converting] a.mp4")});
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
