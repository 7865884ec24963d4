/*
 * Checks the settings store against an INI file: its defaults, what survives a save and a load,
 * how odd values are read, what the setters accept, and use from two threads. Load takes over what
 * the file holds and leaves the fields of missing values alone, while Save writes the fields back.
 * The time of the last update check and the application folder bypass both and are read from or
 * written to the file directly. Several tests also open the file with a plain QSettings, so an
 * error that Save and Load make alike still shows.
 */
#include "engine/output/OverwritePolicy.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

namespace {

// The folder is new for each test, so a store starts without a settings file unless the test
// writes one first.
class SettingsStore : public ::testing::Test {
 protected:
  QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
  // Raw view of the file, for writing odd values and checking what was stored.
  std::unique_ptr<QSettings> Raw() const { return std::make_unique<QSettings>(IniPath(), QSettings::IniFormat); }

  QTemporaryDir m_dir;
};

// Asks the system for the folders, as they differ from user to user. The order counts, because the
// list is compared as a whole.
QStringList DefaultRecentFolders()
{
  return {QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
          QStandardPaths::writableLocation(QStandardPaths::MusicLocation)};
}

}  // namespace

TEST_F(SettingsStore, DefaultsOnEmptyFile)
{
  CAppSettings store(IniPath());
  // A file that does not exist yet is no error: Load returns 0 and the defaults stay.
  EXPECT_EQ(store.Load(), 0);

  EXPECT_TRUE(store.UpdateCheckAuto());
  EXPECT_EQ(store.UpdateCheckDays(), 1);
  // This is the placement of a window that was never stored, which is why IsStored answers false
  // in the next check.
  EXPECT_EQ(store.MainWindow(), (MainWindowPlacement{-1, -1, 0, 0}));
  EXPECT_FALSE(store.MainWindow().IsStored());
  EXPECT_EQ(store.ActivePage(), 0);
  EXPECT_EQ(store.Overwrite(), 0);
  EXPECT_FALSE(store.AutoStart());
  EXPECT_FALSE(store.AutoQuitApp());
  EXPECT_FALSE(store.AutoPlayDestination());
  EXPECT_FALSE(store.AutoOpenFolder());
  EXPECT_FALSE(store.AlwaysOnTop());
  EXPECT_TRUE(store.AutoCloseOverwriteDlg());
  EXPECT_EQ(store.DefaultFileFilter(), QStringLiteral("*.m3u8;*.m3u;*.pls"));
  EXPECT_TRUE(store.StreamCopy());
  EXPECT_EQ(store.SimultaneousConversions(), 0);  // automatic
  EXPECT_EQ(store.ReadLastUpdateCheck(), 0);
  EXPECT_EQ(store.ReadAppFolder(), QString());
  // An empty list is filled with the user's video and music folders by Load, so it is not empty
  // even on a first start.
  EXPECT_EQ(store.RecentFolders().Entries(), DefaultRecentFolders());

  const CConvertSettings& convert = store.Convert();
  EXPECT_EQ(convert.MediaFormatId(), QString());
  EXPECT_EQ(convert.MediaFormatPresetName(), QString());
  EXPECT_FALSE(convert.SameAsInput());
  EXPECT_FALSE(convert.DeleteSourceFiles());
  EXPECT_EQ(convert.LastFileFilterIndex(), 0);
  EXPECT_EQ(convert.LastFileFilter(), QString());
  EXPECT_EQ(convert.LastInputFolder(), QString());
  EXPECT_FALSE(convert.LastScanSubfolders());
  // Columns are numbered from 1, so a count of 4 makes 4 the last valid index, not 3.
  ASSERT_EQ(convert.ColumnCount(), 4);
  EXPECT_EQ(convert.ColumnWidth(1), 40);
  EXPECT_EQ(convert.ColumnWidth(2), -1);
  EXPECT_EQ(convert.ColumnWidth(3), -1);
  EXPECT_EQ(convert.ColumnWidth(4), 160);

  const CMergeSettings& merge = store.Merge();
  EXPECT_FALSE(merge.SameAsInput());
  EXPECT_FALSE(merge.DeleteSourceFiles());
  EXPECT_EQ(merge.LastFileFilterIndex(), 0);
  EXPECT_EQ(merge.LastFileFilter(), QString());
  EXPECT_EQ(merge.LastInputFolder(), QString());
  EXPECT_FALSE(merge.LastScanSubfolders());
  EXPECT_EQ(merge.ListWidth(), -1);
  ASSERT_EQ(merge.ColumnCount(), 3);
  EXPECT_EQ(merge.ColumnWidth(1), 28);
  EXPECT_EQ(merge.ColumnWidth(2), 200);
  EXPECT_EQ(merge.ColumnWidth(3), -1);
}

TEST_F(SettingsStore, EverySectionSurvivesSaveAndLoad)
{
  {
    // This store is gone before the second one loads, so what is read later can come only from the
    // file. Each value set here differs from its default, as otherwise the check would pass even
    // if the value had never been written. A new setting needs the same care.
    CAppSettings store(IniPath());
    store.Load();
    store.SetUpdateCheckAuto(false);
    store.SetUpdateCheckDays(7);
    store.SetMainWindow({10, 20, 800, 600});
    store.SetActivePage(1);
    store.SetOverwrite(12);
    store.SetAlwaysOnTop(true);
    store.SetAutoCloseOverwriteDlg(false);
    // Separators and quoting characters that an INI file must escape.
    store.SetDefaultFileFilter(QStringLiteral("*.m3u8; *.hls, \"x\" =[a-c]?`!"));
    store.SetStreamCopy(false);
    store.SetSimultaneousConversions(3);
    // Drops the default folders that Load put in, so that the list holds only the two added next.
    // The later one goes to the top and is therefore stored as 01.
    store.RecentFolders().Clear();
    store.AddRecentFolder(QStringLiteral("/media/b"));
    store.AddRecentFolder(QStringLiteral("/media/a with space"));

    CConvertSettings& convert = store.Convert();
    convert.SetMediaFormatId(QStringLiteral("VF_mkv"));
    convert.SetMediaFormatPresetName(QStringLiteral("H.264 - HD 720p"));
    convert.SetSameAsInput(true);
    convert.SetDeleteSourceFiles(true);
    convert.SetLastFileFilterIndex(2);
    convert.SetLastFileFilter(QStringLiteral("*.hls"));
    convert.SetLastInputFolder(QStringLiteral("/in/convert"));
    convert.SetLastScanSubfolders(true);
    // Column 1 is left out here because its width is fixed; the setter ignores it.
    convert.SetColumnWidth(2, 111);
    convert.SetColumnWidth(3, 222);
    convert.SetColumnWidth(4, 333);

    CMergeSettings& merge = store.Merge();
    merge.SetSameAsInput(true);
    merge.SetDeleteSourceFiles(true);
    merge.SetLastFileFilterIndex(1);
    merge.SetLastFileFilter(QStringLiteral("*.ts"));
    merge.SetLastInputFolder(QStringLiteral("/in/merge"));
    merge.SetLastScanSubfolders(true);
    merge.SetListWidth(640);
    merge.SetColumnWidth(2, 150);
    merge.SetColumnWidth(3, 400);
    store.Save();
  }

  CAppSettings store(IniPath());
  store.Load();
  EXPECT_FALSE(store.UpdateCheckAuto());
  EXPECT_EQ(store.UpdateCheckDays(), 7);
  EXPECT_EQ(store.MainWindow(), (MainWindowPlacement{10, 20, 800, 600}));
  EXPECT_TRUE(store.MainWindow().IsStored());
  EXPECT_EQ(store.ActivePage(), 1);
  EXPECT_EQ(store.Overwrite(), 12);
  EXPECT_TRUE(store.AlwaysOnTop());
  EXPECT_FALSE(store.AutoCloseOverwriteDlg());
  EXPECT_EQ(store.DefaultFileFilter(), QStringLiteral("*.m3u8; *.hls, \"x\" =[a-c]?`!"));
  EXPECT_FALSE(store.StreamCopy());
  EXPECT_EQ(store.SimultaneousConversions(), 3);
  EXPECT_EQ(store.RecentFolders().Entries(),
            (QStringList{QStringLiteral("/media/a with space"), QStringLiteral("/media/b")}));

  const CConvertSettings& convert = store.Convert();
  EXPECT_EQ(convert.MediaFormatId(), QStringLiteral("VF_mkv"));
  EXPECT_EQ(convert.MediaFormatPresetName(), QStringLiteral("H.264 - HD 720p"));
  EXPECT_TRUE(convert.SameAsInput());
  EXPECT_TRUE(convert.DeleteSourceFiles());
  EXPECT_EQ(convert.LastFileFilterIndex(), 2);
  EXPECT_EQ(convert.LastFileFilter(), QStringLiteral("*.hls"));
  EXPECT_EQ(convert.LastInputFolder(), QStringLiteral("/in/convert"));
  EXPECT_TRUE(convert.LastScanSubfolders());
  // Still the built-in width, as the first column is neither set above nor kept in the file.
  EXPECT_EQ(convert.ColumnWidth(1), 40);
  EXPECT_EQ(convert.ColumnWidth(2), 111);
  EXPECT_EQ(convert.ColumnWidth(3), 222);
  EXPECT_EQ(convert.ColumnWidth(4), 333);

  const CMergeSettings& merge = store.Merge();
  EXPECT_TRUE(merge.SameAsInput());
  EXPECT_TRUE(merge.DeleteSourceFiles());
  EXPECT_EQ(merge.LastFileFilterIndex(), 1);
  EXPECT_EQ(merge.LastFileFilter(), QStringLiteral("*.ts"));
  EXPECT_EQ(merge.LastInputFolder(), QStringLiteral("/in/merge"));
  EXPECT_TRUE(merge.LastScanSubfolders());
  EXPECT_EQ(merge.ListWidth(), -1) << "the list width is written, never read back";
  EXPECT_EQ(merge.ColumnWidth(1), 28);
  EXPECT_EQ(merge.ColumnWidth(2), 150);
  EXPECT_EQ(merge.ColumnWidth(3), 400);

  // What lies in the file: booleans as 0/1, sections as groups, the fixed column never.
  auto raw = Raw();
  EXPECT_EQ(raw->value(QStringLiteral("Settings/StreamCopy")).toString(), QStringLiteral("0"));
  EXPECT_EQ(raw->value(QStringLiteral("Settings/AlwaysOnTop")).toString(), QStringLiteral("1"));
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Overwrite")).toInt(), 12);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/SimultaneousConversions")).toInt(), 3);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Convert/MediaFormatID")).toString(), QStringLiteral("VF_mkv"));
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Convert/ColumnWidth.4")).toInt(), 333);
  // The first column has no key at all in either section, so no stored number can seem to control
  // its width.
  EXPECT_FALSE(raw->contains(QStringLiteral("Settings/Convert/ColumnWidth.1")));
  EXPECT_FALSE(raw->contains(QStringLiteral("Settings/Merge/ColumnWidth.1")));
  // The 640 from the first store is in the file although the second store reports -1, which shows
  // that the value is skipped on loading and not on saving.
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Merge/ListWidth")).toInt(), 640);
  EXPECT_EQ(raw->value(QStringLiteral("Data/Recent Output Folders/01")).toString(),
            QStringLiteral("/media/a with space"));
}

TEST_F(SettingsStore, OddStoredValuesReadAsTheRulesSay)
{
  {
    // The values are written when this object is destroyed at the end of the block, so the store
    // below finds them in the file.
    auto raw = Raw();
    raw->setValue(QStringLiteral("Settings/ActivePage"), 5);
    raw->setValue(QStringLiteral("Settings/Overwrite"), 7);
    raw->setValue(QStringLiteral("Settings/SimultaneousConversions"), -3);
    raw->setValue(QStringLiteral("Settings/UpdateCheck.Days"), QStringLiteral("abc"));
    raw->setValue(QStringLiteral("Settings/UpdateCheck.Auto"), QStringLiteral("yes"));
    raw->setValue(QStringLiteral("Settings/AutoStart"), 1);
    raw->setValue(QStringLiteral("Settings/AutoOpenFolder"), 9);
    raw->setValue(QStringLiteral("Settings/Convert/SameAsInput"), 5);
    // A width for the fixed column can only get into the file from outside, since Save writes
    // none; Load has to pass over it.
    raw->setValue(QStringLiteral("Settings/Convert/ColumnWidth.1"), 99);
    raw->setValue(QStringLiteral("Settings/Merge/ListWidth"), 500);
    // QSettings gives a value like this back as a list of strings, not as one string, and the
    // store then keeps the standard filter.
    raw->setValue(QStringLiteral("Settings/DefaultFileFilter"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
  }
  CAppSettings store(IniPath());
  store.Load();
  EXPECT_EQ(store.ActivePage(), 0) << "only 0 and 1 name a page";
  EXPECT_EQ(store.Overwrite(), 0) << "an unknown policy prompts";
  EXPECT_EQ(store.SimultaneousConversions(), 0) << "a count below one is automatic";
  EXPECT_EQ(store.UpdateCheckDays(), 1) << "a value of another type keeps the default";
  EXPECT_TRUE(store.UpdateCheckAuto());
  EXPECT_EQ(store.DefaultFileFilter(), QStringLiteral("*.m3u8;*.m3u;*.pls")) << "a list is no filter";
  EXPECT_TRUE(store.AutoStart());
  EXPECT_TRUE(store.AutoOpenFolder());
  EXPECT_TRUE(store.Convert().SameAsInput());
  EXPECT_EQ(store.Convert().ColumnWidth(1), 40);
  EXPECT_EQ(store.Merge().ListWidth(), -1);

  // Saving writes the values as they were understood, not as they were found: page 5 becomes 0,
  // policy 7 becomes 0 and the boolean 9 becomes 1.
  store.Save();
  auto raw = Raw();
  EXPECT_EQ(raw->value(QStringLiteral("Settings/ActivePage")).toInt(), 0);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Overwrite")).toInt(), 0);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/AutoStart")).toInt(), 1);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/AutoOpenFolder")).toInt(), 1) << "a non-zero boolean is written as 1";
  EXPECT_EQ(raw->value(QStringLiteral("Settings/AutoQuitApp")).toInt(), 0);
  EXPECT_EQ(raw->value(QStringLiteral("Settings/Convert/SameAsInput")).toInt(), 1);
}

TEST_F(SettingsStore, LoadKeepsFieldsOfMissingValues)
{
  {
    auto raw = Raw();
    raw->setValue(QStringLiteral("Settings/AlwaysOnTop"), 1);
  }
  CAppSettings store(IniPath());
  // Set before Load and missing from the file, so both this and the format below must outlive the
  // load. Load does not reset the store first: a field already changed in memory returns to its
  // default only if the file says so, or in a new store.
  store.SetUpdateCheckDays(30);
  store.Convert().SetMediaFormatId(QStringLiteral("AF_mp3"));
  store.Load();
  EXPECT_TRUE(store.AlwaysOnTop());
  EXPECT_EQ(store.UpdateCheckDays(), 30);
  EXPECT_EQ(store.Convert().MediaFormatId(), QStringLiteral("AF_mp3"));
}

TEST_F(SettingsStore, SettersKeepOnlyMeaningfulValues)
{
  CAppSettings store(IniPath());
  // These four can stand as a lasting policy, so the setter keeps them as they are.
  for (int policy : {0, 11, 12, 13}) {
    store.SetOverwrite(policy);
    EXPECT_EQ(store.Overwrite(), policy);
  }
  // The policy is still 13 from the loop above when the first of these is set. Reading 0
  // afterwards shows that a value which is no lasting policy resets the setting to prompting, and
  // does not merely leave the old one in place.
  for (int oneFileAnswer : {1, 2, 3, 7, -1}) {
    store.SetOverwrite(oneFileAnswer);
    EXPECT_EQ(store.Overwrite(), 0) << oneFileAnswer;
  }
  store.SetActivePage(3);
  EXPECT_EQ(store.ActivePage(), 0);
  // Neither call has an effect: column 1 is fixed and column 5 does not exist. Reading a column
  // that does not exist gives 0.
  store.Convert().SetColumnWidth(1, 77);
  store.Convert().SetColumnWidth(5, 77);
  EXPECT_EQ(store.Convert().ColumnWidth(1), 40);
  EXPECT_EQ(store.Convert().ColumnWidth(5), 0);
  // A negative position or an empty size marks a placement as not stored, while a window of one
  // pixel at the origin is already enough to count.
  EXPECT_FALSE((MainWindowPlacement{-1, 5, 100, 100}).IsStored());
  EXPECT_FALSE((MainWindowPlacement{5, 5, 0, 100}).IsStored());
  EXPECT_TRUE((MainWindowPlacement{0, 0, 1, 1}).IsStored());
}

TEST_F(SettingsStore, DirectValuesGoStraightToStorage)
{
  {
    auto raw = Raw();
    raw->setValue(QStringLiteral("AppFolder"), QStringLiteral("/opt/tessaly"));
  }
  CAppSettings store(IniPath());
  // The store has not been loaded and is not saved here, yet the time has to be in the file right
  // after the call.
  store.WriteLastUpdateCheck(1700000000);
  EXPECT_EQ(store.ReadAppFolder(), QStringLiteral("/opt/tessaly"));
  EXPECT_EQ(Raw()->value(QStringLiteral("Settings/UpdateCheck.Last")).toLongLong(), 1700000000);
  // Read by a new store on which Load was never called, so the value must come directly from the
  // file.
  EXPECT_EQ(CAppSettings(IniPath()).ReadLastUpdateCheck(), 1700000000);

  // A save never writes the application folder nor drops the last check time.
  store.Load();
  // Save rewrites the settings around these two values, and both have to be unchanged afterwards.
  store.Save();
  auto raw = Raw();
  EXPECT_EQ(raw->value(QStringLiteral("AppFolder")).toString(), QStringLiteral("/opt/tessaly"));
  EXPECT_EQ(raw->value(QStringLiteral("Settings/UpdateCheck.Last")).toLongLong(), 1700000000);
}

// Earlier versions wrote the empty filter for everyone; a dropped folder then
// added nothing. It reads as the standard filter; a filter of the user's stays.
TEST_F(SettingsStore, StoredDropFilters)
{
  const struct {
    QString stored;
    QString read;
  } cases[] = {
      {QString(), QStringLiteral("*.m3u8;*.m3u;*.pls")},
      {QStringLiteral("   "), QStringLiteral("*.m3u8;*.m3u;*.pls")},
      {QStringLiteral("*.hls"), QStringLiteral("*.hls")},
  };
  for (const auto& c : cases) {
    // The temporary QSettings is destroyed at the end of this statement and so writes the value
    // before the store opens the file. Each round overwrites the same key, so the cases do not
    // affect one another.
    Raw()->setValue(QStringLiteral("Settings/DefaultFileFilter"), c.stored);
    CAppSettings store(IniPath());
    store.Load();
    EXPECT_EQ(store.DefaultFileFilter(), c.read) << c.stored.toStdString();
  }
}

TEST_F(SettingsStore, WorkerAndUserInterfaceShareTheStore)
{
  // The worker resolves and records an "always" answer while the user-interface
  // thread saves and reloads the store (meaningful under ThreadSanitizer).
  CAppSettings store(IniPath());
  store.Load();
  // The output file has to exist, as without it there is no conflict to resolve and no answer to
  // record.
  const QString existing = m_dir.filePath(QStringLiteral("w.mp4"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  // The lambda holds references to the store and the path, so the thread must be joined before
  // they go out of scope. For the same reason no ASSERT may be put between here and the join: it
  // would return from the test with the thread still joinable, and destroying such a thread ends
  // the program.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      // A new copy for each round, so that every round starts from the file that exists, whatever
      // the call did to the path before.
      QString path = existing;
      int decision = 0;
      ResolveOutputConflictWithStore(
          path, store,
          [](const FileExistsQuestion&) {
            return FileExistsAnswer{OVERWRITE_ALWAYS_REPLACE, {}};
          },
          decision);
      // Only three different folders turn up, so the worker mostly moves entries that are already
      // in the list while the other thread reads and saves it.
      store.AddRecentFolder(QStringLiteral("/from/worker/%1").arg(i % 3));
      (void)store.StreamCopy();
    }
  });
  for (int i = 0; i < 20; ++i) {
    store.Save();
    (void)store.RecentFolders().Entries();
  }
  // The policy is checked only after the join, when the worker has certainly recorded its answer
  // and no other thread touches the store.
  worker.join();
  EXPECT_EQ(store.Overwrite(), OVERWRITE_ALWAYS_REPLACE);
}
