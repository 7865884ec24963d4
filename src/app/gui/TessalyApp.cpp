#include "TessalyApp.h"

#include "AboutDlg.h"
#include "ConvertPage.h"
#include "MainDlg.h"
#include "MergePage.h"
#include "QueueKeeper.h"
#include "SettingsDlg.h"
#include "UpdateChecker.h"
#include "app/AppCommandLine.h"
#include "app/AppInfo.h"
#include "app/UpdateSite.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatsManagerDlg.h"
#include "desktop/ShellCommands.h"
#include "services/FolderTree.h"
#include "settings/AppSettings.h"
#include "ui/DesktopLauncher.h"
#include "ui/SystemImageList.h"
#include "ui/UiResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <utility>

CTessalyApp::CTessalyApp(CAppSettings& settings, CMediaFormatCatalog& catalog)
    : discoverTools([](const QString& folder) { return DiscoverMediaTools(folder); }),
      warmUpTools(WarmUpMediaTools),
      m_settings(settings),
      m_catalog(catalog)
{
}

CTessalyApp::~CTessalyApp() = default;

int CTessalyApp::InitInstance()
{
  if (CUiResources::Instance().Create() != 0)
    return -1;
  CSystemImageList::Instance().Attach();
  m_settings.Load();
  SetUpFolders();
  // A missing tool is not a start-up failure: a run of it fails later instead.
  const MediaTools tools = discoverTools(m_programFolder);
  SetMediaTools(tools);
  if (warmUpTools)
    warmUpTools(tools);
  // An unreadable MediaFormats.xml falls back to the built-in catalogue inside
  // Load.
  if (m_catalog.Load(m_userDataFolder) != 0)
    return -1;
  m_initialised = true;
  return 0;
}

void CTessalyApp::SetUpFolders()
{
  QString folder = QDir::cleanPath(QDir::fromNativeSeparators(m_settings.ReadAppFolder().trimmed()));
  if (folder.isEmpty() || folder == QStringLiteral("."))
    folder = QCoreApplication::applicationDirPath();
  m_programFolder = folder;
  m_toolFolder = QDir(folder).filePath(QStringLiteral("Modules"));
  const QString data =
      dataLocation.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataLocation;
  m_userDataFolder = data.isEmpty() ? m_programFolder : QStringLiteral("%1/%2/%3").arg(data, MakerName(), AppTitle());
  // When it cannot be created the catalogue's file operations fail on their
  // own.
  CreateFolderTree(m_userDataFolder);
}

CMainDlg* CTessalyApp::CreateMainWindow()
{
  m_mainWindow = std::make_unique<CMainDlg>(m_settings);
  CMainDlg& window = *m_mainWindow;
  m_convertPage = new CConvertPage(m_settings, m_catalog);
  window.SetPageWidget(CMainDlg::kConvertPage, m_convertPage);
  connect(&window, &CMainDlg::idleUpdate, m_convertPage, &CConvertPage::UpdateCommands);
  connect(this, &CTessalyApp::catalogChanged, m_convertPage, &CFormatChoice::RefillFormats);
  auto* merge = new CMergePage(m_settings, m_catalog);
  window.SetPageWidget(CMainDlg::kMergePage, merge);
  if (!queueFile.isEmpty()) {
    m_queue = std::make_unique<CQueueKeeper>(queueFile, *m_convertPage, *merge);
    m_queue->Restore();
    // Escape closes without asking: the rows come back.
    window.SetListsKept(true);
  }
  const struct {
    int command;
    void (CTessalyApp::*handler)();
  } commands[] = {
      {CMainDlg::kCmdSettings, &CTessalyApp::OnSettings}, {CMainDlg::kCmdEmail, &CTessalyApp::OnEmailUs},
      {CMainDlg::kCmdWebSite, &CTessalyApp::OnWebSite},   {CMainDlg::kCmdAbout, &CTessalyApp::OnAbout},
      {CMainDlg::kCmdFormats, &CTessalyApp::OnFormats},   {CMainDlg::kCmdCheckUpdates, &CTessalyApp::OnCheckForUpdates},
  };
  for (const auto& entry : commands) {
    if (QAction* action = window.CommandAction(entry.command)) {
      connect(action, &QAction::triggered, this, entry.handler);
      window.Commands().Register(action);
    }
  }
  if (!m_pendingFiles.isEmpty())
    OpenFiles(std::exchange(m_pendingFiles, {}));
  return m_mainWindow.get();
}

void CTessalyApp::ExitInstance()
{
  // Kept as they are now: a row that runs comes back waiting, not stopped.
  if (m_queue)
    m_queue->Writer().Save(m_queue->Snapshot());
  m_queue.reset();
  // The pages write their choices into the settings before they go.
  if (m_convertPage)
    m_convertPage->Shutdown();
  m_convertPage = nullptr;
  m_mainWindow.reset();
  if (m_initialised)
    m_catalog.Save();
  m_settings.Save();
  CSystemImageList::Instance().Detach();
}

int CTessalyApp::Run()
{
  if (InitInstance() != 0) {
    ExitInstance();
    return 1;
  }
  CMainDlg* window = CreateMainWindow();
  if (m_settings.UpdateCheckAuto())
    // Queued: runs once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { StartAutomaticUpdateCheck(); }, Qt::QueuedConnection);
  window->exec();
  ExitInstance();
  return 0;
}

void CTessalyApp::OpenFiles(const QStringList& files)
{
  if (!m_mainWindow) {
    m_pendingFiles << files;
    m_startedWithFiles = !m_pendingFiles.isEmpty();
    return;
  }
  CMainDlg& window = *m_mainWindow;
  if (AreAllSegments(files)) {
    if (auto* merge = qobject_cast<CMergePage*>(window.PageWidget(CMainDlg::kMergePage))) {
      window.ShowPage(CMainDlg::kMergePage);
      merge->AddPaths(files);
    }
  } else if (!files.isEmpty() && m_convertPage) {
    window.ShowPage(CMainDlg::kConvertPage);
    // As a drop without Ctrl: a folder gives its own files only.
    m_convertPage->AddPaths(files, m_settings.DefaultFileFilter(), false);
  }
  if (window.isMinimized())
    window.showNormal();
  window.raise();
  window.activateWindow();
}

void CTessalyApp::OnSettings()
{
  CSettingsDlg dialog(m_settings, m_mainWindow.get());
  if (dialog.exec() == QDialog::Accepted)
    m_settings.Save();
}

void CTessalyApp::OnFormats()
{
  CFormatsManagerDlg dialog(m_catalog, m_mainWindow.get());
  dialog.exec();
  // Whichever way it closed, the manager committed and saved. The pages let
  // go of presets it removed while the dialog still keeps them alive.
  emit catalogChanged();
}

void CTessalyApp::OnEmailUs()
{
  ComposeMail(SupportMail(), QStringLiteral("About %1 %2").arg(AppTitle(), AppVersion()));
}

void CTessalyApp::OnWebSite()
{
  OpenDesktopUrl(QUrl(MakerWebSite()));
}

void CTessalyApp::OnAbout()
{
  CAboutDlg dialog(m_mainWindow.get());
  dialog.exec();
}

void CTessalyApp::OnCheckForUpdates()
{
  CheckForUpdates(m_settings, m_mainWindow.get(), UpdateDocumentUrl(), AppVersion(), 0, false);
}

int CTessalyApp::StartAutomaticUpdateCheck()
{
  if (!m_mainWindow || !m_settings.UpdateCheckAuto())
    return 1;
  return CheckForUpdates(m_settings, m_mainWindow.get(), UpdateDocumentUrl(), AppVersion(),
                         m_settings.UpdateCheckDays(), true);
}
