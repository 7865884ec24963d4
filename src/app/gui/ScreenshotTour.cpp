/*
 * Walks through the program's windows on timers, saves a PNG of each into a folder and ends by
 * rejecting the main window. Each step first waits a while, so that widgets are laid out and
 * painted before they are grabbed. A dialog is closed by a timer started before its exec() blocks,
 * which makes the steps run strictly one after another.
 */
#include "ScreenshotTour.h"

#include "AboutDlg.h"
#include "MainDlg.h"
#include "NewVersionDlg.h"
#include "SettingsDlg.h"
#include "TessalyApp.h"
#include "UpdateProgressDlg.h"
#include "app/AppInfo.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kSettleMs = 600;

void Grab(QWidget& widget, const QString& folder, const QString& name)
{
  widget.grab().save(QDir(folder).filePath(name));
}

// Shows the dialog over the main window, pictures it, and closes it.
void GrabDialog(QDialog& dialog, const QString& folder, const QString& name)
{
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  // Has to be set before exec(), which blocks until the dialog ends: its event loop fires the
  // timer, and reject() then lets exec() return. With the dialog as context, the callback is
  // dropped if the dialog is destroyed first.
  QTimer::singleShot(kSettleMs, &dialog, [&dialog, folder, name] {
    Grab(dialog, folder, name);
    dialog.reject();
  });
  dialog.exec();
}

// Opens the main menu under its button, pictures the window with it, and closes it.
void GrabMainMenu(CMainDlg& window, const QString& folder)
{
  // Set before the menu opens, so that it fires while the menu is up.
  QTimer::singleShot(kSettleMs / 2, &window, [&window, folder] {
    QMenu* menu = window.MainMenu();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // The menu is a window of its own and not part of window.grab(), so it is painted in at its
    // place. A menu at (130, 90) on the screen, over a window whose origin is (100, 50), lands at
    // (30, 40).
    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    picture.save(QDir(folder).filePath(QStringLiteral("main-menu.png")));
    menu->close();
  });
  window.ShowMainMenu();
}

// The update windows on made-up outcomes: nothing goes to the network.
void GrabUpdateDialogs(QWidget* window, const QString& folder)
{
  CUpdateInfo info;
  info.currentVersion = AppVersion();
  {
    // Waits for the tour's close, as a slow server would.
    CUpdateProgressDlg checking(info, window, [](CUpdateInfo& checked, const std::atomic<int>* cancel) {
      // Returning sooner would give the dialog an outcome before its picture is taken. The flag is
      // polled every 20 ms.
      while (cancel->load() == 0)
        QThread::msleep(20);
      checked.error = -1;
    });
    GrabDialog(checking, folder, QStringLiteral("update-checking.png"));
  }
  {
    CUpdateProgressDlg newest(info, window, [](CUpdateInfo& checked, const std::atomic<int>*) {
      checked.result = CUpdateInfo::kSameVersion;
    });
    GrabDialog(newest, folder, QStringLiteral("update-newest.png"));
  }
  info.latestVersion = QStringLiteral("7.2.0");
  info.description = QStringLiteral(
      "Faster stream copy of HLS playlists.\r\nNew presets for phones and tablets.\r\nFixes for long file names.");
  CNewVersionDlg newer(info, window);
  GrabDialog(newer, folder, QStringLiteral("update-new-version.png"));
}

}  // namespace

// Returns before the first picture is taken; the rest runs from the event loop. The callbacks copy
// the folder but hold app by reference, so app must outlive the tour.
void StartScreenshotTour(CTessalyApp& app, const QString& folder)
{
  QDir().mkpath(folder);
  // Keep the pointer off the windows so that nothing is pictured hovered.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    QCursor::setPos(screen->geometry().bottomRight());
  CMainDlg* window = app.MainWindow();
  QTimer::singleShot(kSettleMs, window, [&app, window, folder] {
    Grab(*window, folder, QStringLiteral("main-window.png"));
    window->ShowPage(CMainDlg::kMergePage);
    // A second timer instead of a direct grab: control goes back to the event loop for 300 ms, in
    // which the newly shown page is laid out and painted.
    QTimer::singleShot(kSettleMs / 2, window, [&app, window, folder] {
      Grab(*window, folder, QStringLiteral("main-window-merge.png"));
      window->ShowPage(CMainDlg::kConvertPage);
      GrabMainMenu(*window, folder);
      {
        CSettingsDlg settings(app.Settings(), window);
        GrabDialog(settings, folder, QStringLiteral("settings.png"));
      }
      {
        CAboutDlg about(window);
        GrabDialog(about, folder, QStringLiteral("about.png"));
      }
      GrabUpdateDialogs(window, folder);
      window->reject();
    });
  });
}
