// "Add URL" on the convert page, driven as a user does: the dialog by Ctrl+U
// and by pasting addresses, the rows read off this thread, Start and Stop
// against a server on 127.0.0.1, the real ffmpeg at the end.
#include "app/AddressList.h"
#include "app/ConvertTaskModel.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/PauseButton.h"
#include "app/gui/TaskListCtrl.h"
#include "catalog/MediaFormatCatalog.h"
#include "desktop/UserMessage.h"
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "media/MediaInfo.h"
#include "settings/AppSettings.h"
#include "support/ChildProcesses.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using tessaly::test::CLoopbackHttpServer;
using tessaly::test::WaitFor;

namespace {

// Puts a visible convert page over temporary settings and a temporary output folder, so a test
// begins with an empty list and its files go away with dir. The page is built from settings and
// catalog, which are declared before it and so outlive it. The server is declared after the page
// and would be destroyed first, which is why TearDown drops the page explicitly.
class AddUrlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps gtest from running the test body, so without segments to
    // serve the test ends here.
    ASSERT_FALSE(tessaly::test::WebSegmentFolder(120).isEmpty());
    settings = std::make_unique<CAppSettings>(dir.filePath(QStringLiteral("settings.ini")));
    settings->Load();
    settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
    ASSERT_EQ(catalog.Load(QString()), 0);
    out = dir.filePath(QStringLiteral("out"));
    page = std::make_unique<CConvertPage>(*settings, catalog);
    page->resize(1000, 700);
    page->show();
    // Web addresses have no folder of their own, so Start would be refused while "same as input"
    // is on. One test below turns it on again to see just that.
    page->Destination()->SetSameAsInput(false);
    page->Destination()->SetText(out, false);
    // Keys reach the page's shortcuts only in the active window.
    page->activateWindow();
    // activateWindow() only asks for activation; the answer comes through the event loop. Without
    // this wait the first Ctrl+U or Ctrl+V could be sent too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  }
  // Runs before the members are destroyed, so the page goes while the server, the catalog and the
  // settings still exist.
  void TearDown() override { page.reset(); }

  int Rows() const { return page->Model()->Count(); }
  // Dereferences the model's pointer unchecked, so the row must exist: assert Rows() first. Tests
  // call this again for each reading instead of keeping the reference while the list may change.
  const ConvertRow& Row(int row) const { return *page->Model()->Row(row); }

  // Answers the Add URL dialog the next key or command opens.
  void WhenTheDialogOpens(const std::function<void(CAddUrlDlg&)>& answer)
  {
    // Must be called before the step that opens the dialog. That step blocks in the dialog's own
    // event loop, where the zero timer then fires and finds the dialog as the active modal widget.
    // The answer is copied because the timer fires after this function has returned; variables it
    // captures by reference must live until then.
    QTimer::singleShot(0, [answer] {
      auto* dialog = qobject_cast<CAddUrlDlg*>(QApplication::activeModalWidget());
      // ASSERT leaves only this lambda, not the test. Tests therefore check afterwards, by a flag
      // or by the row count, that the answer really ran.
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
  }
  static QPushButton* Ok(CAddUrlDlg& dialog) { return dialog.findChild<QPushButton*>(QStringLiteral("okButton")); }

  // Declared first, so it is destroyed last: the settings file and the output folder lie inside
  // it.
  QTemporaryDir dir;
  QString out;
  std::unique_ptr<CAppSettings> settings;
  CMediaFormatCatalog catalog;
  std::unique_ptr<CConvertPage> page;
  CLoopbackHttpServer server;
};

TEST(AddressLines, TakesWebAddressesAndNamesTheRest)
{
  // Six lines go in. The first loses its blanks and carriage return, the empty one is dropped, the
  // repeated a.example address is kept once, and the ftp line and the plain words are refused.
  // That leaves two addresses in their order and two refusals.
  const AddressLines lines = ReadAddressLines(QStringLiteral(
      "  https://a.example/x.m3u8 \r\n\nftp://b.example/y.m3u8\nhttp://c.example/z.m3u8\nhttps://a.example/x.m3u8\n"
      "not an address"));
  EXPECT_EQ(lines.addresses,
            (QStringList{QStringLiteral("https://a.example/x.m3u8"), QStringLiteral("http://c.example/z.m3u8")}));
  ASSERT_EQ(lines.refused.size(), 2);
  EXPECT_TRUE(lines.refused[0].startsWith(QStringLiteral("ftp://b.example/y.m3u8: only http and https")));
  // An empty field gives 0 and unreadable text gives -1, so the two can be told apart. "1:30" is
  // 90 seconds, returned as 90000 milliseconds.
  EXPECT_EQ(ParseRecordDuration(QString()), 0);
  EXPECT_EQ(ParseRecordDuration(QStringLiteral("1:30")), 90000);
  EXPECT_EQ(ParseRecordDuration(QStringLiteral("half an hour")), -1);
  RequestHeaders headers;
  QString error;
  // The second field is empty and adds no header at all, rather than one with an empty value; the
  // other two keep the order of the fields.
  ASSERT_TRUE(HeadersFromFields(QStringLiteral("Agent/1"), QString(), QStringLiteral("a=1"), headers, error));
  EXPECT_EQ(headers, (RequestHeaders{{QStringLiteral("User-Agent"), QStringLiteral("Agent/1")},
                                     {QStringLiteral("Cookie"), QStringLiteral("a=1")}}));
}

TEST(AddressLines, FindsEveryAddressInsideText)
{
  const struct {
    const char* text;
    QStringList found;
  } cases[] = {
      {"Watch this: http://a.example/vod.m3u8", {QStringLiteral("http://a.example/vod.m3u8")}},
      {"(see https://a.example/x.m3u8), then https://b.example/y.m3u8?t=1&u=2.",
       {QStringLiteral("https://a.example/x.m3u8"), QStringLiteral("https://b.example/y.m3u8?t=1&u=2")}},
      {"<a href=\"https://a.example/w_(1).m3u8\">x</a> HTTPS://A.example/z.m3u8!",
       {QStringLiteral("https://a.example/w_(1).m3u8"), QStringLiteral("HTTPS://A.example/z.m3u8")}},
      {"twice: http://a.example/v.m3u8 http://a.example/v.m3u8", {QStringLiteral("http://a.example/v.m3u8")}},
      {"ftp://a.example/v.m3u8 and http:// alone, www.example.com", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindWebAddresses(QString::fromUtf8(c.text)), c.found) << c.text;

  // Inputs already in a list, or twice in one add, are skipped and counted.
  const QStringList listed{QStringLiteral("http://a.example/v.m3u8"), QStringLiteral("/tmp/x/../a.m3u8")};
  // The listed inputs are turned into keys first, because WithoutListed compares keys and not the
  // text as typed.
  QSet<QString> keys;
  for (const QString& input : listed)
    keys.insert(ListedInputKey(input));
  // Starts at a value no count can have, so the 3 expected below must have been written by the
  // call.
  int skipped = -1;
  // Of five inputs, the first matches a listed address apart from the host's capitals, and
  // "/tmp/a.m3u8" is what "/tmp/x/../a.m3u8" comes to. "/tmp/./b.m3u8" repeats the entry before it
  // within the same add. Three are skipped and two remain.
  EXPECT_EQ(WithoutListed({QStringLiteral("http://A.EXAMPLE/v.m3u8"), QStringLiteral("/tmp/a.m3u8"),
                           QStringLiteral("/tmp/b.m3u8"), QStringLiteral("/tmp/./b.m3u8"),
                           QStringLiteral("http://a.example/w.m3u8")},
                          keys, skipped),
            (QStringList{QStringLiteral("/tmp/b.m3u8"), QStringLiteral("http://a.example/w.m3u8")}));
  EXPECT_EQ(skipped, 3);
}

// The pasted text does hold an address, but an ftp one, so it counts as none. No dialog answer is
// queued, since this paste must open nothing and only leave a notice.
TEST_F(AddUrlTest, PasteWithoutAnAddressSaysSo)
{
  QGuiApplication::clipboard()->setText(QStringLiteral("nothing to see: ftp://x/y.m3u8"));
  page->List()->setFocus();
  QTest::keyClick(page->List(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(page->LeftOutNotice(), QStringLiteral("No http or https address was found in the pasted text."));
}

// Goes the whole way by keyboard and mouse: a refused address, a corrected one with its cookie,
// the reading of the row, a real conversion, and a look into the saved settings.
TEST_F(AddUrlTest, AnAddressWithACookieIsAddedReadAndConverted)
{
  // The segments and the playlist are built from this one reply, so the cookie condition applies
  // to both; just the body is exchanged for the playlist.
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("id=7");
  tessaly::test::ServeSegments(server, QStringLiteral("/v/"), 120, model);
  model.body = tessaly::test::MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  const QString address = server.Url(QStringLiteral("/v/clip.m3u8"));

  // Set inside the dialog's answer and checked once the key press has returned, when the dialog is
  // already gone.
  bool refusedFirst = false;
  bool cookieLabelled = false;
  WhenTheDialogOpens([&](CAddUrlDlg& dialog) {
    // Visible controls that can take the focus need an accessible name for screen readers. Labels
    // are left out.
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
      if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(widget)) {
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
      }
    }
    auto* addresses = dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressEdit"));
    addresses->setFocus();
    QTest::keyClicks(addresses, QStringLiteral("ftp://127.0.0.1/clip.m3u8"));
    // The first OK must not close the dialog: the lines below go on with the same one, clear the
    // field and type a good address.
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
    // Refused with its reason; the dialog stays.
    refusedFirst = dialog.isVisible() &&
                   dialog.findChild<QLabel*>(QStringLiteral("addUrlProblem"))->text().contains(QStringLiteral("ftp:"));
    addresses->clear();
    QTest::keyClicks(addresses, address);
    auto* cookie = dialog.findChild<QLineEdit*>(QStringLiteral("cookieEdit"));
    // Its label is its buddy: Alt+C reaches it, and no "&" shows.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    // Qt jumps to a label's buddy on the label's shortcut letter, so both the buddy link and the
    // "&" before the C are needed for Alt+C.
    cookieLabelled = std::any_of(labels.begin(), labels.end(), [cookie](const QLabel* label) {
      return label->buddy() == cookie && label->text() == QStringLiteral("&Cookie:");
    });
    QTest::keyClicks(cookie, QStringLiteral("id=7"));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
  });
  // Returns only after the queued answer has closed the dialog, so its results can be checked on
  // the next lines without waiting.
  QTest::keyClick(page.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(refusedFirst);
  EXPECT_TRUE(cookieLabelled);
  ASSERT_EQ(Rows(), 1);
  // The row is listed at once, but its address is read in the background; PendingWork() falls to 0
  // when that is done. The row count is checked again afterwards, with the page's notice as the
  // message, in case the reading took the row out.
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  EXPECT_EQ(Row(0).view.inputName, address);
  // A duration can only come from reading the stream, so this shows that the cookie typed in the
  // dialog went out with the requests.
  EXPECT_FALSE(Row(0).view.inputDuration.isEmpty());

  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  // The real ffmpeg runs here, so the wait is given two minutes.
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 120000));
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  // The output is named after the last part of the address: "clip.m3u8" becomes "clip.mp4".
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("clip.mp4"))));
  // Nothing of the address or its cookie went into the settings.
  page->Shutdown();
  // Saved after Shutdown(), so that anything the page puts into the settings while closing is in
  // the searched file as well.
  settings->Save();
  QFile stored(dir.filePath(QStringLiteral("settings.ini")));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray text = stored.readAll();
  EXPECT_FALSE(text.contains("id=7"));
  EXPECT_FALSE(text.contains("clip.m3u8"));
}

// "Cookies from file..." takes a browser's export: the dialog names the file
// and the count, never a value, and the row is read with the cookie that
// matches its address; nothing of it is stored.
TEST_F(AddUrlTest, CookiesFromAFileReachTheSiteAndAreNeverShown)
{
  // The cookie value is a distinctive word, so that the searches below cannot match it by chance.
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("id=7s3cr3t");
  tessaly::test::ServeSegments(server, QStringLiteral("/v/"), 120, model);
  model.body = tessaly::test::MediaPlaylist(0, 3, true);
  server.SetReply(QStringLiteral("/v/clip.m3u8"), model);
  const QString address = server.Url(QStringLiteral("/v/clip.m3u8"));
  // Returns the full path of the new file. Its QFile is closed and flushed when the lambda ends,
  // so the dialog later reads complete content. EXPECT is used because ASSERT does not compile in
  // a lambda that returns a value.
  const auto write = [this](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  // The fields are parted by blanks where the format wants tabs, so the very first line is
  // refused.
  const QString bad = write("bad.txt", "127.0.0.1 FALSE / FALSE 0 id 7s3cr3t\n");
  // Both cookies are for the server's host, but only the one for path /v fits the address. The
  // note therefore counts two, while the requests must carry one.
  const QString good = write("cookies.txt",
                             "# Netscape HTTP Cookie File\n"
                             "127.0.0.1\tFALSE\t/v\tFALSE\t0\tid\t7s3cr3t\n"
                             "127.0.0.1\tFALSE\t/elsewhere\tFALSE\t0\tother\tn0t\n");

  QString refused;
  QString note;
  WhenTheDialogOpens([&](CAddUrlDlg& dialog) {
    EXPECT_NE(dialog.findChild<QPushButton*>(QStringLiteral("cookieFileButton")), nullptr);
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("addUrlProblem"));
    // The files are loaded by a direct call; the button is only looked for. The bad file goes
    // first, so that the good one also has to clear the problem left on display.
    EXPECT_FALSE(dialog.LoadCookieFile(bad));
    // Text of a hidden label counts as empty, so a message the user could not see would fail the
    // check below.
    refused = problem->isVisible() ? problem->text() : QString();
    EXPECT_TRUE(dialog.LoadCookieFile(good));
    EXPECT_FALSE(problem->isVisible());
    note = dialog.findChild<QLabel*>(QStringLiteral("cookieFileNote"))->text();
    QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressEdit")), address);
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
  });
  QTest::keyClick(page.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(refused.startsWith(QStringLiteral("bad.txt: line 1 is not a cookie"))) << refused.toStdString();
  EXPECT_EQ(note, QStringLiteral("2 cookies from cookies.txt, each sent only where it matches the address."));
  // Searches for a part of the value, so a shortened or partly masked cookie on display would be
  // caught too.
  EXPECT_FALSE((refused + note).contains(QStringLiteral("s3cr3t")));
  ASSERT_EQ(Rows(), 1);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  EXPECT_FALSE(Row(0).view.inputDuration.isEmpty());
  // Compares the whole header, not a part of it, so a request that also carried the cookie for the
  // other path would fail. Playlist and segment requests are checked alike; the server keeps
  // header names in lower case.
  for (const CLoopbackHttpServer::Request& request : server.Requests())
    EXPECT_EQ(request.headers.value("cookie"), "id=7s3cr3t") << request.target.toStdString();
  page->Shutdown();
  settings->Save();
  QFile stored(dir.filePath(QStringLiteral("settings.ini")));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_FALSE(stored.readAll().contains("s3cr3t"));
}

// A live stream has no end of its own, so Stop is the normal way to finish it: the row must read
// as completed and the file must be playable.
TEST_F(AddUrlTest, PastedLiveAddressRecordsUntilStopAndKeepsTheFile)
{
  tessaly::test::ServeSegments(server, QStringLiteral("/live/"), 120);
  // Keeps adding to the playlist as long as it is in scope, so it has to stay alive until the
  // recording has been stopped.
  tessaly::test::CGrowingPlaylist live(server, QStringLiteral("/live/cam.m3u8"));
  QGuiApplication::clipboard()->setText(
      QStringLiteral("watch this:\n%1\n").arg(server.Url(QStringLiteral("/live/cam.m3u8"))));
  WhenTheDialogOpens([&](CAddUrlDlg& dialog) {
    // Only the address reaches the dialog; the words and line breaks pasted around it are gone.
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressEdit"))->toPlainText(),
              server.Url(QStringLiteral("/live/cam.m3u8")));
    QTest::mouseClick(Ok(dialog), Qt::LeftButton);
  });
  page->List()->setFocus();
  QTest::keyClick(page->List(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Rows(), 1);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();

  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor(
      [this] {
        // The recording flag is loaded atomically because the work runs on another thread. Times
        // are in microseconds, so this waits for two recorded seconds. The row's text follows the
        // progress a little later and is waited for as well.
        return Row(0).task->recording.load() && Row(0).task->GetEncoderProgress().currentTime >= 2'000'000 &&
               Row(0).view.statusText.startsWith(QStringLiteral("Recording "));
      },
      120000))
      << Row(0).view.statusText.toStdString();
  QTest::mouseClick(page->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 60000));
  EXPECT_TRUE(Row(0).view.statusText.startsWith(QStringLiteral("Completed (recorded 0:")))
      << Row(0).view.statusText.toStdString();
  const QString file = QDir(out).filePath(QStringLiteral("cam.mp4"));
  CMediaInfo info;
  // An MP4 file gets its index when the writer finishes. Probing it without an error shows that
  // Stop let the encoder close the file instead of cutting it off.
  ASSERT_EQ(ProbeMedia(info, file, nullptr), 0);
  EXPECT_GT(info.duration, 0);
}

// A recording cannot wait: Pause leaves it recording, and its row says so.
TEST_F(AddUrlTest, PauseLeavesALiveRecordingRecording)
{
  tessaly::test::ServeSegments(server, QStringLiteral("/onair/"), 120);
  tessaly::test::CGrowingPlaylist live(server, QStringLiteral("/onair/cam.m3u8"));
  // Skips the dialog, which other tests cover, and hands the address straight to the page.
  page->AddAddresses({server.Url(QStringLiteral("/onair/cam.m3u8"))}, {}, 0);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor(
      [this] { return Row(0).task->recording.load() && Row(0).task->GetEncoderProgress().currentTime >= 2'000'000; },
      120000))
      << Row(0).view.statusText.toStdString();
  // Finds the encoder by an argument on its command line. This must happen while it is recording;
  // the process id is kept to look at the same process after Pause.
  const qint64 encoder = tessaly::test::FindChildWithArgument("-progress");
  ASSERT_NE(encoder, 0);

  QTest::mouseClick(page->PauseButton(), Qt::LeftButton);
  // The button changes to "Resume" although the recording goes on: the batch counts as paused,
  // this row does not.
  EXPECT_EQ(page->PauseButton()->text(), QStringLiteral("Resume"));
  EXPECT_TRUE(Row(0).view.statusText.endsWith(QStringLiteral(": recording: cannot pause")))
      << Row(0).view.statusText.toStdString();
  // It goes on recording, and the row goes on saying so.
  const int64_t recorded = Row(0).task->GetEncoderProgress().currentTime;
  // Measured from a time taken after the click on Pause. Two more seconds from there mean that new
  // material is still being recorded, not just that old progress is being reported late.
  ASSERT_TRUE(WaitFor(
      [&] {
        return Row(0).task->GetEncoderProgress().currentTime >= recorded + 2'000'000 &&
               Row(0).view.statusText.startsWith(QStringLiteral("Recording 0:"));
      },
      120000))
      << Row(0).view.statusText.toStdString();
  EXPECT_TRUE(Row(0).view.statusText.endsWith(QStringLiteral("recording: cannot pause")))
      << Row(0).view.statusText.toStdString();
  tessaly::test::ProcessStat stat;
  ASSERT_TRUE(tessaly::test::ReadProcessStat(encoder, stat));
  // 'T' is how Linux marks a process stopped by a signal, which is what a suspended encoder would
  // show.
  EXPECT_NE(stat.state, 'T');

  // Stop while paused ends the recording and keeps it.
  QTest::mouseClick(page->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 60000));
  EXPECT_TRUE(Row(0).view.statusText.startsWith(QStringLiteral("Completed (recorded 0:")))
      << Row(0).view.statusText.toStdString();
  // With the run over there is nothing to pause or resume, so the button is hidden.
  EXPECT_FALSE(page->PauseButton()->isVisible());
}

// Covers a stream that stands still without ending: the run stays open, the row keeps the time
// reached, and Stop still yields a file with the material received so far.
TEST_F(AddUrlTest, StalledLiveStreamShowsItsTimeAndStopKeepsTheFile)
{
  // Eight segments, then the stream stops growing.
  tessaly::test::ServeSegments(server, QStringLiteral("/stall/"), 120);
  tessaly::test::CGrowingPlaylist live(server, QStringLiteral("/stall/cam.m3u8"), 8);
  page->AddAddresses({server.Url(QStringLiteral("/stall/cam.m3u8"))}, {}, 0);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor(
      [&] {
        // Waits for the stall and for three recorded seconds, so that the row has a time worth
        // keeping when the feed falls silent.
        return live.Stalled() && Row(0).task->GetEncoderProgress().currentTime >= 3'000'000 &&
               Row(0).view.statusText.startsWith(QStringLiteral("Recording "));
      },
      120000))
      << Row(0).view.statusText.toStdString();
  // While the stream stands still the row says what is recorded, not 0:00.
  QString shown;
  // The encoder may still be working through the last segments, so the text is read until two
  // readings in a row agree. For example "0:05", then "0:07", then "0:07" again ends the loop on
  // the third look; after 30 tries it gives up. The first pass is sure to run because shown starts
  // empty.
  for (int tries = 0; tries < 30 && shown != Row(0).view.statusText; ++tries) {
    shown = Row(0).view.statusText;
    // The feed asks for the standing playlist again meanwhile, a few times.
    const QByteArray playlist = "/stall/cam.m3u8";
    const int asked = server.RequestsTo(playlist);
    // Three more requests for the unchanged playlist put real polling time between two readings.
    // Comparing them at once would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return server.RequestsTo(playlist) >= asked + 3; }, 60000));
  }
  EXPECT_TRUE(page->IsRunning());
  // Together with the next check this allows 0:01 to 0:09: a time was reached, and it was not
  // reset by the stall.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Recording 0:0"))) << shown.toStdString();
  EXPECT_FALSE(shown.startsWith(QStringLiteral("Recording 0:00"))) << shown.toStdString();
  QTest::mouseClick(page->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 60000));
  EXPECT_TRUE(Row(0).view.statusText.startsWith(QStringLiteral("Completed (recorded 0:0")))
      << Row(0).view.statusText.toStdString();
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, QDir(out).filePath(QStringLiteral("cam.mp4")), nullptr), 0);
  // The file must hold at least the three seconds that the progress had reported before the stall.
  EXPECT_GE(info.duration, 3'000'000);
}

// Sends drag events for five kinds of content, one after another, to the same list. The order
// counts: the last case drops an address that the first one has already added.
TEST_F(AddUrlTest, DroppedTextWithAddressesOpensTheDialogWithThem)
{
  tessaly::test::ServeSegments(server, QStringLiteral("/d/"), 120);
  // The three playlists share their segments but have different addresses, so they are not taken
  // for duplicates of each other.
  server.SetReply(QStringLiteral("/d/one.m3u8"), 200, tessaly::test::MediaPlaylist(0, 2, true));
  server.SetReply(QStringLiteral("/d/two.m3u8"), 200, tessaly::test::MediaPlaylist(0, 2, true));
  server.SetReply(QStringLiteral("/d/three.m3u8"), 200, tessaly::test::MediaPlaylist(0, 2, true));
  const QString one = server.Url(QStringLiteral("/d/one.m3u8"));
  const QString two = server.Url(QStringLiteral("/d/two.m3u8"));
  const QString three = server.Url(QStringLiteral("/d/three.m3u8"));
  // An item view receives drags on its viewport, not on the outer widget, so the events are sent
  // there.
  QWidget* target = page->List()->viewport();
  const QPoint at = target->rect().center();
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QString shown;   // the dialog's addresses; empty: no dialog
    QString notice;  // what the notice then says
  } cases[] = {
      {"uri-list", [&](QMimeData& data) { data.setUrls({QUrl(one)}); }, one, {}},
      {"plain text", [&](QMimeData& data) { data.setText(QStringLiteral("see\n  %1  \n").arg(two)); }, two, {}},
      {"an address inside a sentence",
       [&](QMimeData& data) { data.setText(QStringLiteral("Watch this: %1.").arg(three)); },
       three,
       {}},
      {"text without an address",
       [](QMimeData& data) { data.setText(QStringLiteral("ftp://x/y.m3u8 and more")); },
       {},
       QStringLiteral("No http or https address was found in the dropped text.")},
      {"an address already listed", [&](QMimeData& data) { data.setText(one); }, one,
       QStringLiteral("1 already in the list")},
  };
  // Goes up in the cases that expect no notice. Over the five cases it is 1, 2, 3, 3 and 3.
  int expectedRows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    c.fill(data);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drag is accepted for its kind of data. Even the text without an address gets this far,
    // and is answered with a notice after the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QString shown;
    bool answered = false;
    if (!c.shown.isEmpty()) {
      // The dialog opens once the drop has returned.
      WhenTheDialogOpens([&](CAddUrlDlg& dialog) {
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressEdit"))->toPlainText();
        QTest::mouseClick(Ok(dialog), Qt::LeftButton);
        answered = true;
      });
      // This wait runs the event loop in which the dialog opens and is answered.
      ASSERT_TRUE(WaitFor([&] { return answered; }));
    }
    EXPECT_EQ(shown, c.shown);
    if (c.notice.isEmpty())
      ++expectedRows;
    // Waits for the row count and for the background reading together, since the next case and the
    // notice depend on both being settled.
    ASSERT_TRUE(WaitFor([&] { return Rows() == expectedRows && page->PendingWork() == 0; }));
    EXPECT_EQ(page->LeftOutNotice(), c.notice);
  }
  EXPECT_EQ(Rows(), 3) << page->LeftOutNotice().toStdString();
}

// An address has no folder to save beside: Start says so before anything runs
// and switches to "Save to folder" with the most recent folder in it.
TEST_F(AddUrlTest, SameAsInputWithAnAddressIsRefusedAtStartAndAFolderOffered)
{
  tessaly::test::ServeSegments(server, QStringLiteral("/s/"), 120);
  server.SetReply(QStringLiteral("/s/show.m3u8"), 200, tessaly::test::MediaPlaylist(0, 3, true));
  page->AddAddresses({server.Url(QStringLiteral("/s/show.m3u8"))}, {}, 0);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  // The folder is put among the recent ones and the field is emptied, so the text found after the
  // refusal can only come from that list.
  settings->AddRecentFolder(out);
  page->Destination()->Combo()->setEditText(QString());
  page->Destination()->SameAsInputCheck()->setFocus();
  // SetUp turned the box off, so a single press of Space turns it on, just as a user would.
  QTest::keyClick(page->Destination()->SameAsInputCheck(), Qt::Key_Space);
  ASSERT_TRUE(page->Destination()->SameAsInput());

  QStringList messages;
  // Collects messages instead of letting a box block the test. The former sink is put back
  // straight after the click, because this one refers to a local variable.
  const MessageSink previous = SetMessageSink([&](QWidget*, const QString& text) { messages << text; });
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  SetMessageSink(previous);
  EXPECT_EQ(messages, QStringList{CDestinationGroup::AddressesWithoutFolderMessage(1)});
  EXPECT_TRUE(messages.value(0).contains(QStringLiteral("\"Save to folder\"")));
  EXPECT_FALSE(page->IsRunning());
  // An empty status shows that the refusal came before the row was touched.
  EXPECT_EQ(Row(0).view.statusText, QString());
  EXPECT_FALSE(page->Destination()->SameAsInput());
  EXPECT_TRUE(page->Destination()->Combo()->isEnabled());
  EXPECT_EQ(page->Destination()->Text(), out);
  EXPECT_TRUE(page->Destination()->Combo()->hasFocus());

  // Pressed again with nothing else changed: the folder filled in by the refusal is enough to run.
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 120000));
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("show.mp4"))));
}

// The master playlist gives bandwidth and size but no codecs, so after another variant is chosen
// the page has to fetch that variant to describe the row.
TEST_F(AddUrlTest, ConversionSettingsPicksAnotherVariantOfTheMaster)
{
  // SetUp only made sure of the 120 segments; the larger variant needs these too.
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(240).isEmpty());
  tessaly::test::ServeSegments(server, QStringLiteral("/m/low/"), 120);
  tessaly::test::ServeSegments(server, QStringLiteral("/m/high/"), 240);
  server.SetReply(QStringLiteral("/m/low/index.m3u8"), 200, tessaly::test::MediaPlaylist(0, 3, true));
  server.SetReply(QStringLiteral("/m/high/index.m3u8"), 200, tessaly::test::MediaPlaylist(0, 3, true));
  // The variant addresses are relative to the master, so "low/index.m3u8" leads to
  // /m/low/index.m3u8. The smaller variant stands first and therefore has index 0.
  server.SetReply(QStringLiteral("/m/show.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120\nlow/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240\nhigh/index.m3u8\n");
  page->AddAddresses({server.Url(QStringLiteral("/m/show.m3u8"))}, {}, 0);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  // Without a choice the row takes the larger variant, although it comes second in the playlist.
  EXPECT_EQ(Row(0).view.inputDimensions, QStringLiteral("320 x 240"));
  bool answered = false;
  // The fixture's helper expects the Add URL dialog, so the settings dialog gets a timer of its
  // own that works the same way.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CConvertSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QComboBox* variant = dialog->VariantCombo();
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->count(), 2);
    EXPECT_EQ(variant->currentText(), QStringLiteral("320 x 240, 900 kb/s"));
    // The master lists no separate audio renditions, so the dialog offers no choice of them.
    EXPECT_EQ(dialog->AudioRenditionCombo(), nullptr);
    variant->setFocus();
    // One step up from the second entry reaches the first, which variantChoice below reports as 0.
    QTest::keyClick(variant, Qt::Key_Up);
    EXPECT_EQ(variant->currentText(), QStringLiteral("160 x 120, 300 kb/s"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    answered = true;
  });
  page->openConversionSettings(*Row(0).task, page.get());
  // The call above returns after the dialog has closed. The flag is set on the answer's last line,
  // so a failed ASSERT inside it is noticed here.
  ASSERT_TRUE(answered);
  EXPECT_EQ(Row(0).task->variantChoice, 0);
  // The row reads the chosen variant off this thread and shows it before any run.
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  EXPECT_EQ(Row(0).view.inputDimensions, QStringLiteral("160 x 120"));
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 120000));
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, QDir(out).filePath(QStringLiteral("show.mp4")), nullptr), 0);
  ASSERT_FALSE(info.videoStreams.empty());
  // The width of the converted file proves that the choice reached the encoder and not only the
  // row's text.
  EXPECT_EQ(info.videoStreams.front()->width, 160);
}

// Here the master also names the codecs. With size, bandwidth and codecs known, the row can change
// to another variant without a request, unlike in the test before.
TEST_F(AddUrlTest, VariantTheMasterDescribesInFullIsShownWithoutReadingItAgain)
{
  ASSERT_FALSE(tessaly::test::WebSegmentFolder(240).isEmpty());
  tessaly::test::ServeSegments(server, QStringLiteral("/d/low/"), 120);
  tessaly::test::ServeSegments(server, QStringLiteral("/d/high/"), 240);
  server.SetReply(QStringLiteral("/d/low/index.m3u8"), 200, tessaly::test::MediaPlaylist(0, 3, true));
  server.SetReply(QStringLiteral("/d/high/index.m3u8"), 200, tessaly::test::MediaPlaylist(0, 3, true));
  server.SetReply(QStringLiteral("/d/show.m3u8"), 200,
                  "#EXTM3U\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,CODECS=\"avc1.42c00c,mp4a.40.2\"\n"
                  "low/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "high/index.m3u8\n");
  page->AddAddresses({server.Url(QStringLiteral("/d/show.m3u8"))}, {}, 0);
  ASSERT_TRUE(WaitFor([this] { return page->PendingWork() == 0; }));
  ASSERT_EQ(Rows(), 1) << page->LeftOutNotice().toStdString();
  EXPECT_EQ(Row(0).view.inputDimensions, QStringLiteral("320 x 240"));
  // Counted once the reading is done, so no late request can blur the comparison below.
  const qsizetype requestsBefore = server.Requests().size();
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CConvertSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QComboBox* variant = dialog->VariantCombo();
    ASSERT_NE(variant, nullptr);
    variant->setFocus();
    QTest::keyClick(variant, Qt::Key_Up);
    EXPECT_EQ(variant->currentText(), QStringLiteral("160 x 120, 300 kb/s, avc1.42c00c,mp4a.40.2"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  });
  page->openConversionSettings(*Row(0).task, page.get());
  // The playlist already said it all: the row shows it at once, and nothing is fetched for it.
  EXPECT_EQ(page->PendingWork(), 0);
  EXPECT_NE(Row(0).view.statusText, QStringLiteral("Reading..."));
  EXPECT_EQ(Row(0).view.inputDimensions, QStringLiteral("160 x 120"));
  // The same number as before the dialog, so the new size in the row came from the playlist
  // already held.
  EXPECT_EQ(server.Requests().size(), requestsBefore);
  // The run reads the chosen variant itself.
  QTest::mouseClick(page->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return !page->IsRunning(); }, 120000));
  EXPECT_EQ(Row(0).view.statusText, QStringLiteral("Completed"));
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, QDir(out).filePath(QStringLiteral("show.mp4")), nullptr), 0);
  ASSERT_FALSE(info.videoStreams.empty());
  EXPECT_EQ(info.videoStreams.front()->width, 160);
}

}  // namespace
