/*
 * Carries one update check from the decision to run it to the last window it shows. A check that
 * goes ahead becomes an object parented to the window. A manual check runs through the progress
 * dialog, an automatic one through a bare worker, and both leave their outcome in m_info. The two
 * paths meet in ShowNewVersion when there is a newer version and end in Finish, which stores the
 * check box's value if a window was shown and then schedules the object's deletion.
 */
#include "UpdateChecker.h"

#include "NewVersionDlg.h"
#include "UpdateProgressDlg.h"
#include "app/UpdateSite.h"
#include "settings/AppSettings.h"
#include "ui/DesktopLauncher.h"

#include <QDateTime>
#include <QUrl>

int CheckForUpdates(CAppSettings& settings, QWidget* window, const QString& url, const QString& currentVersion,
                    int days, bool automatic)
{
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // The interval holds back only automatic checks. A manual one runs regardless and, as its time
  // is stored too, also puts off the next automatic one.
  if (automatic && !IsUpdateCheckDue(now, settings.ReadLastUpdateCheck(), days))
    return 1;
  // Stored before the check: a failed one is not retried before the interval.
  settings.WriteLastUpdateCheck(now);
  CUpdateInfo info;
  info.url = url;
  info.currentVersion = currentVersion;
  info.autoCheck = settings.UpdateCheckAuto();
  info.automaticMode = automatic;
  auto* check = new CUpdateCheck(settings, window, info);
  check->Start();
  return 0;
}

CUpdateCheck::CUpdateCheck(CAppSettings& settings, QWidget* window, const CUpdateInfo& info)
    : QObject(window), m_settings(settings), m_window(window), m_info(info)
{
  setObjectName(QStringLiteral("updateCheck"));
}

CUpdateCheck::~CUpdateCheck() = default;

void CUpdateCheck::Start()
{
  if (m_info.automaticMode) {
    m_worker = new CUpdateWorker(this);
    connect(m_worker, &CUpdateWorker::finished, this, &CUpdateCheck::OnChecked);
    m_worker->Start(m_info);
    return;
  }
  auto* progress = new CUpdateProgressDlg(m_info, m_window);
  progress->setWindowModality(Qt::WindowModal);
  connect(progress, &QDialog::finished, this, [this, progress](int result) {
    const CUpdateInfo info = progress->Info();
    progress->deleteLater();
    m_info = info;
    // Accepted alone is not enough: the OK button under an error or "newest version" text accepts
    // the dialog as well.
    if (result == QDialog::Accepted && m_info.result == CUpdateInfo::kNewerVersion)
      ShowNewVersion();
    else
      Finish(true);
  });
  progress->show();
}

void CUpdateCheck::OnChecked(const CUpdateInfo& info)
{
  // The worker's record replaces m_info whole, so the setting taken at the start is put back
  // afterwards.
  const bool autoCheck = m_info.autoCheck;
  m_info = info;
  m_info.autoCheck = autoCheck;
  // A failed or cancelled automatic check, or one without news, shows nothing.
  if (m_worker->IsCancelled() || m_info.error != 0 || m_info.result != CUpdateInfo::kNewerVersion) {
    Finish(false);
    return;
  }
  ShowNewVersion();
}

void CUpdateCheck::ShowNewVersion()
{
  auto* dialog = new CNewVersionDlg(m_info, m_window);
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    // Read for either result, so a changed box counts even when the user declines the download.
    m_info.autoCheck = dialog->AutoCheck();
    dialog->deleteLater();
    if (result == QDialog::Accepted)
      OpenDesktopUrl(QUrl(DownloadPageUrl()));
    Finish(true);
  });
  dialog->show();
}

void CUpdateCheck::Finish(bool dialogShown)
{
  // Only a window's check box changes the setting; without one the value
  // taken at the start would undo a change made meanwhile in Settings.
  if (dialogShown)
    m_settings.SetUpdateCheckAuto(m_info.autoCheck);
  emit ended();
  deleteLater();
}
