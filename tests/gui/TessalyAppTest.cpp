#include "app/gui/MainDlg.h"
#include "app/gui/SettingsDlg.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The application on its own settings file and data folder, with tool discovery
// watched.
class TessalyApp : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_settings = std::make_unique<CAppSettings>(IniPath());
    m_app = std::make_unique<CTessalyApp>(*m_settings, m_catalog);
    m_app->dataLocation = m_dir.filePath(QStringLiteral("data"));
    m_app->discoverTools = [this](const QString& folder) {
      m_discoveredIn << folder;
      return m_tools;
    };
    m_app->warmUpTools = [this](const MediaTools& tools) { m_warmedUp.push_back(tools); };
  }
  void TearDown() override { SetMediaTools(DiscoverMediaTools()); }

  QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
  QString DataFolder() const { return m_dir.filePath(QStringLiteral("data/Brindlow/Tessaly")); }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CTessalyApp> m_app;
  MediaTools m_tools;
  QStringList m_discoveredIn;
  std::vector<MediaTools> m_warmedUp;
};

}  // namespace

TEST_F(TessalyApp, StartsWithoutTools)
{
  ASSERT_EQ(m_app->InitInstance(), 0);
  EXPECT_EQ(m_app->ProgramFolder(), QCoreApplication::applicationDirPath());
  EXPECT_EQ(m_app->ToolFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/Modules"));
  EXPECT_EQ(m_app->UserDataFolder(), DataFolder());
  EXPECT_TRUE(QDir(DataFolder()).exists());
  EXPECT_EQ(m_discoveredIn, QStringList{QCoreApplication::applicationDirPath()});
  // Nothing to launch: the warm-up is handed no tool.
  ASSERT_EQ(m_warmedUp.size(), 1u);
  EXPECT_TRUE(m_warmedUp[0].encoderPath.isEmpty() && m_warmedUp[0].playerPath.isEmpty());
  EXPECT_TRUE(GetMediaTools().encoderPath.isEmpty());

  CMainDlg* window = m_app->CreateMainWindow();
  ASSERT_NE(window, nullptr);
  emit window->MainMenu()->aboutToShow();
  for (int command : {CMainDlg::kCmdSettings, CMainDlg::kCmdEmail, CMainDlg::kCmdWebSite, CMainDlg::kCmdAbout})
    EXPECT_TRUE(window->CommandAction(command)->isEnabled()) << command;
  window->ShowPage(1);
  window->reject();

  m_app->ExitInstance();
  // Shut-down writes the settings and the catalogue of a first start.
  EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value(QStringLiteral("Settings/ActivePage")).toInt(), 1);
  EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/MediaFormats.xml")));
}

TEST_F(TessalyApp, StoredAppFolderMovesTheTools)
{
  const QString folder = m_dir.filePath(QStringLiteral("portable"));
  QSettings(IniPath(), QSettings::IniFormat).setValue(QStringLiteral("AppFolder"), folder + QStringLiteral("/"));
  m_tools.encoderPath = QStringLiteral("/nowhere/ffmpeg");
  ASSERT_EQ(m_app->InitInstance(), 0);
  EXPECT_EQ(m_app->ProgramFolder(), folder);
  EXPECT_EQ(m_app->ToolFolder(), folder + QStringLiteral("/Modules"));
  EXPECT_EQ(m_discoveredIn, QStringList{folder});
  EXPECT_EQ(GetMediaTools().encoderPath, QStringLiteral("/nowhere/ffmpeg"));
  m_app->ExitInstance();
}

TEST_F(TessalyApp, UnreadableFormatsFileFallsBackToTheBuiltInCatalogue)
{
  QDir().mkpath(DataFolder());
  QFile file(DataFolder() + QStringLiteral("/MediaFormats.xml"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<MediaFormats version=\"4.2.0\"><broken");
  file.close();
  ASSERT_EQ(m_app->InitInstance(), 0);
  EXPECT_NE(m_catalog.FindFormat(QStringLiteral("VF_mp4")), nullptr);
  m_app->ExitInstance();
}

TEST_F(TessalyApp, SettingsCommandSavesAtOnce)
{
  ASSERT_EQ(m_app->InitInstance(), 0);
  m_app->CreateMainWindow();
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>(QStringLiteral("overwriteReplace"))->setChecked(true);
    dialog->accept();
  });
  m_app->OnSettings();
  EXPECT_EQ(QSettings(IniPath(), QSettings::IniFormat).value(QStringLiteral("Settings/Overwrite")).toInt(), 12);
  m_app->ExitInstance();
}
