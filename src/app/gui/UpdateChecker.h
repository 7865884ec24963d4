#pragma once

#include "update/UpdateWorker.h"

#include <QObject>
#include <QPointer>

class CAppSettings;
class QWidget;

// Checks for a newer version. Manual mode shows the progress window and
// its outcome; automatic mode is silent unless a newer version exists and
// runs only when the interval of "UpdateCheck.Days" has passed. The time of
// the check is stored before it starts, whatever its outcome. Returns 0 when
// a check was started, 1 when an automatic one was not due. Never blocks:
// the fetch runs on a worker, the windows are modal over the main window.
// The check lives as a child of window and is cancelled if the window goes.
int CheckForUpdates(CAppSettings& settings, QWidget* window, const QString& url, const QString& currentVersion,
                    int days, bool automatic);

// One running check, from its start to the last window it shows.
class CUpdateCheck final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CUpdateCheck)

 public:
  CUpdateCheck(CAppSettings& settings, QWidget* window, const CUpdateInfo& info);
  ~CUpdateCheck() override;

  void Start();

 signals:
  // The check is over; the object deletes itself next.
  void ended();

 private:
  void OnChecked(const CUpdateInfo& info);
  void ShowNewVersion();
  void Finish(bool dialogShown);

  CAppSettings& m_settings;
  QWidget* m_window;
  CUpdateInfo m_info;
  CUpdateWorker* m_worker = nullptr;
};
