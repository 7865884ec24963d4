#include "ScreenshotTour.h"

#include "AboutDlg.h"
#include "MainDlg.h"
#include "SettingsDlg.h"
#include "TessalyApp.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "catalog/gui/FormatsManagerDlg.h"
#include "catalog/gui/PresetDlg.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScreen>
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

// The format settings, the formats manager and the preset editor; the
// manager saves the catalogue when it closes, into the tour's private folder.
void GrabCatalogDialogs(CTessalyApp& app, QWidget* window, const QString& folder)
{
  CMediaFormatCatalog& catalog = app.Catalog();
  {
    CFormatSettingsDlg settings(catalog, QStringLiteral("VF_mp4"), QStringLiteral("H.264 - HD 720p"), window);
    GrabDialog(settings, folder, QStringLiteral("format-settings.png"));
  }
  {
    CFormatsManagerDlg manager(catalog, window);
    GrabDialog(manager, folder, QStringLiteral("formats-manager.png"));
  }
  if (const CMediaFormat* mp4 = catalog.FindFormat(QStringLiteral("VF_mp4")); mp4 && !mp4->presets.empty()) {
    CMediaPreset copy = *mp4->presets.front();
    CPresetDlg preset(*mp4, copy, window);
    GrabDialog(preset, folder, QStringLiteral("preset.png"));
  }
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
      GrabCatalogDialogs(app, window, folder);
      window->reject();
    });
  });
}
