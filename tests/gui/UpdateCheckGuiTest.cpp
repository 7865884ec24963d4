#include "app/AppInfo.h"
#include "app/UpdateSite.h"
#include "app/gui/MainDlg.h"
#include "app/gui/NewVersionDlg.h"
#include "app/gui/TessalyApp.h"
#include "app/gui/UpdateChecker.h"
#include "app/gui/UpdateProgressDlg.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/LoopbackHttpServer.h"
#include "ui/DesktopLauncher.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

#include "ui/LinkButton.h"

using tessaly::test::CLoopbackHttpServer;

namespace {

QByteArray Document(const char* version)
{
  return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<Updates><Application Version=")") +
         version +
         R"("><DownloadURL>https://elsewhere.test/get.exe</DownloadURL>)"
         R"(<Description>Faster copies.\nNew presets.</Description></Application></Updates>)";
}

// Runs the event loop until the condition holds (or 20 s pass).
template <class Condition>
bool WaitUntil(Condition condition)
{
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 20000)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// The application with its main window, the update site on a local server
// and the desktop's URL opener watched.
class UpdateCheckGui : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_app = std::make_unique<CTessalyApp>(*m_settings, m_catalog);
    m_app->dataLocation = m_dir.filePath(QStringLiteral("data"));
    m_app->discoverTools = [](const QString&) { return MediaTools(); };
    m_app->warmUpTools = nullptr;
    ASSERT_EQ(m_app->InitInstance(), 0);
    m_window = m_app->CreateMainWindow();
    m_window->show();
    SetUpdateSite(m_server.Site());
    m_oldOpener = SetUrlOpener([this](const QUrl& url) {
      m_opened << url.toString();
      return true;
    });
  }
  void TearDown() override
  {
    SetUrlOpener(m_oldOpener);
    SetUpdateSite(QString());
    m_app->ExitInstance();
    SetMediaTools(DiscoverMediaTools());
  }

  void Serve(const QByteArray& document) { m_server.SetReply(QStringLiteral("/tessaly/update.xml"), 200, document); }
  bool CheckEnded()
  {
    return WaitUntil([this] { return m_window->findChild<CUpdateCheck*>() == nullptr; });
  }
  CUpdateProgressDlg* Progress() const { return m_window->findChild<CUpdateProgressDlg*>(); }
  CNewVersionDlg* NewVersion() const { return m_window->findChild<CNewVersionDlg*>(); }
  template <class T = QLabel>
  static T* Child(QWidget* dialog, const char* name)
  {
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }
  // Waits until the progress window shows the outcome of its check.
  CUpdateProgressDlg* ProgressOutcome()
  {
    if (!WaitUntil([this] { return Progress() && !Progress()->IsChecking(); }))
      return nullptr;
    return Progress();
  }

  QTemporaryDir m_dir;
  CLoopbackHttpServer m_server;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CTessalyApp> m_app;
  CMainDlg* m_window = nullptr;
  UrlOpener m_oldOpener;
  QStringList m_opened;
};

}  // namespace

TEST_F(UpdateCheckGui, MenuItemSitsBeforeEmailUs)
{
  QStringList texts;
  for (QAction* action : m_window->MainMenu()->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  const qsizetype item = texts.indexOf(QStringLiteral("Check for Updates..."));
  ASSERT_GT(item, 0);
  EXPECT_EQ(texts[item - 1], QStringLiteral("-"));
  EXPECT_EQ(texts.value(item + 1), QStringLiteral("Email Us"));
  emit m_window->MainMenu()->aboutToShow();
  EXPECT_TRUE(m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->isEnabled());
}

TEST_F(UpdateCheckGui, ManualCheckWithTheSameVersion)
{
  Serve(Document("7.1.0"));
  m_settings->WriteLastUpdateCheck(0);
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->trigger();
  // The menu command returns at once; the window follows the worker.
  ASSERT_NE(Progress(), nullptr);
  EXPECT_EQ(Progress()->windowTitle(), QStringLiteral("Tessaly"));
  EXPECT_GE(m_settings->ReadLastUpdateCheck(), before);

  CUpdateProgressDlg* dialog = ProgressOutcome();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Child(dialog, "updateStatusLabel")->text(), QStringLiteral("You already have the newest version."));
  EXPECT_EQ(Child(dialog, "updateHintLabel")->text(), QStringLiteral("Please check again in future."));
  EXPECT_TRUE(Child<QProgressBar>(dialog, "updateProgress")->isHidden());
  QPushButton* ok = Child<QPushButton>(dialog, "okButton");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_TRUE(dialog->isVisible());

  // The check box reaches the setting when the check ends.
  ASSERT_TRUE(m_settings->UpdateCheckAuto());
  Child<QCheckBox>(dialog, "autoCheckBox")->setChecked(false);
  ok->click();
  ASSERT_TRUE(CheckEnded());
  EXPECT_FALSE(m_settings->UpdateCheckAuto());
  EXPECT_EQ(NewVersion(), nullptr);
  EXPECT_TRUE(m_opened.isEmpty());
  ASSERT_EQ(m_server.Requests().size(), 1);
  EXPECT_EQ(m_server.Requests()[0].target, QByteArray("/tessaly/update.xml"));
}

TEST_F(UpdateCheckGui, ManualCheckWithANewerVersionOpensTheFixedDownloadPage)
{
  Serve(Document("7.2"));
  m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->trigger();
  // The progress window closes by itself and the new-version window follows.
  ASSERT_TRUE(WaitUntil([this] { return NewVersion() && NewVersion()->isVisible(); }));
  EXPECT_TRUE(WaitUntil([this] { return Progress() == nullptr; }));
  CNewVersionDlg* dialog = NewVersion();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tessaly"));
  EXPECT_EQ(Child(dialog, "newVersionLabel")->text(), QStringLiteral("A newer version of Tessaly is available:"));
  EXPECT_EQ(Child<CLinkButton>(dialog, "latestVersionLink")->text(), QStringLiteral("7.2"));
  EXPECT_EQ(Child<CLinkButton>(dialog, "latestVersionLink")->Link(), DownloadPageUrl());
  EXPECT_EQ(Child<CLinkButton>(dialog, "visitWebSiteLink")->text(), QStringLiteral("Visit web site"));
  EXPECT_EQ(Child<CLinkButton>(dialog, "visitWebSiteLink")->Link(), ProductHomeUrl());
  EXPECT_EQ(Child(dialog, "currentVersionLabel")->text(), QStringLiteral("Your version is %1.").arg(AppVersion()));
  EXPECT_EQ(Child<QPlainTextEdit>(dialog, "descriptionEdit")->toPlainText(),
            QStringLiteral("Faster copies.\nNew presets."));
  QPushButton* download = Child<QPushButton>(dialog, "downloadButton");
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->text(), QStringLiteral("Download New Version"));
  EXPECT_TRUE(download->isDefault());

  download->click();
  ASSERT_TRUE(CheckEnded());
  // The maker's own page, never the address the document named.
  EXPECT_EQ(m_opened, QStringList{DownloadPageUrl()});
  EXPECT_TRUE(DownloadPageUrl().startsWith(MakerWebSite()));
}

TEST_F(UpdateCheckGui, ManualCheckThatFails)
{
  // No document on the server: 404.
  m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->trigger();
  CUpdateProgressDlg* dialog = ProgressOutcome();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Child(dialog, "updateStatusLabel")->text(), QStringLiteral("Error: failed to get update information!"));
  EXPECT_EQ(Child(dialog, "updateHintLabel")->text(), QStringLiteral("Please try again later."));
  dialog->reject();
  ASSERT_TRUE(CheckEnded());
  EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(UpdateCheckGui, UntrustedCertificateIsNamed)
{
  // A site whose certificate signs itself, as an intercepting proxy's or a
  // misconfigured server's does.
  static const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUYSDawdJgKK+WF2EFeJYATV3gcDUwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjAyMzM1OVoYDzIxMjYxMTIy
MDIzMzU5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASdVIVF5/PS3yYRF2EmqBmCfmK9cuPXCILHG3tz7k7pdrni33I2Qtwm
Q6zCsYse1ULnXNODLut1PSkw4ZGSQC2ko2QwYjAdBgNVHQ4EFgQUmUOd+H16HWVp
mcrYGmute1yEK4UwHwYDVR0jBBgwFoAUmUOd+H16HWVpmcrYGmute1yEK4UwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQCa/fH9QMmfKZ8fQnh3wu7hPakUUdmkDyT4rq8sns0+KgIhAPBirhjGvqMlaF9o
H42gElaWGtirwc0Opk1b7g1lv//x
-----END CERTIFICATE-----
)";
  static const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghfPvpVEiBiG3w7Gb
yY+dG/7GJJwg7ECJKbZotgIUq3KhRANCAASdVIVF5/PS3yYRF2EmqBmCfmK9cuPX
CILHG3tz7k7pdrni33I2QtwmQ6zCsYse1ULnXNODLut1PSkw4ZGSQC2k
-----END PRIVATE KEY-----
)";
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
  tls.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
  QSslServer site;
  site.setSslConfiguration(tls);
  ASSERT_TRUE(site.listen(QHostAddress::LocalHost));
  SetUpdateSite(QStringLiteral("https://127.0.0.1:%1").arg(site.serverPort()));

  m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->trigger();
  CUpdateProgressDlg* dialog = ProgressOutcome();
  ASSERT_NE(dialog, nullptr);
  QLabel* status = Child(dialog, "updateStatusLabel");
  EXPECT_EQ(status->text(), QStringLiteral("Error: the update site's certificate is not trusted!"));
  EXPECT_EQ(Child(dialog, "updateHintLabel")->text(),
            QStringLiteral("Please check the computer's clock and certificates."));
  EXPECT_GE(status->width(), status->sizeHint().width()) << "the message is cut off";
  QTest::keyClick(dialog, Qt::Key_Return);
  ASSERT_TRUE(CheckEnded());
}

TEST_F(UpdateCheckGui, CancelDuringTheFetchClosesWhenTheWorkerReturns)
{
  CLoopbackHttpServer::Reply quiet;
  quiet.body = "<Updates>";
  quiet.stall = true;
  m_server.SetReply(QStringLiteral("/tessaly/update.xml"), quiet);
  m_window->CommandAction(CMainDlg::kCmdCheckUpdates)->trigger();
  ASSERT_TRUE(m_server.WaitForRequests(1));
  CUpdateProgressDlg* dialog = Progress();
  ASSERT_NE(dialog, nullptr);
  QPushButton* cancel = Child<QPushButton>(dialog, "cancelButton");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  cancel->click();
  EXPECT_TRUE(dialog->IsCancelled());
  ASSERT_TRUE(CheckEnded());
  EXPECT_EQ(Progress(), nullptr);
  EXPECT_EQ(NewVersion(), nullptr);
}

TEST_F(UpdateCheckGui, AutomaticCheckShowsOnlyANewerVersion)
{
  const struct {
    const char* label;
    QByteArray document;  // empty: 404
    bool shown;
  } cases[] = {
      {"failure", {}, false},
      {"same version", Document("7.1.0"), false},
      {"older on the server", Document("7.0"), false},
      {"newer version", Document("7.2"), true},
  };
  for (const auto& c : cases) {
    if (c.document.isEmpty())
      m_server.SetReply(QStringLiteral("/tessaly/update.xml"), 404, "gone");
    else
      Serve(c.document);
    m_settings->WriteLastUpdateCheck(0);
    m_settings->SetUpdateCheckDays(1);
    const int requests = int(m_server.Requests().size());
    ASSERT_EQ(m_app->StartAutomaticUpdateCheck(), 0) << c.label;
    if (c.shown) {
      ASSERT_TRUE(WaitUntil([this] { return NewVersion() && NewVersion()->isVisible(); })) << c.label;
      // Unchecking the box turns later automatic checks off.
      Child<QCheckBox>(NewVersion(), "autoCheckBox")->setChecked(false);
      NewVersion()->reject();
    }
    ASSERT_TRUE(CheckEnded()) << c.label;
    EXPECT_EQ(m_server.Requests().size(), requests + 1) << c.label;
    EXPECT_EQ(Progress(), nullptr) << c.label;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.label;
    EXPECT_EQ(m_settings->UpdateCheckAuto(), !c.shown) << c.label;
    EXPECT_GT(m_settings->ReadLastUpdateCheck(), 0) << c.label;
    m_settings->SetUpdateCheckAuto(true);
  }
  EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(UpdateCheckGui, AutomaticCheckThatIsNotDueDoesNothing)
{
  Serve(Document("7.2"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const struct {
    const char* label;
    bool autoOn;
    int days;
    qint64 last;
  } cases[] = {
      {"checked a moment ago", true, 1, now},
      {"interval negative", true, -1, 0},
      {"automatic checks off", false, 0, 0},
  };
  for (const auto& c : cases) {
    m_settings->SetUpdateCheckAuto(c.autoOn);
    m_settings->SetUpdateCheckDays(c.days);
    m_settings->WriteLastUpdateCheck(c.last);
    EXPECT_EQ(m_app->StartAutomaticUpdateCheck(), 1) << c.label;
    EXPECT_EQ(m_window->findChild<CUpdateCheck*>(), nullptr) << c.label;
    EXPECT_EQ(m_settings->ReadLastUpdateCheck(), c.last) << c.label;
  }
  EXPECT_TRUE(m_server.Requests().isEmpty());
}
