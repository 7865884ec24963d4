// Both lists outlive the program: a crash, a power cut or a closed session
// brings them back as they were, without the secrets of their addresses.
#include "app/ConvertTaskModel.h"
#include "app/QueueFile.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "app/gui/QueueKeeper.h"
#include "app/gui/SegmentListModel.h"
#include "app/gui/TaskListCtrl.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/output/OverwritePolicy.h"
#include "engine/task/ConvertTask.h"
#include "settings/AppSettings.h"
#include "support/FakeEncoder.h"
#include "support/HlsSite.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using tessaly::test::CLoopbackHttpServer;
using tessaly::test::FixturePath;
using tessaly::test::WaitFor;

// A copy of the fixture playlist and its segments in a folder of its own.
QString CopyOfPlaylist(const QString& folder)
{
  // QFile::copy creates no folders, so the target has to exist before the loop; mkpath also makes
  // missing parents.
  QDir().mkpath(folder);
  const QDir source(FixturePath(u"hls"_s));
  for (const QString& name : source.entryList(QDir::Files))
    QFile::copy(source.filePath(name), QDir(folder).filePath(name));
  return QDir(folder).filePath(u"playlist.m3u8"_s);
}

// A file that is not there yet gives nullopt instead of a test failure, so a WaitFor condition can
// poll this until the first save. The reason for a failed parse is dropped.
std::optional<QueueContents> ReadQueue(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QString why;
  return QueueFromJson(file.readAll(), why);
}

// One test can start and quit the program several times over the same temporary folder: the paths
// and the catalog stay, while the settings and the app are built anew. SetUp starts nothing, so a
// test can put its own queue file in place before it calls StartProgram.
class KeptQueue : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_queueFile = m_dir.filePath(u"state/queue.json"_s);
    m_out = m_dir.filePath(u"out"_s);
  }
  void TearDown() override { Quit(); }

  // The program as it starts, keeping its lists in the test's queue file.
  void StartProgram()
  {
    // Quit has to come before a second call, because this assignment destroys the settings object
    // the former app was built on.
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
    m_app = std::make_unique<CTessalyApp>(*m_settings, m_catalog);
    m_app->dataLocation = m_dir.filePath(u"data"_s);
    // Set before InitInstance, since the kept rows are expected in the lists as soon as
    // StartProgram returns.
    m_app->queueFile = m_queueFile;
    m_app->warmUpTools = nullptr;
    // A failed ASSERT leaves only this helper, not the test that called it; callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(m_app->InitInstance(), 0);
    m_settings->SetUpdateCheckAuto(false);
    m_settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
    m_settings->SetSimultaneousConversions(1);
    // Every row goes through the encoder, so that the fake one can hold a row running.
    m_settings->SetStreamCopy(false);
    m_app->CreateMainWindow()->show();
    Page().Destination()->SetSameAsInput(false);
    Page().Destination()->SetText(m_out, false);
  }
  // Can be called twice or with nothing started: the reset pointer makes the next call do nothing.
  // TearDown relies on this after tests that have already quit.
  void Quit()
  {
    if (m_app)
      m_app->ExitInstance();
    m_app.reset();
  }

  // These accessors look everything up on each call, because a restart replaces the app with its
  // pages and rows. A reference kept across Quit would dangle.
  CConvertPage& Page() { return *m_app->ConvertPage(); }
  CMergePage& Merge() { return *qobject_cast<CMergePage*>(m_app->MainWindow()->PageWidget(CMainDlg::kMergePage)); }
  ConvertRow& Row(int row) { return *Page().Model()->Row(row); }

  QTemporaryDir m_dir;
  QString m_queueFile;
  QString m_out;
  // Declared before m_app, so it is destroyed after it.
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CTessalyApp> m_app;
};

}  // namespace

TEST_F(KeptQueue, EveryKindOfRowComesBackAfterACrash)
{
  CLoopbackHttpServer server;
  CLoopbackHttpServer::Reply model = tessaly::test::CookieRequired("id=7s3cr3t");
  tessaly::test::ServeSegments(server, u"/v/"_s, 120, model);
  // The reply that demands the cookie has served for the segments; with its body swapped it now
  // serves the playlist, so reading the address needs the cookie too.
  model.body = tessaly::test::MediaPlaylist(0, 3, true);
  server.SetReply(u"/v/clip.m3u8"_s, model);
  const QString address = server.Url(u"/v/clip.m3u8"_s);

  const QString completes = CopyOfPlaylist(m_dir.filePath(u"a"_s));
  const QString fails = CopyOfPlaylist(m_dir.filePath(u"b"_s));
  const QString runs = FixturePath(u"long.mp4"_s);
  const QString goes = CopyOfPlaylist(m_dir.filePath(u"e"_s));
  // Deliberately out of name order, so that a list that was merely sorted again can be told from
  // the one that was kept.
  const QStringList segments = {FixturePath(u"hls/seg002.ts"_s), FixturePath(u"hls/seg000.ts"_s)};

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // A run with the real encoder: one row completes, one fails on a segment gone meanwhile.
  Page().AddFiles({completes, fails});
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0; }));
  ASSERT_EQ(Page().Model()->Count(), 2) << Page().LeftOutNotice().toStdString();
  // Removed only after both rows have been read, so the gap is met by the conversion and not by
  // the reading.
  QFile::remove(QFileInfo(fails).dir().filePath(u"seg001.ts"_s));
  ASSERT_TRUE(Page().Start());
  ASSERT_TRUE(WaitFor([this] { return !Page().IsRunning(); }, 180000));
  ASSERT_TRUE(Row(0).view.completed) << Row(0).view.statusText.toStdString();
  ASSERT_TRUE(Row(1).view.statusText.startsWith(u"Failed"_s)) << Row(1).view.statusText.toStdString();
  // Copied out as plain strings, because the rows they come from are gone after Quit and the
  // restored rows are compared with them.
  const QString output = Row(0).task->OutputPath();
  const QString failure = Row(1).view.statusText;

  // Then a row that runs when the program dies, an address with a cookie, a
  // row with its own settings whose input will be gone, and merge segments.
  tessaly::test::ScopedFakeEncoder slow("slow");
  Page().AddFile(runs);
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0; }));
  ASSERT_EQ(Page().Model()->Count(), 3);
  const ConvertChoices choices{false, false, m_out, Page().ChosenFormatKey(), Page().ChosenPresetName()};
  ASSERT_TRUE(Page().Batch().StartAllowingGaps(choices, Row(2).id));
  // The stage is set while the task runs, so the test waits until the row is really converting;
  // otherwise the saved state might show a row that had not begun.
  ASSERT_TRUE(WaitFor([this] { return Row(2).task->stage.load() == kStageConverting; }));
  Page().AddAddresses({address}, {{u"Cookie"_s, u"id=7s3cr3t"_s}}, 0);
  Page().AddFile(goes);
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0; }));
  ASSERT_EQ(Page().Model()->Count(), 5) << Page().LeftOutNotice().toStdString();
  // The values differ from one another, so two fields mixed up in saving or loading would show.
  // They are written straight into the task, and RefreshRow then tells the model that the row
  // changed.
  CConvertOptions& own = Row(4).task->options;
  own.cutStart = 1500;
  own.cutEnd = 3000;
  own.rotate = 90;
  own.flipVertical = 1;
  own.volumePercent = 150;
  Page().Model()->RefreshRow(4);
  Merge().AddPaths(segments);
  // Both segments must be listed before they can be swapped. Sorted, they stand as seg000, seg002;
  // the swap gives seg002, seg000, which is the order of the segments list and what the file and
  // the restart are checked against.
  ASSERT_TRUE(WaitFor([this] { return Merge().Model()->Count() == 2; }));
  Merge().Model()->SwapRows(0, 1);  // the user's order, not the sorted one

  // The file on disk follows without any orderly save; what it holds when the
  // program dies is what comes back.
  ASSERT_TRUE(WaitFor([&] {
    // The sizes are tested before the indexing, so a file with fewer rows only means waiting on.
    // The volume of 150 is the last option set and the first segment shows the swap, so an earlier
    // save does not pass.
    const std::optional<QueueContents> kept = ReadQueue(m_queueFile);
    return kept && kept->convertRows.size() == 5 && kept->convertRows[4].options.volumePercent == 150 &&
           kept->mergeSegments.size() == 2 && kept->mergeSegments[0] == segments[0];
  }));
  // If the slow row had ended by now, the copy would not hold the state of a program that dies in
  // mid-run.
  ASSERT_TRUE(Row(2).view.running);
  const QString crashCopy = m_dir.filePath(u"at-the-crash.json"_s);
  // Taken while the program still runs. Quit is an orderly end and may write the file again, so
  // this copy is put back afterwards; QFile::copy does not overwrite, hence the removal first.
  ASSERT_TRUE(QFile::copy(m_queueFile, crashCopy));
  Quit();
  QFile::remove(m_queueFile);
  ASSERT_TRUE(QFile::copy(crashCopy, m_queueFile));
  QDir(m_dir.filePath(u"e"_s)).removeRecursively();

  QFile raw(m_queueFile);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray text = raw.readAll();
  // The raw bytes are searched, not the parsed contents, so the secret would be found in whatever
  // field it stood. The header's name must stay, as the restored row has to say what it needs.
  EXPECT_FALSE(text.contains("s3cr3t"));
  EXPECT_TRUE(text.contains("Cookie"));
  // The mask leaves only the group and other bits, so an empty result means that nobody but the
  // owner can read or write the file.
  EXPECT_EQ(QFileInfo(m_queueFile).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_EQ(Page().Model()->Count(), 5);
  // Reading goes on after the start, and the completed row's output duration arrives with it.
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && !Row(0).view.outputDuration.isEmpty(); }));
  EXPECT_EQ(Row(0).path, completes);
  EXPECT_TRUE(Row(0).view.completed);
  EXPECT_EQ(Row(0).view.statusText, u"Completed"_s);
  EXPECT_EQ(Row(0).task->OutputPath(), output);
  EXPECT_EQ(Row(0).view.outputName, QFileInfo(output).fileName());
  EXPECT_EQ(Row(1).view.statusText, failure);
  EXPECT_EQ(Row(1).task->result.load(), kResultFailed);
  // The row that ran waits for its turn again.
  EXPECT_EQ(Row(2).path, runs);
  EXPECT_TRUE(Row(2).view.statusText.isEmpty()) << Row(2).view.statusText.toStdString();
  EXPECT_FALSE(Row(2).view.inputDuration.isEmpty());
  EXPECT_EQ(Row(3).path, address);
  EXPECT_EQ(Row(3).view.statusText, u"Needs its request headers again"_s);
  EXPECT_TRUE(Row(3).view.statusToolTip.contains(u"Cookie"_s));
  // Only the name came back, and no header with an empty value is made up from it.
  EXPECT_TRUE(Row(3).task->requestHeaders.isEmpty());
  EXPECT_EQ(Row(4).path, goes);
  // A missing input does not drop the row: it keeps its name and its own settings.
  EXPECT_EQ(Row(4).view.statusText, u"Cannot be read: file not found"_s);
  EXPECT_EQ(Row(4).view.inputName, u"playlist.m3u8"_s);
  const CConvertOptions& back = Row(4).task->options;
  EXPECT_EQ(back.cutStart, 1500);
  EXPECT_EQ(back.cutEnd, 3000);
  EXPECT_EQ(back.rotate, 90);
  EXPECT_EQ(back.flipVertical, 1);
  EXPECT_EQ(back.volumePercent, 150);
  EXPECT_EQ(Merge().Model()->Paths(), QStringList({segments[0], segments[1]}));

  // Kept as it came back: the row that still needs its cookie still says so at the next start.
  ASSERT_TRUE(WaitFor([&] {
    // The row's live headers are empty now, so a save that took the names from them would lose
    // Cookie here.
    const std::optional<QueueContents> kept = ReadQueue(m_queueFile);
    return kept && kept->convertRows.size() == 5 && kept->convertRows[3].headerNames == QStringList{u"Cookie"_s} &&
           kept->convertRows[0].result == QueuedResult::Completed;
  }));

  // Conversion Settings asks for the cookie; with it the row is read again.
  bool asked = false;
  // Queued before the command is triggered, because the modal dialog holds up trigger() until it
  // closes; the timer fires inside the dialog's event loop. A failed ASSERT leaves only the
  // lambda, and asked then stays false for the check below.
  QTimer::singleShot(0, [&asked] {
    auto* dialog = qobject_cast<CAddUrlDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    asked = dialog->windowTitle() == u"Request Headers"_s;
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"cookieEdit"_s), u"id=7s3cr3t"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
  });
  // The command works on the current row, so the address row is made current first.
  Page().List()->setCurrentIndex(Page().Model()->index(3, CConvertTaskModel::kColumnInput));
  Page().CommandAction(CConvertPage::kCmdConversionSettings)->trigger();
  EXPECT_TRUE(asked);
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && !Row(3).reading; }));
  EXPECT_TRUE(Row(3).view.statusText.isEmpty()) << Row(3).view.statusText.toStdString();
  EXPECT_FALSE(Row(3).view.inputDuration.isEmpty());
  EXPECT_FALSE(Row(3).NeedsSecrets());
}

TEST_F(KeptQueue, AnUnreadableFileIsKeptAsideAndNamedOnce)
{
  QDir().mkpath(QFileInfo(m_queueFile).path());
  QFile damaged(m_queueFile);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // JSON that breaks off in the middle of a row, as a half-written file would.
  damaged.write("{\"version\":1,\"convert\":[{\"input\":");
  damaged.close();

  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(Page().Model()->Count(), 0);
  EXPECT_TRUE(Page().LeftOutNotice().startsWith(u"The saved list could not be read"_s))
      << Page().LeftOutNotice().toStdString();
  EXPECT_TRUE(Page().LeftOutNotice().contains(u"queue.json.bad"_s));
  // The damaged bytes must survive unchanged under the new name.
  QFile aside(m_queueFile + u".bad"_s);
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("{\"version\":1,\"convert\":[{\"input\":"));

  // The start goes on, and the list is kept again from there.
  Page().AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<QueueContents> kept = ReadQueue(m_queueFile);
    return kept && kept->convertRows.size() == 1;
  }));
  // The second start reads the newly saved list, so the row is back and the notice about the
  // damaged file is not repeated.
  Quit();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(Page().Model()->Count(), 1);
  EXPECT_TRUE(Page().LeftOutNotice().isEmpty()) << Page().LeftOutNotice().toStdString();
}

TEST_F(KeptQueue, EscapeClosesWithoutAskingWhenTheListsAreKept)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Page().AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  // Waiting for the reading to end leaves a listed, idle row as the one thing Escape could ask
  // about.
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0; }));
  EXPECT_TRUE(m_app->MainWindow()->EscapeQuestion().isEmpty());
}
