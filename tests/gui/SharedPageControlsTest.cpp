/*
 * Drives the dialogs and controls that several pages share and checks what they show, return and
 * store: the file and folder choosers, the playing of files, the destination group and the "file
 * exists" question. Launchers, message sink and folder browser are process-wide hooks; a test
 * swaps in a lambda that records the call, keeps the hook it replaced and puts that back at the
 * end. Modal dialogs are operated from a timer queued beforehand, or left to run out their own
 * countdown. Tests built on the fixture share a settings file in a temporary folder, through which
 * one dialog's choice reaches the next.
 */
#include "app/gui/DestinationGroup.h"
#include "app/gui/FileExistsDlg.h"
#include "desktop/FileSelectDlg.h"
#include "desktop/FolderSelectDlg.h"
#include "desktop/PlayFiles.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "ui/DesktopLauncher.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <thread>

using namespace Qt::StringLiterals;
using tessaly::test::WaitFor;

namespace {

// Collects the message boxes' texts while it lives.
class MessageCatcher final {
 public:
  MessageCatcher()
  {
    // The setter returns the sink it replaces, and that is kept for the destructor. The lambda
    // captures this object's address, so the catcher has to stay where it was built.
    m_previous = SetMessageSink([this](QWidget*, const QString& text) { messages << text; });
  }
  // Without this the global sink would go on pointing at a destroyed object, and the next message
  // box text would be written into it.
  ~MessageCatcher() { SetMessageSink(m_previous); }
  QStringList messages;

 private:
  MessageSink m_previous;
};

// Googletest builds a new fixture object for each test, so recent folders and the auto-close
// choice saved by one test do not leak into another.
class SharedControls : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fatal failure here makes googletest skip the test body, so no test runs with a null
    // m_settings.
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
  }
  QString Path(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
  // Declared after m_dir and therefore destroyed before it: the settings object goes while the
  // folder holding its file still exists.
  std::unique_ptr<CAppSettings> m_settings;
};

// Gives the texts in list order, so one comparison covers content, order and number of items,
// including the extra item that clears a recent list.
QStringList Items(const QComboBox& combo)
{
  QStringList items;
  for (int i = 0; i < combo.count(); ++i)
    items << combo.itemText(i);
  return items;
}

}  // namespace

TEST(FileSelectDlg, FilterTextBecomesNameFilters)
{
  // The text is a chain of label|pattern pairs closed by a double bar. A label that already
  // carries its pattern is kept, "*.*" turns into "*" so that names without a dot match too, and a
  // bare label gets the patterns appended with spaces for semicolons: "Media|*.mp4;*.mkv||" gives
  // "Media (*.mp4 *.mkv)". Empty text gives no filters.
  const struct {
    QString text;
    QStringList filters;
  } cases[] = {
      {u"TS Files (*.ts)|*.ts|All Files (*.*)|*.*||"_s, {u"TS Files (*.ts)"_s, u"All Files (*)"_s}},
      {u"M3U8 Files (*.m3u8)|*.m3u8|HLS Files (*.hls)|*.hls|All Files (*.*)|*.*||"_s,
       {u"M3U8 Files (*.m3u8)"_s, u"HLS Files (*.hls)"_s, u"All Files (*)"_s}},
      {u"Media|*.mp4;*.mkv||"_s, {u"Media (*.mp4 *.mkv)"_s}},
      {QString(), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToQtNameFilters(c.text), c.filters) << c.text.toStdString();
}

TEST(FileSelectDlg, SeveralFilesAndTheFilterIndex)
{
  QTemporaryDir dir;
  // The files have to exist, since the dialog is asked below to accept them as files to open.
  for (const QString& name : {u"a.ts"_s, u"b.ts"_s}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  CFileSelectDlg select(true, QString(), QString(), u"TS Files (*.ts)|*.ts|All Files (*.*)|*.*||"_s, nullptr);
  select.SetTitle(u"Add Segment Files (.ts)"_s);
  select.SetInitialFolder(dir.path());
  // Filter indexes count from 1: 2 picks the second pair, "All Files". After the user switches to
  // "TS Files", FilterIndex() reports 1.
  select.SetFilterIndex(2);
  // DoModal blocks until the dialog closes, so the user's part is queued first and runs inside the
  // dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QFileDialog* dialog = select.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Add Segment Files (.ts)"_s);
    EXPECT_EQ(dialog->selectedNameFilter(), u"All Files (*)"_s);
    dialog->selectNameFilter(u"TS Files (*.ts)"_s);
    // Several names go into the file name field as quoted names separated by spaces.
    dialog->selectFile(u"\"a.ts\" \"b.ts\""_s);
    // QFileDialog makes accept() protected while QDialog has it public, so the call goes through
    // the base class. It is virtual, so QFileDialog's own accept still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_EQ(select.DoModal(), QDialog::Accepted);
  EXPECT_EQ(select.FilterIndex(), 1);
  QStringList paths;
  // NextSelectedPath moves the position on and makes it negative once it has handed out the last
  // path. The loop therefore runs twice for two files, and it must not be entered when nothing was
  // selected.
  for (int position = 0; position >= 0;)
    paths << select.NextSelectedPath(position);
  EXPECT_EQ(paths, (QStringList{dir.filePath(u"a.ts"_s), dir.filePath(u"b.ts"_s)}));
}

TEST(FolderSelectDlg, ControlsAndResults)
{
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"show/season"_s));
  const QString initial = dir.filePath(u"show/season"_s);
  CFolderSelectDlg dialog;
  dialog.SetTitle(u"Add Folder"_s);
  dialog.SetPrompt(u"Add segment files (.ts) in the selected folder:"_s);
  // The list ends at the first empty entry: "*.ts|*.*||ignored" yields two items, and the text
  // after the double bar is dropped.
  dialog.SetFilterList(u"*.ts|*.*||ignored"_s);
  dialog.SetInitialFolder(initial);
  dialog.SetScanSubfolders(true);
  // The setters above store values; SetUp carries them into the title, the combo, the check box
  // and the selected folder, so the controls are examined after it.
  dialog.SetUp();
  EXPECT_EQ(dialog.windowTitle(), u"Add Folder"_s);
  EXPECT_EQ(Items(*dialog.FilterCombo()), (QStringList{u"*.ts"_s, u"*.*"_s}));
  EXPECT_EQ(dialog.FilterCombo()->currentText(), u"*.ts"_s);
  EXPECT_TRUE(dialog.ScanCheck()->isChecked());
  EXPECT_EQ(dialog.minimumSize(), QSize(400, 300));
  EXPECT_EQ(dialog.SelectedPath(), initial);

  // The filter remains editable, and emptying it means every file: Filter() answers "*" rather
  // than an empty pattern. The results are read back after accept().
  dialog.FilterCombo()->setEditText(QString());
  dialog.ScanCheck()->setChecked(false);
  dialog.accept();
  EXPECT_EQ(dialog.Filter(), u"*"_s);
  EXPECT_FALSE(dialog.ScanSubfolders());
  EXPECT_EQ(dialog.ChosenFolder(), initial);

  CFolderSelectDlg missing;
  missing.SetInitialFolder(dir.filePath(u"nowhere"_s));
  // A filter set without a filter list still has to appear in the combo.
  missing.SetFilter(u"*.m3u8"_s);
  missing.SetUp();
  EXPECT_EQ(missing.windowTitle(), u"Select a Folder"_s);
  EXPECT_EQ(missing.FilterCombo()->currentText(), u"*.m3u8"_s);
  missing.accept();
  // A folder that is gone: it starts where videos are kept rather than at nothing.
  const QString videos = tessaly::test::IsolatedRoot() + u"/Videos"_s;
  // The expected folder depends on the test environment: Videos below the isolated root if that
  // folder exists, otherwise the home folder.
  EXPECT_EQ(missing.ChosenFolder(), QFileInfo(videos).isDir() ? videos : QDir::homePath());
}

TEST(PlayFiles, PlayerBesideTheProgramElseTheDesktop)
{
  QTemporaryDir dir;
  QStringList launched;
  QList<QUrl> opened;
  const PlayerLauncher previousLauncher = SetPlayerLauncher([&](const QString& program, const QStringList& args) {
    // Program and arguments go into one flat list, so comparing it with the player followed by the
    // files also proves that there was a single launch for both files.
    launched << program << args;
    return true;
  });
  bool desktopOpens = true;
  // desktopOpens is captured by reference, so changing the variable later switches the opener
  // between success and failure without installing it again.
  const UrlOpener previousOpener = SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return desktopOpens;
  });
  const QString player = GetPlayerPathIn(dir.path());
  EXPECT_EQ(player, dir.filePath(u"Pavanne"_s));
  const QStringList files{u"/v/one two.mp4"_s, u"/v/three.mp4"_s};

  // Nothing exists at the player's path yet, so each file is handed to the desktop as its own file
  // URL, in the order given.
  EXPECT_TRUE(PlayFilesWith(player, files));
  EXPECT_TRUE(launched.isEmpty());
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
  // No application for the files: the caller is told, so that it can say so.
  desktopOpens = false;
  EXPECT_FALSE(PlayFilesWith(player, files));
  desktopOpens = true;

  QFile file(player);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // An empty file with the owner's execute bit is enough to count as a player here, because the
  // launcher hook records the call and starts nothing.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The failed attempt above also recorded URLs, so they are removed before checking that the
  // desktop is left out once a player is present.
  opened.clear();
  PlayFilesWith(player, files);
  EXPECT_EQ(launched, QStringList{player} + files);
  EXPECT_TRUE(opened.isEmpty());

  launched.clear();
  // With no files the player is not started at all, not even without arguments.
  PlayFilesWith(player, {});
  EXPECT_TRUE(launched.isEmpty());
  SetPlayerLauncher(previousLauncher);
  SetUrlOpener(previousOpener);
}

// A player that ends at once with an error: the user hears its exit code
// and what it wrote, and the window never waits for it.
TEST(PlayFiles, APlayerThatFailsAtOnceSaysWhy)
{
  QTemporaryDir dir;
  const QString player = GetPlayerPathIn(dir.path());
  ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_TEST_TOOLS_DIR "/fake_player"), player));
  QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QStringList messages;
  const MessageSink previous = SetMessageSink([&messages](QWidget*, const QString& text) { messages << text; });
  const QString clip = dir.filePath(u"evening walk.mp4"_s);

  // True means that the process was started; how it ended is known later and comes through the
  // callback. The callback in turn defers the message box instead of opening it on the spot.
  EXPECT_TRUE(PlayFilesWith(player, {clip}, [](const QString& message) { ShowMessageLater(nullptr, message); }));
  // Started, not waited for: the message comes from the event loop.
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_TRUE(WaitFor([&messages] { return !messages.isEmpty(); }));
  ASSERT_EQ(messages.size(), 1);
  // The message names the clip by its file name in quotes, and joins it with the exit code and the
  // player's error text.
  EXPECT_TRUE(messages[0].contains(u"\"evening walk.mp4\""_s)) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(u"exit code 3"_s)) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(u"fatal: no audio output device"_s)) << messages[0].toStdString();
  SetMessageSink(previous);
}

TEST_F(SharedControls, DestinationChecksAtBatchStart)
{
  // A plain file takes the name "file", so the path "file/below" can be neither found nor created
  // as a folder.
  QFile blocker(Path(u"file"_s));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The page decides the wording for an empty text. "Same as input" wins over whatever the text
  // holds: the path blocked by the file passes with 0 when it is on and gives -1 with a message
  // when it is off. The last case must create both missing levels, new and new/deep.
  const struct {
    bool mergePage;
    bool sameAsInput;
    QString text;
    int result;
    QString message;
  } cases[] = {
      {true, false, QString(), -1, u"You must choose a destination folder!"_s},
      {false, false, QString(), -1, u"You must select an output folder!"_s},
      {false, true, QString(), 0, QString()},
      {true, true, Path(u"file/below"_s), 0, QString()},
      {true, false, Path(u"file/below"_s), -1, u"Cannot find or create folder:\n"_s + Path(u"file/below"_s)},
      {false, false, Path(u"new/deep"_s), 0, QString()},
  };
  for (const auto& c : cases) {
    CDestinationGroup group(*m_settings, c.mergePage);
    group.Combo()->setEditText(c.text);
    group.SetSameAsInput(c.sameAsInput);
    // A new catcher for each case starts with an empty list, so a message from an earlier case
    // cannot satisfy a later one.
    MessageCatcher catcher;
    EXPECT_EQ(group.CheckDestination(nullptr), c.result) << c.text.toStdString();
    EXPECT_EQ(catcher.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
  EXPECT_TRUE(QFileInfo(Path(u"new/deep"_s)).isDir());
}

TEST_F(SharedControls, DestinationControlsFollowTheStates)
{
  CDestinationGroup convert(*m_settings, false);
  CDestinationGroup merge(*m_settings, true);
  EXPECT_EQ(convert.SameAsInputCheck()->text(), u"Same as input folder"_s);
  EXPECT_EQ(merge.SameAsInputCheck()->text(), u"Same as input folder"_s);
  EXPECT_EQ(merge.ChooseButton()->toolTip(), u"Choose destination folder"_s);
  EXPECT_EQ(merge.OpenButton()->toolTip(), u"Open destination folder"_s);
  for (QWidget* control : merge.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Controls that can take the focus need a name for screen readers. Only direct children are
    // visited, as the inner parts of a combo box are not named separately.
    if (control->focusPolicy() != Qt::NoFocus) {
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
  }

  // A running task disables all three controls. Otherwise "same as input" disables the combo and
  // its Choose button but leaves the check box usable, or the user could not turn it off again.
  const struct {
    bool sameAsInput;
    bool running;
    bool comboEnabled;
    bool checkEnabled;
  } cases[] = {
      {false, false, true, true}, {true, false, false, true}, {false, true, false, false}, {true, true, false, false}};
  for (const auto& c : cases) {
    merge.SetSameAsInput(c.sameAsInput);
    merge.SetRunning(c.running);
    EXPECT_EQ(merge.Combo()->isEnabled(), c.comboEnabled);
    EXPECT_EQ(merge.ChooseButton()->isEnabled(), c.comboEnabled);
    EXPECT_EQ(merge.SameAsInputCheck()->isEnabled(), c.checkEnabled);
  }

  bool toggled = false;
  QObject::connect(&merge, &CDestinationGroup::sameAsInputToggled, [&](bool on) { toggled = on; });
  // A disabled check box ignores click(), and the table above ended in the running state. With the
  // box also unchecked first, the click turns it on and the signal carries true.
  merge.SetRunning(false);
  merge.SetSameAsInput(false);
  merge.SameAsInputCheck()->click();
  EXPECT_TRUE(toggled);

  merge.Combo()->setEditText(QString());
  EXPECT_FALSE(merge.OpenButton()->isEnabled());
  // Any text enables the Open button; the folder x does not exist at this point.
  merge.Combo()->setEditText(Path(u"x"_s));
  EXPECT_TRUE(merge.OpenButton()->isEnabled());
}

TEST_F(SharedControls, RecentFoldersAndChoose)
{
  m_settings->AddRecentFolder(Path(u"b"_s));
  // The folder added last comes first, so adding b and then a lists a, b. The group takes the top
  // entry as its text when it is built.
  m_settings->AddRecentFolder(Path(u"a"_s));
  CDestinationGroup merge(*m_settings, true);
  EXPECT_EQ(merge.Text(), Path(u"a"_s));
  EXPECT_EQ(Items(*merge.Combo()), (QStringList{Path(u"a"_s), Path(u"b"_s), u"Clear Recent List"_s}));

  // The merge page's "Choose..." puts the chosen folder on top of the list.
  const FolderBrowser previous = SetFolderBrowser([&](QWidget*, const QString& title, const QString& start) {
    EXPECT_EQ(title, u"Choose destination folder"_s);
    // The browser starts from the folder shown in the edit part at the moment of the click.
    EXPECT_EQ(start, Path(u"a"_s));
    return Path(u"c"_s);
  });
  merge.ChooseButton()->click();
  EXPECT_EQ(merge.Text(), Path(u"c"_s));
  EXPECT_EQ(Items(*merge.Combo()), (QStringList{Path(u"c"_s), Path(u"a"_s), Path(u"b"_s), u"Clear Recent List"_s}));
  // The clearing item follows the folders, so its index equals their number: three folders at 0 to
  // 2 put it at 3.
  EXPECT_EQ(merge.Combo()->ClearItemIndex(), 3);

  // The convert page's only shows it.
  CDestinationGroup convert(*m_settings, false);
  SetFolderBrowser([&](QWidget*, const QString&, const QString&) { return Path(u"d"_s); });
  convert.ChooseButton()->click();
  EXPECT_EQ(convert.Text(), Path(u"d"_s));
  EXPECT_EQ(convert.Combo()->FindExact(Path(u"d"_s)), -1);
  SetFolderBrowser(previous);

  // The same folder in other letter case is not listed twice.
  merge.SetText(Path(u"A"_s).toUpper(), true);
  // Storing the upper-case path finds the existing entry a, which keeps its spelling and its place
  // at the top. The combo then goes from four items to three, a, b and the clearing item, because
  // c was shown by Choose but is not in the stored list.
  merge.AddToRecent();
  EXPECT_EQ(m_settings->RecentFolders().Entries(), (QStringList{Path(u"a"_s), Path(u"b"_s)}));
  EXPECT_EQ(merge.Combo()->FindExact(Path(u"a"_s)), 0);
  EXPECT_EQ(merge.Combo()->count(), 3);

  // Clearing keeps the folder in the edit part and leaves the list empty.
  const QString before = merge.Text();
  // Emitting the signal directly stands for the user picking that item from the open list.
  emit merge.Combo()->activated(merge.Combo()->ClearItemIndex());
  EXPECT_EQ(m_settings->RecentFolders().Count(), 0);
  EXPECT_EQ(merge.Combo()->count(), 0);
  EXPECT_EQ(merge.Text(), before);

  merge.SetSameAsInput(true);
  // With "same as input" on, the text is not the folder in use, so it is not remembered. The same
  // call stores it once the option is off.
  merge.AddToRecent();
  EXPECT_EQ(m_settings->RecentFolders().Count(), 0);
  merge.SetSameAsInput(false);
  merge.AddToRecent();
  EXPECT_EQ(m_settings->RecentFolders().Entries(), QStringList{before});
}

TEST_F(SharedControls, FileExistsDialogControlsAndAnswers)
{
  QFile existing(Path(u"movie.mp4"_s));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  // Folder, title, extension and proposed title are separate, so the dialog can join the first
  // three into the path it shows and offer the fourth for editing.
  FileExistsQuestion question{m_dir.path(), u"movie"_s, u".mp4"_s, u"movie (1)"_s};

  // The check box turns either choice into its "always" variant, and a replacement carries no new
  // title. Cancelling discards the rest: with "always" ticked it still gives OVERWRITE_CANCEL and
  // an empty title.
  const struct {
    bool overwrite;
    bool always;
    bool cancel;
    int action;
    QString newTitle;
  } cases[] = {
      {false, false, false, OVERWRITE_NEW_NAME, u"movie (1)"_s},
      {true, false, false, OVERWRITE_REPLACE, QString()},
      {false, true, false, OVERWRITE_ALWAYS_NEW_NAME, u"movie (1)"_s},
      {true, true, false, OVERWRITE_ALWAYS_REPLACE, QString()},
      {false, true, true, OVERWRITE_CANCEL, QString()},
  };
  for (const auto& c : cases) {
    // Each pass ends with the stored option switched off by the click below, so it is set again to
    // get a dialog that counts down.
    m_settings->SetAutoCloseOverwriteDlg(true);
    CFileExistsDlg dialog(question, *m_settings);
    EXPECT_EQ(dialog.windowTitle(), u"File already exists"_s);
    EXPECT_EQ(dialog.PathEdit()->text(), QDir::toNativeSeparators(Path(u"movie.mp4"_s)));
    // The part added to the old title is preselected: "movie (1)" against "movie" leaves " (1)",
    // so typing replaces the suffix and keeps the name.
    EXPECT_EQ(dialog.NewTitleEdit()->selectedText(), u" (1)"_s);
    EXPECT_TRUE(dialog.NewNameRadio()->isChecked());
    EXPECT_TRUE(dialog.IsCountingDown());
    EXPECT_EQ(dialog.AlwaysCheck()->toolTip(), u"Always use this action if file already exists"_s);
    if (c.overwrite)
      dialog.OverwriteRadio()->click();
    EXPECT_EQ(dialog.NewTitleEdit()->isEnabled(), !c.overwrite);
    dialog.AlwaysCheck()->setChecked(c.always);
    dialog.AutoCloseCheck()->click();
    if (c.cancel)
      dialog.reject();
    else
      dialog.accept();
    // The dialog's result is the action itself, not QDialog::Accepted or Rejected, and it agrees
    // with the action in Answer().
    EXPECT_EQ(dialog.result(), c.action);
    EXPECT_EQ(dialog.Answer().action, c.action);
    EXPECT_EQ(dialog.Answer().newTitle, c.newTitle);
    EXPECT_FALSE(m_settings->AutoCloseOverwriteDlg());
  }
}

TEST_F(SharedControls, FileExistsDialogAnswersByItself)
{
  // The tick period is shared by all these dialogs. Shortening it from 1000 to 5 ms keeps each
  // counted second but lets the whole countdown pass quickly.
  const int previous = CAutoCloseDlg::SetTickPeriodMs(5);
  m_settings->SetAutoCloseOverwriteDlg(true);
  FileExistsQuestion question{m_dir.path(), u"movie"_s, u".mp4"_s, u"movie (2)"_s};
  {
    CFileExistsDlg dialog(question, *m_settings);
    EXPECT_EQ(dialog.exec(), OVERWRITE_NEW_NAME);
    EXPECT_EQ(dialog.SecondsLeft(), 0);
    EXPECT_EQ(dialog.Answer().newTitle, u"movie (2)"_s);
    EXPECT_EQ(dialog.AutoCloseCheck()->text(), u"Auto close in 00:00"_s);
  }
  {
    // Paused at some point and continued: the countdown goes on from there.
    CAutoCloseDlg::SetTickPeriodMs(20);
    CFileExistsDlg dialog(question, *m_settings);
    QTimer::singleShot(0, &dialog, [&] {
      // Compared with "at most" because several ticks may pass between two looks at the value.
      // From 20 seconds at 20 ms a tick, 13 is reached after about 140 ms, leaving enough to pause
      // and continue.
      ASSERT_TRUE(WaitFor([&] { return dialog.SecondsLeft() <= 13; }));
      dialog.AutoCloseCheck()->click();
      const int left = dialog.SecondsLeft();
      QElapsedTimer pause;
      pause.start();
      // Events must be processed during the pause, or no timer could fire and the check would
      // prove nothing. At 20 ms a tick, 50 ms is long enough for a countdown still running to
      // show.
      while (pause.elapsed() < 50)
        QApplication::processEvents();
      EXPECT_EQ(dialog.SecondsLeft(), left);
      EXPECT_GT(left, 0);
      dialog.AutoCloseCheck()->click();
    });
    // Nobody accepts this dialog, so exec() returning with the default action shows that the
    // second click set the countdown going again.
    EXPECT_EQ(dialog.exec(), OVERWRITE_NEW_NAME);
  }
  // Closed with the box unchecked: the next dialog does not count down.
  {
    CFileExistsDlg dialog(question, *m_settings);
    dialog.AutoCloseCheck()->click();
    dialog.accept();
  }
  CFileExistsDlg still(question, *m_settings);
  EXPECT_FALSE(still.IsCountingDown());
  EXPECT_EQ(still.AutoCloseCheck()->text(), u"Automatically close in 0:20"_s);
  CAutoCloseDlg::SetTickPeriodMs(previous);
  EXPECT_EQ(CAutoCloseDlg::TickPeriodMs(), 1000);
}

TEST_F(SharedControls, PromptFromTheWorkerShowsTheDialogOnTheUiThread)
{
  const int previous = CAutoCloseDlg::SetTickPeriodMs(5);
  m_settings->SetAutoCloseOverwriteDlg(true);
  QWidget page;
  const PromptFileExists prompt = MakeGuiFileExistsPrompt(&page, *m_settings);
  FileExistsAnswer answer;
  std::atomic<bool> done{false};
  // The prompt is called off the UI thread and returns when the dialog there has been answered,
  // here by its countdown.
  std::thread worker([&] {
    answer = prompt(FileExistsQuestion{m_dir.path(), u"clip"_s, u".ts"_s, u"clip (1)"_s});
    done = true;
  });
  // The UI thread has to process events while it waits. Joining right away would block the thread
  // that must show the dialog, and neither side could go on.
  EXPECT_TRUE(WaitFor([&] { return done.load(); }));
  worker.join();
  // The answer is a plain variable written by the worker; reading it after join() makes that write
  // visible here without a lock.
  EXPECT_EQ(answer.action, OVERWRITE_NEW_NAME);
  EXPECT_EQ(answer.newTitle, u"clip (1)"_s);
  CAutoCloseDlg::SetTickPeriodMs(previous);
}
