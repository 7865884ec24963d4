/*
 * Runs the main window, the settings dialog and the about dialog against a settings file in a
 * temporary folder. A test writes raw values first, then loads them into a settings object, builds
 * a dialog on that object and reads back what the dialog shows. In the other direction, closing or
 * accepting a dialog changes the settings object, and only Save followed by a fresh Load shows
 * what reached the file. Commands are triggered through their actions and signals, or by simulated
 * keys and clicks.
 */
#include "app/AppInfo.h"
#include "app/ConvertTaskModel.h"
#include "app/gui/AboutDlg.h"
#include "app/gui/MainDlg.h"
#include "app/gui/SegmentListModel.h"
#include "app/gui/SettingsDlg.h"
#include "engine/task/ConvertTask.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "ui/LinkButton.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// A settings store on its own file, with raw values written the way another run would have left them.
class MainWindow : public ::testing::Test {
 protected:
  QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
  // The local QSettings writes its values to the file when it is destroyed at the end of this
  // call. Call this before Load, which reads the file once into a new object.
  void WriteRaw(const char* key, const QVariant& value)
  {
    QSettings raw(IniPath(), QSettings::IniFormat);
    raw.setValue(QString::fromLatin1(key), value);
  }
  // Each call replaces the previous settings object. A reference from an earlier call is dangling
  // afterwards, and so is the one inside a dialog that is still alive, so close dialogs before
  // loading again.
  CAppSettings& Load()
  {
    m_settings = std::make_unique<CAppSettings>(IniPath());
    m_settings->Load();
    return *m_settings;
  }
  // The available area leaves out task bars and the like, so the default size and the position
  // check hold on small screens too.
  static QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  // 960 x 540, as far as the screen holds it.
  static QSize DefaultSize() { return QSize(960, 540).boundedTo(ScreenArea().size()); }

  // Declared before the settings object, so the folder is removed only after that object is gone.
  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
};

}  // namespace

TEST_F(MainWindow, FirstStart)
{
  CMainDlg dlg(Load());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tessaly"));
  EXPECT_EQ(dlg.size(), DefaultSize());
  EXPECT_TRUE(ScreenArea().contains(QRect(dlg.pos(), dlg.size())));
  EXPECT_EQ(dlg.CurrentPage(), CMainDlg::kConvertPage);
  ASSERT_EQ(dlg.Tabs()->count(), 2);
  EXPECT_EQ(dlg.Tabs()->tabText(0), QStringLiteral("Convert M3U8 to MP4"));
  EXPECT_EQ(dlg.Tabs()->tabText(1), QStringLiteral("Merge segment files"));
  EXPECT_EQ(dlg.Tabs()->tabToolTip(0),
            QStringLiteral("Convert M3U8 files (.m3u8) to MP4 or any other format in batch mode"));
  EXPECT_EQ(dlg.Tabs()->tabToolTip(1),
            QStringLiteral("Merge M3U8 segment files (.ts) into a single file (if you don't have a .m3u8 file)"));
  EXPECT_EQ(dlg.MenuButton()->toolTip(), QStringLiteral("Main Menu (F10)"));
  EXPECT_FALSE(dlg.IsAlwaysOnTop());
}

// Screen readers are told the main window is a frame, and read the list cells by their text.
TEST_F(MainWindow, ScreenReadersSeeAFrameAndNamedCells)
{
  CMainDlg dlg(Load());
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Tessaly"));

  CSegmentListModel segments;
  // Only the file name is read out, not the path. The remove column shows no name of its own, so
  // its text has to say which file it would remove.
  segments.Append({QStringLiteral("/media/show/s1.ts")});
  EXPECT_EQ(segments.index(0, CSegmentListModel::kRemoveColumn).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Remove s1.ts"));
  EXPECT_EQ(segments.index(0, CSegmentListModel::kNameColumn).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("s1.ts"));

  CConvertTaskModel rows;
  rows.AppendReading(QStringLiteral("/media/show/a.m3u8"), std::make_shared<CConvertTask>());
  // Row gives access to the stored row, so the texts can be filled in by hand without running a
  // task. The icon column has no text to show and is read as the input name.
  ConvertRow& row = *rows.Row(0);
  row.view.inputName = QStringLiteral("a.m3u8");
  row.view.outputName = QStringLiteral("a.mp4");
  row.view.statusText = QStringLiteral("Converting 40%");
  const auto name = [&](int column) { return rows.index(0, column).data(Qt::AccessibleTextRole).toString(); };
  EXPECT_EQ(name(CConvertTaskModel::kColumnIcon), QStringLiteral("a.m3u8"));
  EXPECT_EQ(name(CConvertTaskModel::kColumnInput), QStringLiteral("a.m3u8"));
  EXPECT_EQ(name(CConvertTaskModel::kColumnOutput), QStringLiteral("a.mp4"));
  EXPECT_EQ(name(CConvertTaskModel::kColumnStatus), QStringLiteral("Converting 40%"));
}

TEST_F(MainWindow, StoredPlacementAndPage)
{
  WriteRaw("Settings/MainWindow.Left", 40);
  WriteRaw("Settings/MainWindow.Top", 50);
  WriteRaw("Settings/MainWindow.Width", 700);
  WriteRaw("Settings/MainWindow.Height", 500);
  WriteRaw("Settings/ActivePage", 1);
  CMainDlg dlg(Load());
  EXPECT_EQ(QRect(dlg.pos(), dlg.size()), QRect(40, 50, 700, 500));
  EXPECT_EQ(dlg.CurrentPage(), CMainDlg::kMergePage);
  EXPECT_EQ(dlg.Tabs()->currentIndex(), 1);
  // Qt reports a child as visible only once its window is shown, so the page checks have to come
  // after this.
  dlg.show();
  EXPECT_TRUE(dlg.PageWidget(CMainDlg::kMergePage)->isVisible());
  EXPECT_FALSE(dlg.PageWidget(CMainDlg::kConvertPage)->isVisible());

  // F6 goes to the other page; a click on a tab shows its page.
  QShortcut* f6 = nullptr;
  // The shortcut is looked up by its key and its signal emitted directly, because a real key press
  // would need the window to be active.
  for (QShortcut* shortcut : dlg.findChildren<QShortcut*>()) {
    if (shortcut->key() == QKeySequence(Qt::Key_F6))
      f6 = shortcut;
  }
  ASSERT_NE(f6, nullptr);
  emit f6->activated();
  EXPECT_EQ(dlg.CurrentPage(), CMainDlg::kConvertPage);
  // Changing the tab index sends the same signal as a click on the tab, and the page follows it.
  dlg.Tabs()->setCurrentIndex(1);
  EXPECT_TRUE(dlg.PageWidget(CMainDlg::kMergePage)->isVisible());
}

TEST_F(MainWindow, UnknownActivePageOpensTheConvertPage)
{
  WriteRaw("Settings/ActivePage", 5);
  // A left edge of -1 with no top or height does not count as a stored placement. The width of 700
  // is then ignored as well, and the whole default size is used.
  WriteRaw("Settings/MainWindow.Left", -1);
  WriteRaw("Settings/MainWindow.Width", 700);
  CMainDlg dlg(Load());
  EXPECT_EQ(dlg.CurrentPage(), CMainDlg::kConvertPage);
  EXPECT_EQ(dlg.size(), DefaultSize());
}

TEST_F(MainWindow, ClosingStoresPageAndPlacement)
{
  CAppSettings& settings = Load();
  {
    CMainDlg dlg(settings);
    dlg.show();
    dlg.ShowPage(1);
    dlg.move(100, 120);
    dlg.resize(900, 600);
    // Rejecting is what stores page and placement, so they can be checked once the dialog is gone.
    dlg.reject();  // Escape or the close box
  }
  EXPECT_EQ(settings.ActivePage(), 1);
  EXPECT_EQ(settings.MainWindow(), (MainWindowPlacement{100, 120, 900, 600}));
  settings.Save();
  // Saved and read back through a new object, which proves the value is in the file. From here on
  // the reference named settings is no longer valid; use m_settings.
  EXPECT_EQ(Load().ActivePage(), 1);

  // Closed maximised: the next start opens at the default size.
  {
    CMainDlg dlg(*m_settings);
    dlg.showMaximized();
    dlg.reject();
  }
  // The maximised size is not stored as a normal one. The earlier 900 x 600 is dropped too, so the
  // next window falls back to the default.
  EXPECT_FALSE(m_settings->MainWindow().IsStored());
  CMainDlg again(*m_settings);
  EXPECT_EQ(again.size(), DefaultSize());

  // Closed minimised: what was stored before stays.
  {
    CMainDlg dlg(*m_settings);
    dlg.show();
    dlg.move(30, 40);
    // Stores 30, 40 while the window is in its normal state. The move to 300, 400 comes after
    // minimising and must not replace it.
    dlg.StoreState();
    dlg.showMinimized();
    dlg.move(300, 400);
    dlg.reject();
  }
  EXPECT_EQ(m_settings->MainWindow().left, 30);
}

TEST_F(MainWindow, AlwaysOnTopToggles)
{
  WriteRaw("Settings/AlwaysOnTop", 1);
  CAppSettings& settings = Load();
  CMainDlg dlg(settings);
  dlg.show();
  EXPECT_TRUE(dlg.IsAlwaysOnTop());
  QAction* item = dlg.CommandAction(CMainDlg::kCmdAlwaysOnTop);
  ASSERT_NE(item, nullptr);
  // The check mark is brought up to date when the menu is about to open, so the signal is needed
  // before looking at the item.
  emit dlg.MainMenu()->aboutToShow();
  EXPECT_TRUE(item->isChecked());

  // Qt hides a window when its flags are changed with setWindowFlags. Remembering the rectangle
  // lets the test see that toggling leaves the window visible and in place.
  const QRect before(dlg.pos(), dlg.size());
  // One trigger has to change both the stored setting and the window itself; the check mark
  // follows at the next menu opening.
  item->trigger();
  EXPECT_FALSE(settings.AlwaysOnTop());
  EXPECT_FALSE(dlg.IsAlwaysOnTop());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(QRect(dlg.pos(), dlg.size()), before);
  emit dlg.MainMenu()->aboutToShow();
  EXPECT_FALSE(item->isChecked());

  item->trigger();
  EXPECT_TRUE(settings.AlwaysOnTop());
  EXPECT_TRUE(dlg.IsAlwaysOnTop());
}

// The window runs modally for the whole program: toggling must not end that loop.
TEST_F(MainWindow, AlwaysOnTopKeepsTheProgramRunning)
{
  CAppSettings& settings = Load();
  CMainDlg dlg(settings);
  bool stillOpen = false;
  // The timers fire inside the loop that exec starts below. With the dialog as their context they
  // are dropped if it is destroyed. They switch the state on, then off, and finally close the
  // dialog with Accepted.
  QTimer::singleShot(50, &dlg, [&] {
    dlg.CommandAction(CMainDlg::kCmdAlwaysOnTop)->trigger();
    QTimer::singleShot(100, &dlg, [&] {
      dlg.CommandAction(CMainDlg::kCmdAlwaysOnTop)->trigger();
      QTimer::singleShot(100, &dlg, [&] {
        stillOpen = dlg.isVisible();
        dlg.done(QDialog::Accepted);
      });
    });
  });
  // If hiding the window during a toggle ended the loop, exec would return early with Rejected and
  // stillOpen would still be false.
  const int result = dlg.exec();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, QDialog::Accepted);
  // Two toggles lead back to the start value, off.
  EXPECT_FALSE(settings.AlwaysOnTop());
}

TEST_F(MainWindow, MenuItems)
{
  CMainDlg dlg(Load());
  QStringList texts;
  for (QAction* action : dlg.MainMenu()->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  // A doubled ampersand in a menu text is shown as one; a single one would mark a shortcut letter.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Always On Top"), QStringLiteral("-"), QStringLiteral("Settings..."),
                                QStringLiteral("Video && Audio Formats..."), QStringLiteral("-"),
                                QStringLiteral("Check for Updates..."), QStringLiteral("Email Us"),
                                QStringLiteral("Web Site"), QStringLiteral("About...")}));
  // Commands nobody handles cannot be chosen.
  emit dlg.MainMenu()->aboutToShow();
  EXPECT_FALSE(dlg.CommandAction(CMainDlg::kCmdAbout)->isEnabled());
  // Registering without a function is enough to enable the item at the next opening. Without it
  // the About command counts as unhandled and stays disabled.
  dlg.Commands().Register(dlg.CommandAction(CMainDlg::kCmdAbout));
  emit dlg.MainMenu()->aboutToShow();
  EXPECT_TRUE(dlg.CommandAction(CMainDlg::kCmdAbout)->isEnabled());
}

TEST_F(MainWindow, PagesKeepTheirMinimumSize)
{
  CMainDlg dlg(Load());
  dlg.resize(500, 330);
  dlg.show();
  // The size is corrected while the window is laid out, so pending events have to be handled
  // before measuring.
  QApplication::processEvents();
  // The window stops shrinking where the pages would be clipped.
  EXPECT_EQ(dlg.size(), QSize(640, 390));
  // The page starts below a strip of 30 pixels and keeps its 640 x 360, which gives the window
  // height of 390.
  EXPECT_EQ(dlg.PageWidget(0)->geometry(), QRect(0, 30, 640, 360));
}

TEST_F(MainWindow, SettingsDialog)
{
  // 7 is not a value that any of the radio buttons stands for, so the dialog falls back to
  // prompting.
  WriteRaw("Settings/Overwrite", 7);
  WriteRaw("Settings/UpdateCheck.Auto", 0);
  CAppSettings& settings = Load();
  {
    CSettingsDlg dlg(settings);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Settings"));
    auto* prompt = dlg.findChild<QRadioButton*>(QStringLiteral("overwritePrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), QStringLiteral("Prompt me"));
    EXPECT_TRUE(prompt->isChecked());
    auto* update = dlg.findChild<QCheckBox*>(QStringLiteral("updateCheckAuto"));
    EXPECT_FALSE(update->isChecked());
    auto* copy = dlg.findChild<QCheckBox*>(QStringLiteral("streamCopy"));
    EXPECT_EQ(copy->text(), QStringLiteral("Copy streams without re-encoding when possible"));
    EXPECT_TRUE(copy->isChecked());

    // Radio buttons in one group exclude each other, so this also clears the prompt choice.
    // Nothing reaches the settings until accept is called.
    dlg.findChild<QRadioButton*>(QStringLiteral("overwriteCancel"))->setChecked(true);
    update->setChecked(true);
    copy->setChecked(false);
    dlg.accept();
  }
  // 13 is the stored number for the fourth radio button, index 3.
  EXPECT_EQ(settings.Overwrite(), 13);
  EXPECT_TRUE(settings.UpdateCheckAuto());
  EXPECT_FALSE(settings.StreamCopy());

  {
    CSettingsDlg dlg(settings);
    EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("overwriteCancel"))->isChecked());
    dlg.findChild<QRadioButton*>(QStringLiteral("overwriteNewName"))->setChecked(true);
    dlg.reject();  // Cancel changes nothing
  }
  EXPECT_EQ(settings.Overwrite(), 13);

  // The filter of dropped folders: shown, typed over, and empty stands for the standard one.
  {
    CSettingsDlg dlg(settings);
    dlg.show();
    auto* filter = dlg.findChild<QLineEdit*>(QStringLiteral("defaultFileFilter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->text(), QStringLiteral("*.m3u8;*.m3u;*.pls"));
    EXPECT_EQ(filter->accessibleName(), QStringLiteral("Files to add from a dropped folder:"));
    // With everything selected, the first typed character replaces the old filter instead of
    // adding to it.
    filter->selectAll();
    QTest::keyClicks(filter, QStringLiteral("*.m3u8;*.hls"));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(settings.DefaultFileFilter(), QStringLiteral("*.m3u8;*.hls"));
  {
    CSettingsDlg dlg(settings);
    dlg.show();
    auto* filter = dlg.findChild<QLineEdit*>(QStringLiteral("defaultFileFilter"));
    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_Delete);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  }
  // The emptied box is not stored as an empty filter, which would match no file; the setting goes
  // back to the three standard patterns.
  EXPECT_EQ(settings.DefaultFileFilter(), QStringLiteral("*.m3u8;*.m3u;*.pls"));

  // Pairs of stored value and radio index. 11, 12 and 13 map to 1, 2 and 3; 0 and unknown values
  // such as 1 or -5 map to 0, the prompt.
  const int radios[][2] = {{0, 0}, {11, 1}, {12, 2}, {13, 3}, {1, 0}, {-5, 0}};
  for (const auto& pair : radios)
    EXPECT_EQ(CSettingsDlg::RadioForOverwrite(pair[0]), pair[1]) << pair[0];
  // Converting a radio index to its stored value and back must return the same index, or reopening
  // the dialog would show a different choice.
  for (int radio = 0; radio < 4; ++radio)
    EXPECT_EQ(CSettingsDlg::RadioForOverwrite(CSettingsDlg::OverwriteForRadio(radio)), radio);
}

TEST(AboutDialog, Texts)
{
  CAboutDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Tessaly"));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("aboutTitle"))->text(), QStringLiteral("Tessaly 7"));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(), QStringLiteral("Version 7.1.0"));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("aboutMaker"))->text(), QStringLiteral("Brindlow"));
  EXPECT_EQ(CAboutDlg::Description(), QStringLiteral("+ Convert M3U8 (.m3u8) files to MP4 or any other format.\r\n"
                                                     "+ Merge M3U8 segment files (.ts) into a single file."));
  // The links are compared with the functions that supply the addresses, so changing an address
  // there needs no change here. The mail link needs the mailto: prefix to be opened as a mail.
  EXPECT_EQ(dlg.findChild<CLinkButton*>(QStringLiteral("aboutWebSite"))->Link(), MakerWebSite());
  EXPECT_EQ(dlg.findChild<CLinkButton*>(QStringLiteral("aboutMail"))->Link(),
            QStringLiteral("mailto:") + SupportMail());
}

// The built-in copy is on until the user turns it off, and stays off.
TEST_F(MainWindow, BuiltInCopySetting)
{
  CAppSettings& settings = Load();
  EXPECT_TRUE(settings.BuiltInCopy());
  {
    CSettingsDlg dlg(settings);
    dlg.show();
    // Keyboard focus and key presses need a window that is really on screen, so the test stops
    // here if it does not appear in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* builtIn = dlg.findChild<QCheckBox*>(QStringLiteral("builtInCopy"));
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->text(), QStringLiteral("Use the built-in stream copy"));
    // An empty accessible name is fine, as the box's own text then serves; a name that is set has
    // to match that text.
    EXPECT_EQ(builtIn->accessibleName().isEmpty() ? builtIn->text() : builtIn->accessibleName(), builtIn->text());
    EXPECT_FALSE(builtIn->toolTip().isEmpty());
    EXPECT_TRUE(builtIn->isChecked());
    builtIn->setFocus();
    // Space toggles the check box that has the focus, as a user without a mouse would do it.
    QTest::keyClick(builtIn, Qt::Key_Space);
    EXPECT_FALSE(builtIn->isChecked());
    // Return goes to the dialog, where it presses the default button and so accepts the change.
    QTest::keyClick(&dlg, Qt::Key_Return);
  }
  EXPECT_FALSE(settings.BuiltInCopy());
  // Without this Save the new object made by Load would read the old file and report the built-in
  // copy as on.
  settings.Save();
  EXPECT_FALSE(Load().BuiltInCopy());
}
