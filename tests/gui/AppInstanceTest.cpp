/*
 * Starts the program a second time as a real child process and checks where its files end up in an
 * application that lives inside the test. The two meet on a D-Bus daemon run for the test: the
 * fixture takes the instance name there and connects openRequested to OpenFiles, while
 * StartSecondInstance gives the child the daemon's address through its environment. Requests are
 * answered from this thread's event loop, so nothing arrives unless the test waits. After a
 * hand-over the tests wait again for the pages to finish reading before they compare rows.
 */
#include "app/ConvertTaskModel.h"
#include "app/gui/AppInstance.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "app/gui/SegmentListModel.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/FakeEncoder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using tessaly::test::FixturePath;

namespace {

using tessaly::test::WaitFor;

// A session bus of the test's own, so that no test reaches the user's.
class PrivateBus {
 public:
  // The daemon stays in the foreground, so QProcess owns the process that has to be ended later,
  // and it prints its address on standard output. If it does not start or stays silent for 30
  // seconds the address remains empty, which SetUp checks.
  PrivateBus()
  {
    m_daemon.start(QStringLiteral(TESSALY_DBUS_DAEMON),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(30000))
      m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  }
  // Qt keeps named connections for the whole process. Unless they are dropped here, the next test
  // would ask for "first-instance" and get the connection to this dead bus.
  ~PrivateBus()
  {
    for (const QString& name : m_connections)
      QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    // The daemon has ten seconds to end by itself before it is killed; the last wait collects the
    // process in that case.
    if (!m_daemon.waitForFinished(10000))
      m_daemon.kill();
    m_daemon.waitForFinished();
  }
  const QString& Address() const { return m_address; }
  QDBusConnection Connect(const QString& name)
  {
    // Remembered so that the destructor can drop the connection by its name.
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
  }

 private:
  QProcess m_daemon;
  QString m_address;
  QStringList m_connections;
};

// The program as a user starts it a second time, on the private bus. Its exit
// status; -1 when it did not end within the minute (it opened a window of its own).
int StartSecondInstance(const QString& busAddress, const QStringList& args, const QString& folder)
{
  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Added to a copy of the test's own environment, so the child keeps the rest of it but finds the
  // private bus instead of the user's. The offscreen platform lets it run without a display.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(folder);
  second.start(QStringLiteral(TESSALY_GUI_PATH), args);
  // The first instance answers from this thread's event loop.
  const bool ended = WaitFor([&second] { return second.state() == QProcess::NotRunning; });
  // A child that opened its own window would run on, so it is killed and waited for before its
  // QProcess is destroyed.
  if (!ended) {
    second.kill();
    second.waitForFinished();
    return -1;
  }
  // A crash also gives -1, so 0 means that the second start ended in the normal way.
  return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// Members are destroyed from the last to the first: the application goes before the catalog and
// settings it was built from, and the bus outlives the instance and the connection that use it.
class AppInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_FALSE(bus.Address().isEmpty()) << "the private dbus-daemon did not start";
    settings = std::make_unique<CAppSettings>(dir.filePath(QStringLiteral("settings.ini")));
    app = std::make_unique<CTessalyApp>(*settings, catalog);
    // This and the next line come before InitInstance(), so that start-up already sees the
    // temporary data folder and has no warm-up to call.
    app->dataLocation = dir.filePath(QStringLiteral("data"));
    app->warmUpTools = nullptr;
    ASSERT_EQ(app->InitInstance(), 0);
    window = app->CreateMainWindow();
    window->show();
    connection = bus.Connect(QStringLiteral("first-instance"));
    ASSERT_EQ(instance.Register(connection), CAppInstance::kRegistered);
    QObject::connect(&instance, &CAppInstance::openRequested, app.get(), &CTessalyApp::OpenFiles);
  }
  void TearDown() override
  {
    // TearDown also runs when SetUp stopped early, for instance without a bus, and then there is
    // no application yet.
    if (app)
      app->ExitInstance();
  }

  CMergePage* MergePage() const { return qobject_cast<CMergePage*>(window->PageWidget(CMainDlg::kMergePage)); }
  QStringList ConvertRows() const
  {
    QStringList paths;
    for (int i = 0; i < app->ConvertPage()->Model()->Count(); ++i)
      paths << app->ConvertPage()->Model()->Row(i)->path;
    return paths;
  }

  QTemporaryDir dir;
  PrivateBus bus;
  // QDBusConnection has no default constructor, so an unconnected one holds the place until SetUp
  // assigns the real one.
  QDBusConnection connection{QString()};
  CAppInstance instance;
  std::unique_ptr<CAppSettings> settings;
  CMediaFormatCatalog catalog;
  std::unique_ptr<CTessalyApp> app;
  CMainDlg* window = nullptr;
};

TEST_F(AppInstanceTest, SecondStartHandsItsFilesToTheRunningWindow)
{
  // Another process cannot take the name while this one holds it.
  CAppInstance other;
  // A bus gives a name to one connection, not to a process, so a second connection from this test
  // stands for another program.
  EXPECT_EQ(other.Register(bus.Connect(QStringLiteral("other"))), CAppInstance::kOtherInstanceRuns);

  // Playlists, named relative to the second start's folder as a shell gives them.
  const QString fixtures = FixturePath(QString());
  // Begins on the other page, so that the switch to the convert page can be seen.
  window->ShowPage(CMainDlg::kMergePage);
  ASSERT_EQ(StartSecondInstance(bus.Address(),
                                {QStringLiteral("hls/playlist.m3u8"), QStringLiteral("hls_enc/list.m3u8")}, fixtures),
            0);
  // The child may end before its files have been read here, so both the row count and the pending
  // work are waited for.
  ASSERT_TRUE(WaitFor([this] { return app->ConvertPage()->PendingWork() == 0 && ConvertRows().size() == 2; }));
  EXPECT_EQ(ConvertRows(), QStringList({QDir(fixtures).filePath(QStringLiteral("hls/playlist.m3u8")),
                                        QDir(fixtures).filePath(QStringLiteral("hls_enc/list.m3u8"))}));
  EXPECT_EQ(window->CurrentPage(), CMainDlg::kConvertPage);
  EXPECT_EQ(MergePage()->Model()->Count(), 0);

  // Segments only: the merge page takes them, in their order.
  const QString segments = FixturePath(QStringLiteral("segments15"));
  // Given as part01, part00 and expected as part00, part01: the merge page sorts them by their
  // order as segments, not by the command line.
  ASSERT_EQ(StartSecondInstance(bus.Address(), {QStringLiteral("part01.ts"), QStringLiteral("part00.ts")}, segments),
            0);
  ASSERT_TRUE(WaitFor([this] { return MergePage()->Model()->Count() == 2; }));
  EXPECT_EQ(MergePage()->Model()->Paths(), QStringList({QDir(segments).filePath(QStringLiteral("part00.ts")),
                                                        QDir(segments).filePath(QStringLiteral("part01.ts"))}));
  EXPECT_EQ(window->CurrentPage(), CMainDlg::kMergePage);
  EXPECT_EQ(ConvertRows().size(), 2);

  // A segment among other files: all go to the convert page.
  ASSERT_EQ(StartSecondInstance(bus.Address(), {QStringLiteral("part02.ts"), FixturePath(QStringLiteral("clip.mp4"))},
                                segments),
            0);
  ASSERT_TRUE(WaitFor([this] { return app->ConvertPage()->PendingWork() == 0 && ConvertRows().size() == 4; }));
  EXPECT_EQ(MergePage()->Model()->Count(), 2);
  EXPECT_EQ(window->CurrentPage(), CMainDlg::kConvertPage);

  // No files: the window only comes forward.
  EXPECT_EQ(StartSecondInstance(bus.Address(), {}, fixtures), 0);
  EXPECT_EQ(ConvertRows().size(), 4);
}

// A second start must not disturb a running batch: the new file is listed below the running one,
// and the batch is still going at that moment.
TEST_F(AppInstanceTest, FilesHandedOverDuringABatchGoBelowIt)
{
  CConvertPage* page = app->ConvertPage();
  page->Destination()->SetSameAsInput(false);
  page->Destination()->SetText(dir.filePath(QStringLiteral("out")), false);
  ASSERT_TRUE(page->SelectFormat(QStringLiteral("VF_mp4"), QStringLiteral("H.264 - HD 1080p")));
  const QString running = FixturePath(QStringLiteral("long.mp4"));
  page->AddFile(running);
  ASSERT_TRUE(WaitFor([page] { return page->PendingWork() == 0; }));
  // The encoder stays busy until the test stops it.
  tessaly::test::ScopedFakeEncoder fake("slow");
  ASSERT_TRUE(page->Start());

  bool runningWhenHandedOver = false;
  // Notes the state at the moment of the hand-over, since looking after the wait could be too
  // late. Slots run in the order they were connected, so the fixture's OpenFiles has already been
  // called.
  QObject::connect(&instance, &CAppInstance::openRequested, page,
                   [page, &runningWhenHandedOver] { runningWhenHandedOver = page->IsRunning(); });
  ASSERT_EQ(StartSecondInstance(bus.Address(), {QStringLiteral("hls/playlist.m3u8")}, FixturePath(QString())), 0);
  ASSERT_TRUE(WaitFor([this, page] { return page->PendingWork() == 0 && ConvertRows().size() == 2; }));
  EXPECT_TRUE(runningWhenHandedOver);
  EXPECT_EQ(ConvertRows(), QStringList({running, FixturePath(QStringLiteral("hls/playlist.m3u8"))}));
  // The slow encoder would not end soon by itself, so the batch is stopped and waited for before
  // the fixture takes the application down.
  page->Stop();
  ASSERT_TRUE(WaitFor([page] { return !page->IsRunning(); }));
}

}  // namespace
