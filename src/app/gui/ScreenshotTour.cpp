#include "ScreenshotTour.h"

#include "AboutDlg.h"
#include "MainDlg.h"
#include "SettingsDlg.h"
#include "TessalyApp.h"
#include "engine/ConvertTask.h"
#include "services/gui/ConvertSettingsDlg.h"
#include "services/gui/FramePreview.h"
#include "services/gui/MediaInfoDlg.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <memory>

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

// A row as the convert page holds it: the input probed, with a cut and a
// volume change, and its converted file. Probed on a pool thread.
std::unique_ptr<CConvertTask> SampleTask(const QString& input, const QString& output)
{
  if (input.isEmpty())
    return nullptr;
  auto task = std::make_unique<CConvertTask>();
  task->takeThumbnails = false;
  task->options.cutStart = 1000;
  task->options.cutEnd = 3000;
  task->options.volumePercent = 150;
  bool probed = false;
  QEventLoop loop;
  QThreadPool::globalInstance()->start([&] {
    probed = task->ProbeInput(input, nullptr) == 0;
    if (probed && !output.isEmpty()) {
      task->SetOutputPath(output);
      task->ProbeOutput(nullptr);
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  return probed ? std::move(task) : nullptr;
}

// The two dialogs of a row, for the media in TESSALY_SCREENSHOT_INPUT and
// TESSALY_SCREENSHOT_OUTPUT (conversion-settings.png, media-info.png).
void GrabTaskDialogs(QWidget* window, const QString& folder)
{
  const std::unique_ptr<CConvertTask> task =
      SampleTask(qEnvironmentVariable("TESSALY_SCREENSHOT_INPUT"), qEnvironmentVariable("TESSALY_SCREENSHOT_OUTPUT"));
  if (!task)
    return;
  {
    CConvertSettingsDlg settings(*task, window);
    // The frame comes from the encoder: wait for it before the picture is taken.
    const auto* preview = settings.findChild<CFramePreview*>();
    QElapsedTimer waited;
    waited.start();
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
      if (!preview || !preview->Image().isNull() || !preview->Text().isEmpty() || waited.elapsed() > 10000)
        wait.quit();
    });
    poll.start(50);
    wait.exec();
    GrabDialog(settings, folder, QStringLiteral("conversion-settings.png"));
  }
  CMediaInfoDlg info(*task, window);
  GrabDialog(info, folder, QStringLiteral("media-info.png"));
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
      GrabTaskDialogs(window, folder);
      window->reject();
    });
  });
}
