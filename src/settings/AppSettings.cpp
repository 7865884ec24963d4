/*
 * Moves the program's settings between memory and a QSettings store, either the per-user one or an
 * INI file. Load() and Save() take the storage lock, synchronise with the store and pass it to the
 * overloads that handle the values; those in turn call the recent folder list and the two page
 * sections. The update check time and the application folder bypass the values in memory and go to
 * the store directly under the same lock.
 */
#include "AppSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include "engine/output/OverwritePolicy.h"

namespace {

constexpr char kLastUpdateCheck[] = "UpdateCheck.Last";

}  // namespace

CAppSettings::CAppSettings()
    : CSettingsSection(QStringLiteral("Settings")),
      m_storage(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brindlow"),
                                            QStringLiteral("Tessaly")))
{
}

CAppSettings::CAppSettings(const QString& iniFilePath)
    : CSettingsSection(QStringLiteral("Settings")),
      m_storage(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

CAppSettings::~CAppSettings() = default;

int CAppSettings::Load()
{
  std::lock_guard lock(m_storageMutex);
  m_storage->sync();  // pick up what another process wrote since the object was made
  // The overload takes no lock itself. It must stay that way, since std::mutex is not recursive
  // and is already held here.
  return Load(*m_storage);
}

void CAppSettings::Save()
{
  std::lock_guard lock(m_storageMutex);
  Save(*m_storage);
  // Pushes the values out now instead of leaving it to QSettings to write them later.
  m_storage->sync();
}

QString CAppSettings::StorageLocation() const
{
  std::lock_guard lock(m_storageMutex);
  return m_storage->fileName();
}

int CAppSettings::Load(const QSettings& storage)
{
  // The current value is passed as the fallback for each key, so a key missing from the store
  // leaves the setting as it was.
  m_updateCheckAuto = ReadBool(storage, "UpdateCheck.Auto", m_updateCheckAuto);
  m_updateCheckDays = ReadInt(storage, "UpdateCheck.Days", m_updateCheckDays);
  m_mainWindow.left = ReadInt(storage, "MainWindow.Left", m_mainWindow.left);
  m_mainWindow.top = ReadInt(storage, "MainWindow.Top", m_mainWindow.top);
  m_mainWindow.width = ReadInt(storage, "MainWindow.Width", m_mainWindow.width);
  m_mainWindow.height = ReadInt(storage, "MainWindow.Height", m_mainWindow.height);
  // Values with a limited range go through their setters, so an odd stored number is corrected on
  // the way in: page 7 becomes 0.
  SetActivePage(ReadInt(storage, "ActivePage", m_activePage));
  SetOverwrite(ReadInt(storage, "Overwrite", Overwrite()));
  m_autoStart = ReadBool(storage, "AutoStart", m_autoStart);
  m_autoQuitApp = ReadBool(storage, "AutoQuitApp", m_autoQuitApp);
  m_autoPlayDestination = ReadBool(storage, "AutoPlayDestination", m_autoPlayDestination);
  m_autoOpenFolder = ReadBool(storage, "AutoOpenFolder", m_autoOpenFolder);
  m_alwaysOnTop = ReadBool(storage, "AlwaysOnTop", m_alwaysOnTop);
  SetAutoCloseOverwriteDlg(ReadBool(storage, "AutoCloseOverwriteDlg", AutoCloseOverwriteDlg()));
  // Earlier versions stored the empty filter for everyone: it reads as the standard one.
  SetDefaultFileFilter(ReadText(storage, "DefaultFileFilter", m_defaultFileFilter));
  SetStreamCopy(ReadBool(storage, "StreamCopy", StreamCopy()));
  SetBuiltInCopy(ReadBool(storage, "BuiltInCopy", BuiltInCopy()));
  // Out-of-range counts fall back to automatic: 100 exceeds the maximum of 64 and is kept as 0.
  SetSimultaneousConversions(ReadInt(storage, "SimultaneousConversions", m_simultaneousConversions));

  m_recentFolders.Load(storage);
  // Checked after loading, so the two default folders appear when the store has no usable entry,
  // including after the user cleared the list and saved.
  if (m_recentFolders.Count() == 0) {
    // Music first so that the video folder ends on top; a folder the platform
    // cannot name comes back empty and is ignored.
    m_recentFolders.Add(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    m_recentFolders.Add(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
  }
  m_convert.Load(storage);
  m_merge.Load(storage);
  return 0;
}

// Keys must match those in Load. The update check time is left out on purpose of this list, so a
// full save does not overwrite a newer time with an old one.
void CAppSettings::Save(QSettings& storage) const
{
  WriteBool(storage, "UpdateCheck.Auto", m_updateCheckAuto);
  WriteInt(storage, "UpdateCheck.Days", m_updateCheckDays);
  WriteInt(storage, "MainWindow.Left", m_mainWindow.left);
  WriteInt(storage, "MainWindow.Top", m_mainWindow.top);
  WriteInt(storage, "MainWindow.Width", m_mainWindow.width);
  WriteInt(storage, "MainWindow.Height", m_mainWindow.height);
  WriteInt(storage, "ActivePage", m_activePage);
  WriteInt(storage, "Overwrite", Overwrite());
  WriteBool(storage, "AutoStart", m_autoStart);
  WriteBool(storage, "AutoQuitApp", m_autoQuitApp);
  WriteBool(storage, "AutoPlayDestination", m_autoPlayDestination);
  WriteBool(storage, "AutoOpenFolder", m_autoOpenFolder);
  WriteBool(storage, "AlwaysOnTop", m_alwaysOnTop);
  WriteBool(storage, "AutoCloseOverwriteDlg", AutoCloseOverwriteDlg());
  WriteText(storage, "DefaultFileFilter", m_defaultFileFilter);
  WriteBool(storage, "StreamCopy", StreamCopy());
  WriteBool(storage, "BuiltInCopy", BuiltInCopy());
  WriteInt(storage, "SimultaneousConversions", m_simultaneousConversions);

  m_recentFolders.Save(storage);
  m_convert.Save(storage);
  m_merge.Save(storage);
}

void CAppSettings::SetOverwrite(int policy)
{
  // Relaxed order is enough because the policy is a single value that guards no other data.
  m_overwrite.store(StoredOverwritePolicy(policy), std::memory_order_relaxed);
}

qint64 CAppSettings::ReadLastUpdateCheck() const
{
  std::lock_guard lock(m_storageMutex);
  // Picks up a time that another process has written since the last synchronisation.
  m_storage->sync();
  const QVariant value = m_storage->value(Key(kLastUpdateCheck));
  bool ok = false;
  const qint64 seconds = value.toLongLong(&ok);
  // A missing value or one that is not a number reads as 0, which stands for never.
  return ok ? seconds : 0;
}

void CAppSettings::WriteLastUpdateCheck(qint64 seconds)
{
  std::lock_guard lock(m_storageMutex);
  m_storage->setValue(Key(kLastUpdateCheck), seconds);
  // Written out at once so that other processes see the new time without waiting for Save().
  m_storage->sync();
}

QString CAppSettings::ReadAppFolder() const
{
  std::lock_guard lock(m_storageMutex);
  return ReadStoredText(*m_storage, QStringLiteral("AppFolder"), QString());
}

CAppSettings& AppSettings()
{
  // Initialisation of a local static is thread-safe, so the first call may come from any thread.
  static CAppSettings store;
  return store;
}
