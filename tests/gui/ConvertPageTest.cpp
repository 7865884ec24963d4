/*
 * These tests run the convert page as a user would, from adding files to checking what lies in the
 * destination folder. Each fixture test gets its own temporary folder, settings, catalogue and
 * visible page. Paths enter through the add calls or a simulated drop and are read in the
 * background, so a test waits for the reading to end before it looks at rows or starts a run.
 * After Start it waits for the page to be idle, then compares the row views with the files on
 * disk. Where timing matters, a fake encoder holds a conversion open until the test has seen what
 * it needs.
 */
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/FileExistsDlg.h"
#include "app/gui/Player.h"
#include "app/gui/SettingsDlg.h"
#include "app/gui/TaskListCtrl.h"
#include "catalog/FormatsManagerLogic.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "desktop/UserMessage.h"
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "engine/task/TaskMediaInfo.h"
#include "media/MediaInfo.h"
#include "services/TextFormat.h"
#include "settings/AppSettings.h"
#include "support/DeadClaim.h"
#include "support/FakeEncoder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "ui/DesktopLauncher.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using tessaly::test::FixturePath;

namespace {

using tessaly::test::WaitFor;

// Copies the fixture playlist and its segments into `folder` under the playlist name `name`.
QString CopyPlaylist(const QString& folder, const QString& name)
{
  // QFile::copy does not create folders, so the target folder has to exist first.
  QDir().mkpath(folder);
  const QDir source(FixturePath(QStringLiteral("hls")));
  for (const QString& file : source.entryList(QDir::Files)) {
    // Only the playlist takes the new name. The segments keep theirs, because the playlist refers
    // to them by file name and would otherwise point at nothing.
    const QString target = file.endsWith(QLatin1String(".m3u8")) ? name : file;
    QFile::copy(source.filePath(file), QDir(folder).filePath(target));
  }
  return QDir(folder).filePath(name);
}

// The page is built on references to the settings and the catalogue, so TearDown destroys it while
// both are still alive. Keep `page` the last member for the same reason: members are destroyed in
// reverse order.
class ConvertPageTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir.isValid());
    settings = std::make_unique<CAppSettings>(dir.filePath(QStringLiteral("settings.ini")));
    settings->Load();
    // With this policy a second run picks a new name instead of asking, so no test stops at a
    // question unless it sets another policy itself.
    settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
    ASSERT_EQ(catalog.Load(QString()), 0);
    out = dir.filePath(QStringLiteral("out"));
    page = std::make_unique<CConvertPage>(*settings, catalog);
    page->resize(1000, 700);
    page->show();
    // Outputs go to a folder of their own, so a test can list it and know that each file there
    // came from a run. The folder is not created here; a test that needs a file in it beforehand
    // makes it first.
    page->Destination()->SetSameAsInput(false);
    page->Destination()->SetText(out, false);
  }
  void TearDown() override { page.reset(); }

  int Rows() const { return page->Model()->Count(); }
  // Dereferences the model's row without a check, so `row` must be below Rows(). Removing a row
  // shifts the later ones, so a kept index may then name another row.
  const ConvertRow& Row(int row) const { return *page->Model()->Row(row); }
  // Adding a file returns before it has been read. Row counts, thumbnails and the left-out notice
  // are settled only once no work is pending.
  bool AllRead() const { return page->PendingWork() == 0; }
  // Returns false on a timeout rather than failing, so callers wrap it in an assertion. The
  // default of two minutes leaves room for real encoder runs.
  bool WaitIdle(int timeoutMs = 120000)
  {
    return WaitFor([this] { return !page->IsRunning(); }, timeoutMs);
  }
  QString Header() const { return page->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(); }

  // Item views receive drags on their viewport, not on the view itself, so the events go there.
  // sendEvent returns only after the event has been handled, which is why the mime data can be
  // deleted at the end. `modifiers` carries a held Ctrl key into the page.
  void Drop(const QStringList& paths, Qt::KeyboardModifiers modifiers)
  {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
      urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    QWidget* target = page->List()->viewport();
    const QPointF where(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(where, Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    delete data;
  }

  QTemporaryDir dir;
  QString out;
  std::unique_ptr<CAppSettings> settings;
  CMediaFormatCatalog catalog;
  std::unique_ptr<CConvertPage> page;
};

}  // namespace

// Checks the state before any file is added: an empty header instead of "0", a format and preset
// already chosen, and Start shown in the place of Stop.
TEST_F(ConvertPageTest, StartsEmptyAndOffersTheDefaultFormat)
{
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Header(), QString());
  EXPECT_EQ(page->ChosenFormatKey(), QStringLiteral("VF_mp4"));
  EXPECT_FALSE(page->ChosenPresetName().isEmpty());
  EXPECT_TRUE(page->StartButton()->isVisible());
  EXPECT_FALSE(page->StopButton()->isVisible());
  // The sources go to the desktop's trash, and the option says so in its words.
  EXPECT_EQ(page->DeleteSourceCheck()->text(),
            QStringLiteral("Delete source M3U8 files to Trash if converted successfully"));
  // The enabled state of the commands is brought up to date by this call, so it comes before the
  // checks of isEnabled here and in the tests below.
  page->UpdateCommands();
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdAddFiles)->isEnabled());
  EXPECT_FALSE(page->CommandAction(CConvertPage::kCmdRemoveAll)->isEnabled());
  EXPECT_FALSE(page->CommandAction(CConvertPage::kCmdRemove)->isEnabled());
  // Start on an empty list says what to do and starts nothing.
  QStringList messages;
  // The sink catches the message in a list instead of showing it. The previous one is put back
  // straight after the click, because the lambda refers to a local list that ends with this test.
  const MessageSink previous = SetMessageSink([&](QWidget*, const QString& text) { messages << text; });
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  SetMessageSink(previous);
  EXPECT_EQ(messages, QStringList{QStringLiteral("Please add M3U8 files.")});
  EXPECT_FALSE(page->IsRunning());
  // Every control can be found by name.
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget);
    // Hidden controls are skipped, so the Stop button, not visible at this point, is not checked
    // here.
    if (control && widget->isVisible()) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
  }
}

// The main path as a user takes it: two playlists and a ".m3u" naming a
// third, MP3, a destination, Start; then Start again meets the overwrite policy.
TEST_F(ConvertPageTest, ConvertsEveryRowAndAgain)
{
  const QString alpha = CopyPlaylist(dir.filePath(QStringLiteral("in/a")), QStringLiteral("alpha.m3u8"));
  const QString beta = CopyPlaylist(dir.filePath(QStringLiteral("in/b")), QStringLiteral("beta.m3u8"));
  const QString gamma = CopyPlaylist(dir.filePath(QStringLiteral("in/c")), QStringLiteral("gamma.m3u8"));
  const QString list = dir.filePath(QStringLiteral("in/list.m3u"));
  QFile m3u(list);
  ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
  // The entry is relative to the list's own folder: in/list.m3u with c/gamma.m3u8 gives
  // in/c/gamma.m3u8. The list itself gets no row, so three paths make three rows. The carriage
  // return at the line's end must not become part of the name.
  m3u.write("c/gamma.m3u8\r\n");
  m3u.close();

  page->AddPaths({alpha, beta, list}, QString(), false);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 3; }));
  EXPECT_EQ(Header(), QStringLiteral("3"));
  EXPECT_EQ(Row(0).view.inputName, QStringLiteral("alpha.m3u8"));
  EXPECT_EQ(Row(2).view.inputName, QStringLiteral("gamma.m3u8"));
  EXPECT_FALSE(Row(0).view.inputDuration.isEmpty());
  EXPECT_FALSE(Row(0).view.inputThumbnail.isNull());

  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  // While the batch runs, Stop is shown and the format is locked; both go back once the page is
  // idle.
  ASSERT_TRUE(page->Start());
  EXPECT_TRUE(page->StopButton()->isVisible());
  EXPECT_FALSE(page->FormatCombo()->isEnabled());
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(page->StartButton()->isVisible());
  EXPECT_TRUE(page->FormatCombo()->isEnabled());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(i).view.statusText, QStringLiteral("Completed")) << i;
    EXPECT_EQ(Row(i).view.image, 300);
    EXPECT_TRUE(Row(i).view.completed);
  }
  for (const char* name : {"alpha.mp3", "beta.mp3", "gamma.mp3"})
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QLatin1String(name)))) << name;
  // The run also put its destination at the head of the recent folders.
  EXPECT_EQ(settings->RecentFolders().Entry(0), out);
  // The output cards fill in once the outputs have been read, after "Completed".
  ASSERT_TRUE(WaitFor([this] {
    for (int i = 0; i < 3; ++i) {
      if (Row(i).view.outputDuration.isEmpty())
        return false;
    }
    return true;
  }));
  EXPECT_EQ(Row(0).view.outputDuration, Row(0).view.inputDuration);

  // Again: the files exist, the policy gives new names.
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Row(i).view.statusText, QStringLiteral("Completed")) << i;
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("alpha (1).mp3"))));
  EXPECT_EQ(Row(0).view.outputName, QStringLiteral("alpha (1).mp3"));

  page->UpdateCommands();
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdPlayAllDestination)->isEnabled());
  // Triggers the command's action rather than calling RemoveAll, so the wiring of the action is
  // tested too.
  page->CommandAction(CConvertPage::kCmdRemoveAll)->trigger();
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Header(), QString());
}

// Removing a row in mid-conversion has to stop its encoder, end the whole batch and leave the
// waiting row as it was.
TEST_F(ConvertPageTest, RemovingTheRunningRowStopsTheBatch)
{
  const QString longInput = dir.filePath(QStringLiteral("long.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("long.mp4")), longInput));
  const QString other = CopyPlaylist(dir.filePath(QStringLiteral("in")), QStringLiteral("other.m3u8"));
  page->AddFile(longInput);
  page->AddFile(other);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 2; }));
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  settings->SetSimultaneousConversions(1);        // one row at a time: the other waits
  tessaly::test::ScopedFakeEncoder fake("slow");  // converts until it is stopped
  ASSERT_TRUE(page->Start());
  // Waits until the encoder stage is reached, so that the removal meets a running conversion and
  // not one still being prepared.
  ASSERT_TRUE(WaitFor([this] { return Row(0).task->stage.load() == kStageConverting; }));
  page->RowCommand(CConvertPage::kCmdRemove, 0);
  // Checked without waiting: the removal has ended the run by the time the command returns. The
  // other playlist then moves up to row 0.
  EXPECT_FALSE(page->IsRunning());
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Row(0).view.inputName, QStringLiteral("other.m3u8"));
  // The rest waits for the next Start.
  EXPECT_EQ(Row(0).task->state.load(), kStateIdle);
  // Neither the stopped row nor the one that never started may leave an MP3 behind.
  EXPECT_TRUE(QDir(out).entryList({QStringLiteral("*.mp3")}, QDir::Files).isEmpty());
}

// One folder is dropped again and again while the filter or the Ctrl key changes. Beside its
// playlist it holds the segments, which the filter must keep out, and a sub-folder with a second
// playlist, which only a Ctrl-drop may reach.
TEST_F(ConvertPageTest, DroppedFoldersFollowTheDefaultFilter)
{
  const QString folder = dir.filePath(QStringLiteral("drop"));
  CopyPlaylist(folder, QStringLiteral("top.m3u8"));
  CopyPlaylist(folder + QStringLiteral("/sub"), QStringLiteral("inner.m3u8"));

  // Out of the box the playlist types the add dialogs offer are taken.
  EXPECT_EQ(settings->DefaultFileFilter(), QStringLiteral("*.m3u8;*.m3u;*.pls"));
  Drop({folder}, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Row(0).view.inputName, QStringLiteral("top.m3u8"));
  EXPECT_EQ(page->LeftOutNotice(), QString());

  // A folder without playlists adds nothing and the notice bar says why.
  const QString downloads = dir.filePath(QStringLiteral("Downloads"));
  QDir().mkpath(downloads);
  QFile notes(QDir(downloads).filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  Drop({downloads}, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  // The list was not cleared, so the one row is still that of the first drop.
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(page->LeftOutNotice(), QStringLiteral("No playlists found in 'Downloads' (filter: *.m3u8;*.m3u;*.pls)"));
  QWidget* notice = page->findChild<QWidget*>(QStringLiteral("leftOutNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  // Dismissed, it goes.
  QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("leftOutDismiss")), Qt::LeftButton);
  EXPECT_FALSE(notice->isVisible());

  // An empty filter stands for the standard one; a narrower one is followed.
  settings->SetDefaultFileFilter(QString());
  EXPECT_EQ(settings->DefaultFileFilter(), QStringLiteral("*.m3u8;*.m3u;*.pls"));
  settings->SetDefaultFileFilter(QStringLiteral("*.hls"));
  // Clears the row of the first drop, so that a count of 0 proves the new filter took nothing from
  // the folder.
  page->RemoveAll();
  Drop({folder}, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(page->LeftOutNotice(), QStringLiteral("No playlists found in 'drop' (filter: *.hls)"));

  settings->SetDefaultFileFilter(QStringLiteral("*.m3u8"));
  Drop({folder}, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Row(0).view.inputName, QStringLiteral("top.m3u8"));
  EXPECT_EQ(page->LeftOutNotice(), QString()) << "a new drop that adds files clears the old note";

  // Ctrl held: sub-folders too.
  page->RemoveAll();
  // The list is empty again, so both playlists are new: top.m3u8 from the folder and inner.m3u8
  // from the sub-folder make two rows.
  Drop({folder}, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  EXPECT_EQ(Rows(), 2);
}

// Inputs already listed are skipped and counted; each add has a notice of
// its own; Remove All clears it; a long list of what was left out is one
// click away.
TEST_F(ConvertPageTest, DuplicatesAndLeftOutFilesAreNoticedPerAdd)
{
  const QString folder = dir.filePath(QStringLiteral("drop"));
  const QString top = CopyPlaylist(folder, QStringLiteral("top.m3u8"));
  CopyPlaylist(folder + QStringLiteral("/sub"), QStringLiteral("inner.m3u8"));
  page->AddFile(top);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));

  // A Ctrl-drop of the folder brings top.m3u8 again; the same file twice in one add counts too.
  Drop({folder, top}, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(page->LeftOutNotice(), QStringLiteral("2 already in the list"));

  // The next add speaks of itself only; five unreadable files name three and link to all.
  QStringList broken;
  for (int i = 1; i <= 5; ++i)
    broken << dir.filePath(QStringLiteral("missing%1.m3u8").arg(i));
  page->AddFiles(broken);
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  const QString notice = page->LeftOutNotice();
  // Three of the five names are spelled out and the rest are counted: 5 - 3 gives "and 2 more".
  EXPECT_EQ(notice, QStringLiteral("5 files were left out because they cannot be read: missing1.m3u8 (file not found); "
                                   "missing2.m3u8 (file not found); missing3.m3u8 (file not found); and 2 more"));
  auto* showAll = page->findChild<QToolButton*>(QStringLiteral("leftOutShowAll"));
  ASSERT_NE(showAll, nullptr);
  ASSERT_TRUE(showAll->isVisible());
  QString listed;
  QTimer reader;
  // The key press below may not return until the modal dialog has closed, so a timer started
  // beforehand has to do the reading. Every 20 ms it looks for the dialog by object name, then
  // stops itself, takes the text and closes the dialog. Any other modal window is left alone.
  QObject::connect(&reader, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog->objectName() != QStringLiteral("leftOutDialog"))
      return;
    reader.stop();
    listed = dialog->findChild<QPlainTextEdit*>(QStringLiteral("leftOutList"))->toPlainText();
    dialog->close();
  });
  reader.start(20);
  // Followed from the keyboard: tabbed to, then Space.
  page->activateWindow();
  // Keyboard focus takes hold only in the active window, so the test waits for activation before
  // it sets the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  showAll->setFocus(Qt::TabFocusReason);
  QTest::keyClick(showAll, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return !listed.isEmpty(); }));
  // One line for each file: the dialog lists all five, including the two that the notice only
  // counted.
  EXPECT_EQ(listed.split(QLatin1Char('\n')).size(), 5);
  EXPECT_TRUE(listed.contains(QStringLiteral("missing5.m3u8 (file not found)"))) << listed.toStdString();

  // Remove All leaves nothing to speak of.
  page->RemoveAll();
  EXPECT_EQ(page->LeftOutNotice(), QString());
  EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("leftOutNotice"))->isVisible());
}

// The input card and Media Info describe the media a playlist names, not the
// few lines of the playlist; a fragmented-MP4 playlist gets its picture too.
TEST_F(ConvertPageTest, InputCardDescribesThePlaylistsMedia)
{
  for (const char* fixture : {"hls", "hls_fmp4"}) {
    const QString folder = dir.filePath(QStringLiteral("card/") + QLatin1String(fixture));
    QDir().mkpath(folder);
    const QDir source(FixturePath(QLatin1String(fixture)));
    QString playlist;
    // Adds up the size of every file beside the playlist. This sum, and not the size of the
    // playlist, is what the card and Media Info have to show.
    int64_t media = 0;
    for (const QString& file : source.entryList(QDir::Files)) {
      QFile::copy(source.filePath(file), QDir(folder).filePath(file));
      if (file.endsWith(QLatin1String(".m3u8")))
        playlist = QDir(folder).filePath(file);
      else
        media += QFileInfo(source.filePath(file)).size();
    }
    // The page is shared by both rounds, so the first fixture's row has to go before Rows() == 1
    // can mean the second one.
    page->RemoveAll();
    page->AddFile(playlist);
    ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; })) << fixture;
    const ConvertRow& row = Row(0);
    EXPECT_EQ(row.view.inputSize, FormatKBSize(media)) << fixture;
    EXPECT_FALSE(row.view.inputThumbnail.isNull()) << fixture;

    const TaskMediaInfo info = DescribeTaskMedia(*row.task);
    QString size, rate;
    for (const MediaInfoRow& line : info.input.rows) {
      if (line.name == QLatin1String("File Size"))
        size = line.value;
      // Only the first "Bit Rate" row is kept; later rows of the same name do not replace it.
      if (line.name == QLatin1String("Bit Rate") && rate.isEmpty())
        rate = line.value;
    }
    EXPECT_EQ(size, FormatByteSize(media)) << fixture;
    // About 64 kbps of audio and the video on top; never the list's own few hundred bits.
    const int kbps = rate.section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GT(kbps, 64) << fixture << " " << rate.toStdString();
    // Bytes times 8 are bits, divided by 4 seconds of media and by 1000 for kbps: 400000 bytes
    // would give 800. The tolerance of 20 leaves room for a duration that is not exactly 4
    // seconds.
    EXPECT_NEAR(kbps, int(media * 8 / 4 / 1000), 20) << fixture << " " << rate.toStdString();
  }

  // "Play Source File" with no player and nothing on the desktop to open it says so.
  QStringList messages;
  const MessageSink previousSink = SetMessageSink([&](QWidget*, const QString& text) { messages << text; });
  // The opener reports failure for each URL, so nothing is launched on the machine running the
  // test. Both replacements are undone before the ASSERT below, which would leave the test at once
  // if it failed.
  const UrlOpener previousOpener = SetUrlOpener([](const QUrl&) { return false; });
  page->List()->SelectRow(0);
  page->UpdateCommands();
  page->CommandAction(CConvertPage::kCmdPlaySource)->trigger();
  SetUrlOpener(previousOpener);
  SetMessageSink(previousSink);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], NoPlayerMessage(Row(0).path));
}

// Files that cannot be read are left out, and the page says which and why.
TEST_F(ConvertPageTest, UnreadableFilesAreNamedInTheNotice)
{
  page->AddFile(FixturePath(QStringLiteral("not_media.txt")));
  // Added without waiting for the first file to be read, and one notice covers both, hence the "2
  // files". Each is named with its own reason.
  page->AddFile(dir.filePath(QStringLiteral("missing.m3u8")));
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  EXPECT_EQ(Rows(), 0);
  const QString notice = page->LeftOutNotice();
  EXPECT_TRUE(notice.contains(QStringLiteral("2 files were left out"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("not_media.txt (not a media file)"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("missing.m3u8 (file not found)"))) << notice.toStdString();
}

TEST_F(ConvertPageTest, AFailedRowShowsWhy)
{
  const QString input = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  page->AddFile(input);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  // The file goes after it has been read but before Start. Removed earlier, it would be left out
  // with a notice and there would be no row to fail.
  ASSERT_TRUE(QFile::remove(input));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Row(0).view.image, 240);
  EXPECT_TRUE(Row(0).view.statusText.startsWith(QStringLiteral("Failed"))) << Row(0).view.statusText.toStdString();
  // The colon separates the word "Failed" from the reason, so a bare "Failed" does not pass.
  EXPECT_TRUE(Row(0).view.statusText.contains(QStringLiteral(": "))) << Row(0).view.statusText.toStdString();
  // The tooltip of column 3 begins with the same word; left(6) cuts it to the length of "Failed"
  // because the reason follows.
  EXPECT_EQ(page->Model()->data(page->Model()->index(0, 3), Qt::ToolTipRole).toString().left(6),
            QStringLiteral("Failed"));
}

// A row that failed on a missing segment alone offers "Convert Anyway", which
// runs that row again, and only that row, with the segment left out.
TEST_F(ConvertPageTest, ARowFailedOnItsSegmentsOffersConvertAnyway)
{
  const QString whole = CopyPlaylist(dir.filePath(QStringLiteral("in/whole")), QStringLiteral("whole.m3u8"));
  const QString holed = CopyPlaylist(dir.filePath(QStringLiteral("in/holed")), QStringLiteral("holed.m3u8"));
  page->AddPaths({whole, holed}, QString(), false);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 2; }));
  // Removed only after both playlists have been read, so the gap is first met by the conversion.
  // The other playlist has its own copy of the segments and stays whole.
  ASSERT_TRUE(QFile::remove(QDir(dir.filePath(QStringLiteral("in/holed"))).filePath(QStringLiteral("seg001.ts"))));
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  ASSERT_TRUE(Row(1).view.statusText.startsWith(QStringLiteral("Failed"))) << Row(1).view.statusText.toStdString();

  QAction* anyway = page->CommandAction(CConvertPage::kCmdConvertAnyway);
  ASSERT_NE(anyway, nullptr);
  EXPECT_TRUE(page->RowMenu()->actions().contains(anyway));
  // The command follows the selected row, so the selection is changed and the commands updated
  // before each check. A completed row does not offer it; the failed one does.
  page->List()->SelectRow(0);
  page->UpdateCommands();
  EXPECT_FALSE(anyway->isEnabled());
  page->List()->SelectRow(1);
  page->UpdateCommands();
  ASSERT_TRUE(anyway->isEnabled());
  anyway->trigger();
  ASSERT_TRUE(WaitIdle());
  // The file names count from 0 and the message from 1, so seg001.ts is segment 2 of the 4.
  EXPECT_TRUE(Row(1).view.statusText.startsWith(QStringLiteral("Completed with gaps: segment 2 of 4 (seg001.ts)")))
      << Row(1).view.statusText.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("holed.mp3"))));
  // The row that had completed was not run again (it would have written "whole (1).mp3").
  EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{QStringLiteral("holed.mp3"), QStringLiteral("whole.mp3")}));
  page->UpdateCommands();
  // The row now counts as completed, though with a gap, so the command is no longer offered for
  // it.
  EXPECT_FALSE(anyway->isEnabled());
}

// The check box follows its label: converted sources go to the trash, failed ones stay.
TEST_F(ConvertPageTest, ConvertedSourcesGoToTheTrash)
{
  const QString folder = dir.filePath(QStringLiteral("trashme"));
  const QString playlist = CopyPlaylist(folder, QStringLiteral("gone.m3u8"));
  // A file the playlist does not name. It shows that the playlist and its segments are taken one
  // by one and the folder around them is not emptied.
  QFile unrelated(QDir(folder).filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
  unrelated.write("keep me");
  unrelated.close();
  page->AddFile(playlist);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  page->DeleteSourceCheck()->setChecked(true);
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("gone.mp3"))));
  EXPECT_FALSE(QFileInfo::exists(playlist));
  EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.ts")}, QDir::Files).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(unrelated.fileName()));
  // The trash lies under the test environment's own root, so the check looks there and not in the
  // trash of whoever runs the test.
  const QString trash = tessaly::test::IsolatedRoot() + QStringLiteral("/data/Trash/files");
  EXPECT_TRUE(QFileInfo::exists(QDir(trash).filePath(QStringLiteral("gone.m3u8"))));
}

// The default command depends on the row's state. Outside the rows, at -1, it adds files; on an
// unconverted row it opens the conversion settings; once there is an output it plays that. The
// action's data holds the command number compared here.
TEST_F(ConvertPageTest, ContextMenuDefaults)
{
  const QString input = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  page->AddFile(input);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  EXPECT_EQ(page->DefaultRowCommand(-1)->data().toInt(), CConvertPage::kCmdAddFiles);
  EXPECT_EQ(page->DefaultRowCommand(0)->data().toInt(), CConvertPage::kCmdConversionSettings);
  page->List()->SelectRow(0);
  page->UpdateCommands();
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdRemove)->isEnabled());
  EXPECT_FALSE(page->CommandAction(CConvertPage::kCmdPlayDestination)->isEnabled());
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdPlaySource)->isEnabled());
  // No format is chosen, so the run uses the page's default one.
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(page->DefaultRowCommand(0)->data().toInt(), CConvertPage::kCmdPlayDestination);
  page->List()->SelectRow(0);
  page->UpdateCommands();
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdPlayDestination)->isEnabled());
  EXPECT_TRUE(page->CommandAction(CConvertPage::kCmdRenameDestination)->isEnabled());
}

// Sound alone to a format of pictures: the row says what is missing.
TEST_F(ConvertPageTest, SoundOnlyToAnAnimatedPictureSaysThereIsNoPicture)
{
  const QString folder = dir.filePath(QStringLiteral("radio"));
  QDir().mkpath(folder);
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("audio.mp3")), QDir(folder).filePath(QStringLiteral("a.mp3"))));
  QFile playlist(QDir(folder).filePath(QStringLiteral("radio.m3u8")));
  ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
  // A complete playlist with a single 4-second segment, which is an MP3 file, so the media has
  // sound and no picture.
  playlist.write("#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\na.mp3\n#EXT-X-ENDLIST\n");
  playlist.close();
  page->AddFile(playlist.fileName());
  ASSERT_TRUE(WaitFor([this] { return AllRead(); }));
  // The playlist is readable, so it must get a row. The lack of a picture only matters against the
  // chosen format and shows up when the row is run.
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("VF_gif"), QString()));
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Row(0).view.statusText.contains(QStringLiteral("the playlist has no picture: Animated GIF needs one")))
      << Row(0).view.statusText.toStdString();
}

// A completed row's output can be renamed in place; the task follows the file.
TEST_F(ConvertPageTest, RenamesTheOutputInPlace)
{
  const QString input = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  page->AddFile(input);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  const QModelIndex index = page->Model()->index(0, CConvertTaskModel::kColumnOutput);
  EXPECT_TRUE(page->Model()->flags(index) & Qt::ItemIsEditable);
  // Takes the path of the in-place editor: an edit-role setData on the output column. True means
  // the file was renamed on disk as well, which the next checks confirm together with the name
  // shown.
  ASSERT_TRUE(page->Model()->setData(index, QStringLiteral("renamed.mp3"), Qt::EditRole));
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("renamed.mp3"))));
  EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("clip.mp3"))));
  EXPECT_EQ(Row(0).view.outputName, QStringLiteral("renamed.mp3"));
  // A name with a folder in it is refused.
  EXPECT_FALSE(page->Model()->setData(index, QStringLiteral("../escape.mp3"), Qt::EditRole));
}

// Nobody answers the file-exists question: the dialog takes the proposed new
// name by itself when its countdown ends, and the worker goes on.
TEST_F(ConvertPageTest, TheFileExistsQuestionAnswersItself)
{
  const QString input = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  QDir().mkpath(out);
  QFile existing(QDir(out).filePath(QStringLiteral("clip.mp3")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  // Known content in the file that occupies the output name, so that the end of the test can tell
  // an untouched file from one replaced by a conversion.
  existing.write("the user's own file");
  existing.close();
  settings->SetOverwrite(OVERWRITE_PROMPT);
  settings->SetAutoCloseOverwriteDlg(true);
  // A tick of 10 ms lets the countdown run out quickly. The period is static and so shared by
  // every dialog of this kind; the setter returns the old value, which is put back after the run.
  const int period = CAutoCloseDlg::SetTickPeriodMs(10);
  page->AddFile(input);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_mp3"), QString()));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  CAutoCloseDlg::SetTickPeriodMs(period);
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  // clip.mp3 is taken, so the proposed name is "clip (1).mp3".
  EXPECT_EQ(Row(0).view.outputName, QStringLiteral("clip (1).mp3"));
  QFile kept(existing.fileName());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
}

// What the formats manager decides is what the page offers after a restart.
TEST(ConvertPageCatalogue, OffersWhatTheManagerKeptAfterARestart)
{
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  QDir().mkpath(data);
  {
    // The first catalogue and its manager end with this block. The second catalogue is loaded from
    // the same folder, so it can only know what was written there, as after a restart.
    CMediaFormatCatalog catalog;
    ASSERT_EQ(catalog.Load(data), 0);
    CFormatsManagerLogic manager(catalog);
    manager.SetChecked(catalog.FindFormat(QStringLiteral("VF_mkv")), false);
    CMediaFormat* mp4 = catalog.FindFormat(QStringLiteral("VF_mp4"));
    manager.Select(mp4);
    // The new preset is owned by the caller until InsertPreset takes it over by move. Made from
    // row 0, it is inserted behind it at row 1, and MoveUp then brings it to row 0. That is why
    // the page must list it first.
    std::unique_ptr<CMediaPreset> preset = manager.NewPreset({0});
    ASSERT_NE(preset, nullptr);
    preset->record.name = QStringLiteral("Mine");
    const int row = manager.InsertPreset(std::move(preset), {0});
    ASSERT_EQ(row, 1);
    ASSERT_EQ(manager.MoveUp({row}), 0);  // reordered: "Mine" first
    manager.Close();
  }
  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  settings.Load();
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(data), 0);
  CConvertPage page(settings, catalog);
  QStringList formats;
  // An item's text has several parts separated by tabs, and the part before the first tab is the
  // name compared below.
  for (int i = 0; i < page.FormatCombo()->count(); ++i)
    formats << page.FormatCombo()->itemText(i).section(QLatin1Char('\t'), 0, 0);
  EXPECT_FALSE(formats.contains(QStringLiteral("MKV"))) << formats.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(formats.contains(QStringLiteral("MP4")));
  ASSERT_TRUE(page.SelectFormat(QStringLiteral("VF_mp4"), QStringLiteral("Mine")));
  EXPECT_EQ(page.ChosenPresetName(), QStringLiteral("Mine"));
  QStringList presets;
  for (int i = 0; i < page.PresetCombo()->count(); ++i)
    presets << page.PresetCombo()->itemText(i);
  // first() and last() need a list that is not empty, so this has to stop the test before they are
  // called.
  ASSERT_FALSE(presets.isEmpty());
  EXPECT_TRUE(presets.first().startsWith(QStringLiteral("Mine"))) << presets.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(presets.last(), QStringLiteral("Custom"));
}

// What a killed run left in the destination goes with the next run, and the page says so.
TEST_F(ConvertPageTest, AKilledRunsLeftoverIsRemovedAndNamed)
{
  QDir().mkpath(out);
  QFile leftover(tessaly::test::ClaimInDeadProcess(QDir(out).filePath(QStringLiteral("old.mp4")),
                                                   QStringLiteral("[converting] ")));
  // The leftover has to exist now, or its absence after the run would prove nothing.
  ASSERT_TRUE(leftover.exists());
  // The user's own file of a claim's name is never removed.
  QFile mine(QDir(out).filePath(QStringLiteral("[converting] notes.txt")));
  // This file bears the same prefix as the leftover but was written by hand. It must survive, so
  // the name alone cannot be what decides a removal.
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("mine");
  mine.close();
  const QString input = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
  page->AddFile(input);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  ASSERT_TRUE(page->Start());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  EXPECT_FALSE(leftover.exists());
  EXPECT_TRUE(mine.exists());
  // The notice may come after the page has gone idle, so it is given up to 5 seconds.
  ASSERT_TRUE(WaitFor([this] { return !page->LeftOutNotice().isEmpty(); }, 5000));
  EXPECT_TRUE(
      page->LeftOutNotice().startsWith(QStringLiteral("Removed 1 left-over temporary file of an interrupted run in")))
      << page->LeftOutNotice().toStdString();
}

namespace {

// "Simultaneous conversions" in the Settings dialog, chosen with the keyboard.
void ChooseSimultaneousConversions(CAppSettings& settings, QWidget* parent, const QString& choice)
{
  // The dialog is opened with show(), which returns at once, so the code below can work its
  // controls directly.
  CSettingsDlg dialog(settings, parent);
  dialog.show();
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("simultaneousConversions"));
  // A fatal assertion only leaves this function, not the test that called it. The caller therefore
  // checks the stored setting again.
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->accessibleName(), QStringLiteral("Simultaneous conversions:"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("Automatic"));
  combo->setFocus();
  // Each key press moves one entry down. The number of tries is limited to the number of entries,
  // so a choice that is not in the list fails the assertion below instead of looping for ever.
  for (int tries = 0; combo->currentText() != choice && tries < combo->count(); ++tries)
    QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentText(), choice);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace

// Three rows with two places: the third can only convert after one of the others has finished, so
// the run has to hand a freed place on.
TEST_F(ConvertPageTest, TwoSimultaneousConversionsConvertEveryRow)
{
  ChooseSimultaneousConversions(*settings, page.get(), QStringLiteral("2"));
  ASSERT_EQ(settings->SimultaneousConversions(), 2);
  QStringList inputs;
  for (const char* name : {"one", "two", "three"})
    inputs << CopyPlaylist(dir.filePath(QStringLiteral("in/%1").arg(QLatin1String(name))),
                           QStringLiteral("%1.m3u8").arg(QLatin1String(name)));
  page->AddFiles(inputs);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 3; }));
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(page->IsRunning());
  ASSERT_TRUE(WaitIdle());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(i).view.statusText, QStringLiteral("Completed")) << i;
    EXPECT_FALSE(Row(i).view.running) << i;
  }
  for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
    CMediaInfo output;
    ASSERT_EQ(ProbeMedia(output, QDir(out).filePath(QLatin1String(name)), nullptr), 0) << name;
    // The duration is in microseconds, so 4100000 becomes 4.1 and passes. Probing each output
    // catches one that is cut short, which the word "Completed" would not show.
    EXPECT_NEAR(output.duration / 1e6, 4.0, 0.2) << name;
  }
  // One file for each row and no more, so no working file is left beside the outputs.
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);
}

// A row added while a batch runs joins it: it says "Waiting", then converts
// in the same run. The encoder's runs here end only once two run at once, so
// the first run lasts until the row added later has started beside it.
TEST_F(ConvertPageTest, RowsAddedDuringARunJoinIt)
{
  // Sound only, so that reading a row takes no picture with the encoder (which
  // would count as a run); always encoded, so that each row is an encoder run.
  settings->SetSimultaneousConversions(2);
  settings->SetStreamCopy(false);
  QStringList inputs;
  for (const char* name : {"one", "two"}) {
    inputs << dir.filePath(QStringLiteral("in/%1.mp3").arg(QLatin1String(name)));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("audio.mp3")), inputs.back()));
  }
  const QString meet = dir.filePath(QStringLiteral("meet"));
  QDir().mkpath(meet);
  // The fake encoder gets its meeting folder and the number of runs to wait for from the
  // environment. That is shared by the whole process, so both variables are removed again after
  // the run.
  qputenv("FAKE_ENCODER_MEET", meet.toLocal8Bit());
  qputenv("FAKE_ENCODER_MEET_COUNT", "2");
  tessaly::test::ScopedFakeEncoder fake("meet");
  page->AddFile(inputs[0]);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 1; }));
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("AF_aac"), QString()));
  // Adds 1 for each signal that says running is false. Exactly one at the end proves that the late
  // row joined the first run and did not begin a second.
  int ends = 0;
  QObject::connect(page.get(), &CTaskListPage::runningChanged, page.get(), [&](bool running) { ends += !running; });
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return Row(0).task->stage.load() == kStageConverting; }));

  // Every status the new row shows, in order.
  QStringList shown;
  // "Waiting" is gone by the time the run ends, so each change is recorded as it happens. The row
  // count is tested first because row 1 does not exist until the second file has been read.
  // Repeats of the same status are dropped.
  QObject::connect(page->Model(), &QAbstractItemModel::dataChanged, page.get(), [&] {
    if (Rows() == 2 && (shown.isEmpty() || shown.back() != Row(1).view.statusText))
      shown << Row(1).view.statusText;
  });
  // Added while the first encoder is held open. If this row did not join the run, the first one
  // would wait for its partner and the idle wait below would fail.
  page->AddFile(inputs[1]);
  ASSERT_TRUE(WaitIdle());
  qunsetenv("FAKE_ENCODER_MEET");
  qunsetenv("FAKE_ENCODER_MEET_COUNT");
  EXPECT_EQ(ends, 1);
  ASSERT_EQ(Rows(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Row(i).view.statusText, QStringLiteral("Completed")) << i;
  EXPECT_TRUE(shown.contains(QStringLiteral("Waiting"))) << shown.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
}

// Two rows convert at once, each showing its own progress; Stop ends both,
// leaves nothing behind, and the row that waited stays untouched.
TEST_F(ConvertPageTest, TwoRunningRowsShowProgressAndStopTogether)
{
  settings->SetSimultaneousConversions(2);
  QStringList inputs;
  for (const char* name : {"one", "two", "three"}) {
    inputs << dir.filePath(QStringLiteral("in/%1.mp4").arg(QLatin1String(name)));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), inputs.back()));
  }
  page->AddFiles(inputs);
  ASSERT_TRUE(WaitFor([this] { return AllRead() && Rows() == 3; }));
  tessaly::test::ScopedFakeEncoder fake("slow");  // converts until it is stopped
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  // The rows show what the observers of both runs reported.
  ASSERT_TRUE(WaitFor([this] {
    // Asks for both rows at once, each with progress above 0, so a single running row, or progress
    // reported to the wrong one, does not satisfy it.
    return Row(0).view.running && Row(1).view.running && Row(0).view.progressDone > 0 && Row(1).view.progressDone > 0;
  })) << Row(0).view.statusText.toStdString()
      << " / " << Row(1).view.statusText.toStdString();
  // Both places are held by encoders that do not end by themselves, so the third row cannot have
  // started.
  EXPECT_EQ(Row(2).task->state.load(), kStateIdle);
  QTest::mouseClick(page->StopButton(), Qt::LeftButton);
  // Checked straight after the click: Stop has ended both conversions by the time it returns.
  EXPECT_FALSE(page->IsRunning());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Row(i).view.statusText, QStringLiteral("Canceled")) << i;
    EXPECT_FALSE(Row(i).view.running) << i;
  }
  EXPECT_EQ(Row(2).task->state.load(), kStateIdle);
  // Hidden files are listed too, so a working file with a hidden name would also be found.
  EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << QDir(out).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}
