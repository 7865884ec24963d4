#pragma once

#include "engine/tools/MediaTools.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class CAppSettings;
class CConvertPage;
class CMainDlg;
class CMediaFormatCatalog;
class CQueueKeeper;

// The application object: brings the process up in a fixed order (shared
// UI resources, settings, folders and tools, catalogue, main window), runs
// the main window, and on the way out saves the catalogue and the settings.
// Start-up failures end the program without a window or a message.
class CTessalyApp final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTessalyApp)

 public:
  CTessalyApp(CAppSettings& settings, CMediaFormatCatalog& catalog);
  ~CTessalyApp() override;

  // Tool discovery and the warm-up launch; tests replace them.
  std::function<MediaTools(const QString& programFolder)> discoverTools;
  std::function<void(const MediaTools& tools)> warmUpTools;
  // The user's application-data folder; empty: the desktop's. Tests point it
  // elsewhere.
  QString dataLocation;
  // Where both pages' lists are kept between sessions; empty: not kept (a
  // second window, tests that do not ask for it).
  QString queueFile;

  // Everything up to the main window. 0, or -1 when the program must end.
  int InitInstance();
  // Creates the main window with the application's commands attached.
  CMainDlg* CreateMainWindow();
  CMainDlg* MainWindow() const { return m_mainWindow.get(); }
  CConvertPage* ConvertPage() const { return m_convertPage; }
  CQueueKeeper* Queue() const { return m_queue.get(); }
  // Saves the catalogue (when modified) and the settings; closes the main
  // window's resources.
  void ExitInstance();
  // Start-up, the main window until it closes, shut-down. The exit status.
  int Run();
  // Files from the command line or from another start: all segments go to
  // the merge page, anything else to the convert page, below what is there;
  // then the window comes forward. Kept until the window exists.
  void OpenFiles(const QStringList& files);
  // Whether the program was given files before its window came up.
  bool StartedWithFiles() const { return m_startedWithFiles; }

  const QString& ProgramFolder() const { return m_programFolder; }
  const QString& ToolFolder() const { return m_toolFolder; }
  const QString& UserDataFolder() const { return m_userDataFolder; }
  // Held by the convert page while it clears its list.
  std::mutex& ProcessLock() { return m_processLock; }
  CAppSettings& Settings() { return m_settings; }
  CMediaFormatCatalog& Catalog() { return m_catalog; }

  // The application's commands of the main menu.
  void OnSettings();
  // The formats and presets manager; it saves the catalogue when it closes.
  void OnFormats();
  void OnEmailUs();
  void OnWebSite();
  void OnAbout();
  void OnCheckForUpdates();
  // The start-up check, silent unless a newer version exists: when
  // "UpdateCheck.Auto" is on and "UpdateCheck.Days" have passed. 0 when a
  // check started, 1 when none was due.
  int StartAutomaticUpdateCheck();

 signals:
  // The catalogue's formats or presets changed (the manager closed): the
  // pages refill their format and preset lists, finding their choice again
  // by key and name.
  void catalogChanged();

 private:
  void SetUpFolders();

  CAppSettings& m_settings;
  CMediaFormatCatalog& m_catalog;
  std::unique_ptr<CMainDlg> m_mainWindow;
  CConvertPage* m_convertPage = nullptr;  // owned by the main window
  std::unique_ptr<CQueueKeeper> m_queue;  // goes before the window whose pages it reads
  QString m_programFolder;
  QString m_toolFolder;
  QString m_userDataFolder;
  std::mutex m_processLock;
  QStringList m_pendingFiles;
  bool m_startedWithFiles = false;
  bool m_initialised = false;
};
