#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

#include "ConvertSettings.h"
#include "MergeSettings.h"
#include "RecentFolderList.h"
#include "SettingsSection.h"
#include "engine/output/OverwritePolicy.h"

class QSettings;

// Main window position and size in screen pixels.
struct MainWindowPlacement {
  int left = -1;
  int top = -1;
  int width = 0;
  int height = 0;

  // -1 for left or top, or a size that is not positive, means nothing is stored.
  bool IsStored() const { return left != -1 && top != -1 && width > 0 && height > 0; }
  friend bool operator==(const MainWindowPlacement&, const MainWindowPlacement&) = default;
};

// The program's settings store: every persisted value in memory, read once at
// start-up and written back as a whole at exit and when the Settings dialog is
// confirmed. The program has exactly one (AppSettings() below); tests build
// their own on a temporary file.
//
// Threads: load, save and every accessor are for the user-interface thread,
// except these, which a batch worker may call at any time:
//   Overwrite, SetOverwrite     the overwrite policy, read and updated while resolving a conflict
//   StreamCopy                  read when a preset is applied to a job
//   BuiltInCopy                 read when a run starts a stream copy
//   AutoCloseOverwriteDlg, SetAutoCloseOverwriteDlg   the file-exists prompt runs for the worker
//   RecentFolders, AddRecentFolder                     the list locks itself
//   ReadLastUpdateCheck, WriteLastUpdateCheck, ReadAppFolder   go to the storage under its lock
class CAppSettings final : public CSettingsSection, public IOverwriteStore {
 public:
  // Thumbnail size of the convert list.
  static constexpr int kThumbnailWidth = 128;
  static constexpr int kThumbnailHeight = 72;

  // The per-user store of maker "Brindlow" and application "Tessaly".
  CAppSettings();
  // An INI file at that path instead (tests, portable set-ups).
  explicit CAppSettings(const QString& iniFilePath);
  ~CAppSettings() override;

  // Reads every section from the store; never fails (0).
  int Load();
  // Writes every section and flushes the store; write errors are ignored.
  void Save();
  // Where the values go (a file path, or the registry path on Windows).
  QString StorageLocation() const;

  // The same on another storage object.
  int Load(const QSettings& storage) override;
  void Save(QSettings& storage) const override;

  bool UpdateCheckAuto() const { return m_updateCheckAuto; }
  void SetUpdateCheckAuto(bool on) { m_updateCheckAuto = on; }
  // Interval of automatic update checks in days.
  int UpdateCheckDays() const { return m_updateCheckDays; }
  void SetUpdateCheckDays(int days) { m_updateCheckDays = days; }

  MainWindowPlacement MainWindow() const { return m_mainWindow; }
  void SetMainWindow(const MainWindowPlacement& placement) { m_mainWindow = placement; }

  // 0 = convert page, 1 = merge page; any other value is taken as 0.
  int ActivePage() const { return m_activePage; }
  void SetActivePage(int page) { m_activePage = page == 1 ? 1 : 0; }

  // The stored OverwritePolicy: 0, 11, 12 or 13; any other value is taken as 0.
  int Overwrite() const override { return m_overwrite.load(std::memory_order_relaxed); }
  void SetOverwrite(int policy) override;

  // Reserved values: kept and written back, nothing depends on them.
  bool AutoStart() const { return m_autoStart; }
  bool AutoQuitApp() const { return m_autoQuitApp; }
  bool AutoPlayDestination() const { return m_autoPlayDestination; }
  bool AutoOpenFolder() const { return m_autoOpenFolder; }

  bool AlwaysOnTop() const { return m_alwaysOnTop; }
  void SetAlwaysOnTop(bool on) { m_alwaysOnTop = on; }

  // The file-exists prompt closes itself after its countdown.
  bool AutoCloseOverwriteDlg() const { return m_autoCloseOverwriteDlg.load(std::memory_order_relaxed); }
  void SetAutoCloseOverwriteDlg(bool on) { m_autoCloseOverwriteDlg.store(on, std::memory_order_relaxed); }

  // Wildcard list for folders dropped onto a page list (CFileNameFilter). An
  // empty filter would take nothing from a dropped folder, so empty stands for
  // the playlist types the add dialogs offer.
  static QString StandardFileFilter() { return QStringLiteral("*.m3u8;*.m3u;*.pls"); }
  const QString& DefaultFileFilter() const { return m_defaultFileFilter; }
  void SetDefaultFileFilter(const QString& filter)
  {
    m_defaultFileFilter = filter.trimmed().isEmpty() ? StandardFileFilter() : filter;
  }

  // Copy a stream instead of encoding it when the output would keep it as it is.
  bool StreamCopy() const { return m_streamCopy.load(std::memory_order_relaxed); }
  void SetStreamCopy(bool on) { m_streamCopy.store(on, std::memory_order_relaxed); }
  // Run stream copies in the program's own copy instead of starting the encoder.
  bool BuiltInCopy() const { return m_builtInCopy.load(std::memory_order_relaxed); }
  void SetBuiltInCopy(bool on) { m_builtInCopy.store(on, std::memory_order_relaxed); }

  // How many conversions run at once: 0 automatic (stream copies and audio
  // encodes one per core, a video encode alone), else at most that many.
  static constexpr int kMaxSimultaneousConversions = 64;
  int SimultaneousConversions() const { return m_simultaneousConversions; }
  void SetSimultaneousConversions(int count)
  {
    m_simultaneousConversions = count < 0 || count > kMaxSimultaneousConversions ? 0 : count;
  }

  // Time of the last update check in seconds since 1970 (UTC), 0 when never.
  // Read from and written to the storage at once, not kept with the other values.
  qint64 ReadLastUpdateCheck() const;
  void WriteLastUpdateCheck(qint64 seconds);
  // The folder that holds the "Modules" folder when set; never written.
  QString ReadAppFolder() const;

  CRecentFolderList& RecentFolders() { return m_recentFolders; }
  const CRecentFolderList& RecentFolders() const { return m_recentFolders; }
  void AddRecentFolder(const QString& folder) { m_recentFolders.Add(folder); }

  CConvertSettings& Convert() { return m_convert; }
  const CConvertSettings& Convert() const { return m_convert; }
  CMergeSettings& Merge() { return m_merge; }
  const CMergeSettings& Merge() const { return m_merge; }

 private:
  std::unique_ptr<QSettings> m_storage;
  mutable std::mutex m_storageMutex;

  bool m_updateCheckAuto = true;
  int m_updateCheckDays = 1;
  MainWindowPlacement m_mainWindow;
  int m_activePage = 0;
  std::atomic<int> m_overwrite{0};
  bool m_autoStart = false;
  bool m_autoQuitApp = false;
  bool m_autoPlayDestination = false;
  bool m_autoOpenFolder = false;
  bool m_alwaysOnTop = false;
  std::atomic<bool> m_autoCloseOverwriteDlg{true};
  QString m_defaultFileFilter = StandardFileFilter();
  std::atomic<bool> m_streamCopy{true};
  std::atomic<bool> m_builtInCopy{true};
  int m_simultaneousConversions = 0;

  CRecentFolderList m_recentFolders;
  CConvertSettings m_convert;
  CMergeSettings m_merge;
};

// The program's one store on the per-user storage, created on first use. The
// front end loads it at start-up and saves it at exit; classes that need
// settings take a CAppSettings& so that tests can hand them their own.
CAppSettings& AppSettings();
