/*
 * Checks the list of recent output folders, first by itself and then as the settings store writes
 * it to an INI file. The list runs from newest to oldest, without blanks or repeats and with a
 * fixed maximum, and is stored as numbered values in one section. The file is inspected through a
 * separate QSettings, so the tests see what was stored and not what the store remembers.
 */
#include "settings/AppSettings.h"
#include "settings/RecentFolderList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kSection = QStringLiteral("Data/Recent Output Folders");

QString Folder(int n)
{
  return QStringLiteral("/out/f%1").arg(n);
}

// Each test gets a new temporary folder, removed with the fixture, so no stored list leaks from
// one test into the next.
class RecentFolders : public ::testing::Test {
 protected:
  QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
  std::unique_ptr<QSettings> Raw() const { return std::make_unique<QSettings>(IniPath(), QSettings::IniFormat); }
  QStringList StoredNames() const
  {
    auto raw = Raw();
    raw->beginGroup(kSection);
    return raw->childKeys();
  }

  QTemporaryDir m_dir;
};

}  // namespace

TEST_F(RecentFolders, AddMovesToTopIgnoringCaseAndBlanks)
{
  CRecentFolderList list;
  list.Add(QStringLiteral("  /media/Movies  "));
  list.Add(QStringLiteral("/media/music"));
  list.Add(QStringLiteral("   "));
  list.Add(QString());
  EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("/media/music"), QStringLiteral("/media/Movies")}));

  // The same folder in other letter case (or with a trailing separator) is moved, not repeated.
  list.Add(QStringLiteral("/MEDIA/movies/"));
  // The moved entry takes the new spelling, trailing separator included; the old spelling is gone.
  EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("/MEDIA/movies/"), QStringLiteral("/media/music")}));

  for (int i = 1; i <= 25; ++i)
    list.Add(Folder(i));
  // Newest first, entry i is folder 25 - i, so entry 19 is folder 6. Folders 1 to 5 and the two
  // media folders have been pushed out.
  ASSERT_EQ(list.Count(), CRecentFolderList::kMaxCount);
  EXPECT_EQ(list.Entry(0), Folder(25));
  EXPECT_EQ(list.Entry(19), Folder(6)) << "the oldest entries drop off the end";
  EXPECT_EQ(list.Entry(20), QString());
  EXPECT_EQ(list.Entry(-1), QString());

  // An index outside the list is ignored by Remove, just as Entry answers it with an empty string.
  list.Remove(20);
  list.Remove(-1);
  EXPECT_EQ(list.Count(), 20);
  list.Remove(0);
  EXPECT_EQ(list.Entry(0), Folder(24));
  EXPECT_EQ(list.Count(), 19);
}

TEST_F(RecentFolders, LoadTrimsSkipsBlanksAndRepeatsAndStopsAtTheMaximum)
{
  {
    // The inner scope matters: QSettings writes its pending values when it is destroyed, before
    // the list is loaded.
    auto raw = Raw();
    raw->setValue(kSection + QStringLiteral("/01"), QStringLiteral("  /a  "));
    raw->setValue(kSection + QStringLiteral("/02"), QStringLiteral("   "));
    raw->setValue(kSection + QStringLiteral("/03"), QStringLiteral("/b"));
    raw->setValue(kSection + QStringLiteral("/04"), QStringLiteral("/A"));
    for (int i = 5; i <= 30; ++i)
      raw->setValue(kSection + QStringLiteral("/%1").arg(i, 2, 10, QLatin1Char('0')), Folder(i));
  }
  CRecentFolderList list;
  // This entry must be gone afterwards, because Load replaces the list and does not append to it.
  list.Add(QStringLiteral("/replaced/by/load"));
  list.Load(*Raw());
  ASSERT_EQ(list.Count(), 18);  // values 01..20 only: a, b and 05..20
  // On loading, the first spelling wins: "/A" from value 04 is dropped as a repeat, whereas Add
  // would have taken the newer one.
  EXPECT_EQ(list.Entry(0), QStringLiteral("/a"));
  EXPECT_EQ(list.Entry(1), QStringLiteral("/b"));
  EXPECT_EQ(list.Entry(2), Folder(5));
  EXPECT_EQ(list.Entry(17), Folder(20));
}

TEST_F(RecentFolders, SaveDeletesAndRewritesTheSection)
{
  CAppSettings store(IniPath());
  store.Load();
  // Loading an empty file fills in the default folders, which would otherwise be stored behind the
  // five added here.
  store.RecentFolders().Clear();
  // Added from 5 down to 1, since each one goes to the top; folder 1 therefore ends up as value
  // 01.
  for (int i = 5; i >= 1; --i)
    store.AddRecentFolder(Folder(i));
  store.Save();
  EXPECT_EQ(StoredNames(), (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                        QStringLiteral("04"), QStringLiteral("05")}));

  store.RecentFolders().Remove(1);
  store.Save();
  EXPECT_EQ(StoredNames(),
            (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")}))
      << "no stale higher-numbered value after a removal";
  // Index 1 held folder 2. With it gone the rest are numbered afresh, so 02 now holds folder 3.
  EXPECT_EQ(Raw()->value(kSection + QStringLiteral("/02")).toString(), Folder(3));

  // Clearing leaves the section without values; the next start fills in the
  // user's video and music folders again.
  store.RecentFolders().Clear();
  store.Save();
  EXPECT_TRUE(StoredNames().isEmpty());
  CAppSettings next(IniPath());
  next.Load();
  EXPECT_EQ(next.RecentFolders().Entries(),
            (QStringList{QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
                         QStandardPaths::writableLocation(QStandardPaths::MusicLocation)}));
}
