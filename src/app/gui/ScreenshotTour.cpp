#include "ScreenshotTour.h"

#include "AboutDlg.h"
#include "DestinationGroup.h"
#include "MainDlg.h"
#include "MergePage.h"
#include "MergeStatusWindow.h"
#include "SegmentListCtrl.h"
#include "SettingsDlg.h"
#include "TessalyApp.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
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
  QTimer::singleShot(kSettleMs, &dialog, [&dialog, folder, name] {
    Grab(dialog, folder, name);
    dialog.reject();
  });
  dialog.exec();
}

// Opens the main menu under its button, pictures the window with it, and closes it.
void GrabMainMenu(CMainDlg& window, const QString& folder)
{
  QTimer::singleShot(kSettleMs / 2, &window, [&window, folder] {
    QMenu* menu = window.MainMenu();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    picture.save(QDir(folder).filePath(QStringLiteral("main-menu.png")));
    menu->close();
  });
  window.ShowMainMenu();
}

// The merge page filled from a folder of segments (TESSALY_SCREENSHOT_SEGMENTS),
// then while it merges; done() runs when both are taken or there is nothing to show.
void GrabMergePage(CMainDlg& window, const QString& folder, std::function<void()> done)
{
  auto* page = qobject_cast<CMergePage*>(window.PageWidget(CMainDlg::kMergePage));
  const QString segments = qEnvironmentVariable("TESSALY_SCREENSHOT_SEGMENTS");
  if (!page || segments.isEmpty()) {
    done();
    return;
  }
  window.ShowPage(CMainDlg::kMergePage);
  auto* output = new QTemporaryDir;
  page->Destination()->SetText(output->path(), false);
  auto pictured = std::make_shared<bool>(false);
  QObject::connect(page, &CMergePage::pictureSettled, page, [pictured] { *pictured = true; });
  page->AddFolderContents(segments, QStringLiteral("*.ts"), false);
  auto* poll = new QTimer(page);
  poll->setInterval(20);
  auto step = std::make_shared<int>(0);
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, page, [=, &window] {
    ++*waited;
    if (*step == 0 && (*pictured || *waited > 500)) {
      Grab(window, folder, QStringLiteral("merge-filled.png"));
      page->List()->SelectRow(2);
      page->Start();
      *step = 1;
    } else if (*step == 1 && (!page->Status()->Text().isEmpty() || !page->IsRunning())) {
      Grab(window, folder, QStringLiteral("merge-running.png"));
      *step = 2;
    } else if (*step >= 2 && *step < 12 && !page->IsRunning()) {
      // A few rounds for the buttons to settle after the run.
      ++*step;
    } else if (*step == 12) {
      Grab(window, folder, QStringLiteral("merge-done.png"));
      poll->deleteLater();
      delete output;
      done();
    }
  });
  poll->start();
}

}  // namespace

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
      GrabMergePage(*window, folder, [window] { window->reject(); });
    });
  });
}
