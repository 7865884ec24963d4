#include "ScreenshotTour.h"

#include "app/AppInfo.h"
#include "app/ConvertTaskModel.h"
#include "app/QueueFile.h"
#include "app/gui/AboutDlg.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MediaInfoDlg.h"
#include "app/gui/MergePage.h"
#include "app/gui/MergeStatusWindow.h"
#include "app/gui/NewVersionDlg.h"
#include "app/gui/SegmentListCtrl.h"
#include "app/gui/SettingsDlg.h"
#include "app/gui/TaskListCtrl.h"
#include "app/gui/TessalyApp.h"
#include "app/gui/UpdateProgressDlg.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "catalog/gui/FormatsManagerDlg.h"
#include "catalog/gui/PresetDlg.h"
#include "desktop/FolderSelectDlg.h"
#include "desktop/FramePreview.h"
#include "engine/task/ConvertTask.h"
#include "media/WebAddress.h"
#include "settings/AppSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kSettleMs = 600;

// The tour being taken; set once when it starts.
const ScreenshotTourOptions* s_tour = nullptr;

void Grab(QWidget& widget, const QString& folder, const QString& name)
{
  // Layouts waiting for the event loop first: a widget just hidden or shown
  // would otherwise leave its old space, which no user ever sees.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  widget.grab().save(QDir(folder).filePath(name));
}

// The tour that shows every window at the smallest size it allows.
bool AtMinimumSize()
{
  return s_tour->minimumSize;
}

// Shows the dialog over the main window, pictures it, and closes it.
void GrabDialog(QDialog& dialog, const QString& folder, const QString& name)
{
  if (AtMinimumSize())
    dialog.resize(dialog.minimumSize().expandedTo(dialog.minimumSizeHint()));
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

// The format list opened over the window, as a user sees it drop down.
void GrabFormatList(CConvertPage& page, CMainDlg& window, const QString& folder)
{
  QComboBox* combo = page.FormatCombo();
  combo->showPopup();
  QCoreApplication::processEvents();
  QWidget* popup = combo->view()->window();
  QPixmap picture = window.grab();
  QPainter painter(&picture);
  painter.drawPixmap(window.mapFromGlobal(popup->pos()), popup->grab());
  painter.end();
  picture.save(QDir(folder).filePath(QStringLiteral("format-list.png")));
  combo->hidePopup();
}

// The update windows on made-up outcomes: nothing goes to the network.
void GrabUpdateDialogs(QWidget* window, const QString& folder)
{
  CUpdateInfo info;
  info.currentVersion = AppVersion();
  {
    // Waits for the tour's close, as a slow server would.
    CUpdateProgressDlg checking(info, window, [](CUpdateInfo& checked, const std::atomic<int>* cancel) {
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
  {
    CUpdateProgressDlg untrusted(info, window, [](CUpdateInfo& checked, const std::atomic<int>*) {
      checked.error = -1;
      checked.untrustedCertificate = true;
    });
    GrabDialog(untrusted, folder, QStringLiteral("update-untrusted.png"));
  }
  info.latestVersion = QStringLiteral("7.2.0");
  info.description = QStringLiteral(
      "Faster stream copy of HLS playlists.\r\nNew presets for phones and tablets.\r\nFixes for long file names.");
  CNewVersionDlg newer(info, window);
  GrabDialog(newer, folder, QStringLiteral("update-new-version.png"));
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

// The merge page filled from the folder of segments, then while it merges;
// done() runs when both are taken or there is nothing to show.
void GrabMergePage(CMainDlg& window, const QString& folder, std::function<void()> done)
{
  auto* page = qobject_cast<CMergePage*>(window.PageWidget(CMainDlg::kMergePage));
  const QString segments = s_tour->segments;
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
  auto rowsBefore = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, page, [=, &window] {
    ++*waited;
    if (*step == 0 && (*pictured || *waited > 500)) {
      Grab(window, folder, QStringLiteral("merge-filled.png"));
      page->List()->SelectRow(2);
      // The segments go to the (private) trash: the page ends with the outcome and an empty list.
      page->DeleteSourcesCheck()->setChecked(true);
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
      // A file that is not media among the segments: the merge is refused with the reason.
      const QString notes = QDir(output->path()).filePath(QStringLiteral("stream-notes.ts"));
      QFile file(notes);
      if (file.open(QIODevice::WriteOnly))
        file.write("Notes about the recording, saved with the wrong extension.\n");
      file.close();
      *rowsBefore = page->List()->model()->rowCount();
      page->AddPaths({notes});
      *step = 13;
    } else if (*step == 13 && page->List()->model()->rowCount() > *rowsBefore) {
      page->Start();
      *step = 14;
    } else if (*step >= 14 && *step < 24 && !page->IsRunning()) {
      ++*step;
    } else if (*step == 24) {
      Grab(window, folder, QStringLiteral("merge-refused.png"));
      poll->deleteLater();
      delete output;
      done();
    }
  });
  poll->start();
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

// The two dialogs of a row, for the sample input and its converted output
// (conversion-settings.png, media-info.png).
void GrabTaskDialogs(QWidget* window, const QString& folder)
{
  const std::unique_ptr<CConvertTask> task = SampleTask(s_tour->sampleInput, s_tour->sampleOutput);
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

// Runs `next` once the condition holds (checked every 100 ms, for at most a
// minute: a state that never comes is reported and the tour goes on).
void When(QObject* context, std::function<bool()> condition, std::function<void()> next, int triesLeft = 600)
{
  if (condition() || triesLeft <= 0) {
    if (triesLeft <= 0)
      std::fprintf(stderr,
                   "screenshot tour: a state waited for did not come within a minute; "
                   "the next pictures may not show what they should\n");
    next();
    return;
  }
  QTimer::singleShot(100, context, [context, condition = std::move(condition), next = std::move(next), triesLeft] {
    When(context, condition, next, triesLeft - 1);
  });
}

// Sixty playlists being read, the notice counting them; then rows brought
// back from the kept list of an earlier session.
void GrabReadingAndKeptRows(CConvertPage& page, CMainDlg& window, const QString& folder, std::function<void()> next)
{
  page.RemoveAll();
  if (auto* dismiss = page.findChild<QToolButton*>(QStringLiteral("leftOutDismiss")))
    dismiss->click();
  auto* copies = new QTemporaryDir;
  QFile source(QDir(s_tour->media).filePath(QStringLiteral("short/holiday_2024_evening.m3u8")));
  source.open(QIODevice::ReadOnly);
  QByteArray text;
  for (const QByteArray& line : source.readAll().split('\n')) {
    const bool segment = !line.isEmpty() && !line.startsWith('#');
    text += (segment ? QFileInfo(source).absolutePath().toUtf8() + '/' + line : line) + '\n';
  }
  QStringList playlists;
  for (int i = 0; i < 60; ++i) {
    QFile copy(
        QDir(copies->path()).filePath(QStringLiteral("evening part %1.m3u8").arg(i + 1, 2, 10, QLatin1Char('0'))));
    copy.open(QIODevice::WriteOnly);
    copy.write(text);
    playlists << copy.fileName();
  }
  page.AddFiles(playlists);
  QTimer::singleShot(kSettleMs, &window, [&page, &window, folder, next, copies] {
    Grab(window, folder, QStringLiteral("convert-reading-many.png"));
    page.CancelReading();
    When(
        &page, [&page] { return page.PendingWork() == 0; },
        [&page, &window, folder, next, copies] {
          page.RemoveAll();
          const QString holiday = QDir(s_tour->media).filePath(QStringLiteral("short/holiday_2024_evening.m3u8"));
          QueuedRow failed;
          failed.input = holiday;
          failed.result = QueuedResult::Failed;
          failed.statusText = QStringLiteral("Failed to convert: segment 3 of 4 is missing: segment002.ts");
          failed.statusToolTip = failed.statusText;
          QueuedRow gone;
          gone.input = QDir(copies->path()).filePath(QStringLiteral("on a drive unplugged.m3u8"));
          QueuedRow needsCookie;
          needsCookie.input = QStringLiteral("https://video.example.com/shows/evening/master.m3u8");
          needsCookie.headerNames = {QStringLiteral("Cookie"), QStringLiteral("Referer")};
          page.RestoreRows({failed, gone, needsCookie});
          When(
              &page, [&page] { return page.PendingWork() == 0; },
              [&window, folder, next, copies] {
                QTimer::singleShot(kSettleMs / 2, &window, [&window, folder, next, copies] {
                  Grab(window, folder, QStringLiteral("convert-kept-rows.png"));
                  delete copies;
                  next();
                });
              });
        });
  });
}

// The convert page with rows: while one converts, then with a failed row.
// The media come from the folder the screenshot script generates.
void GrabConvertPage(CConvertPage& page, CMainDlg& window, const QString& folder, std::function<void()> next)
{
  const QDir media(s_tour->media);
  if (media.path().isEmpty() || !media.exists(QStringLiteral("long/long_stream.m3u8"))) {
    next();
    return;
  }
  page.AddFile(media.filePath(QStringLiteral("long/long_stream.m3u8")));
  page.AddFile(media.filePath(QStringLiteral("short/holiday_2024_evening.m3u8")));
  page.AddFile(media.filePath(QStringLiteral("short/clip.mp4")));
  page.SelectFormat(QStringLiteral("VF_avi"), QString());
  // Encoded rather than copied, so that the picture catches the run half-way.
  CAppSettings& settings = AppSettings();
  const bool copy = settings.StreamCopy();
  settings.SetStreamCopy(false);
  When(
      &page, [&page] { return page.PendingWork() == 0; },
      [&page, &window, folder, media, next, &settings, copy] {
        page.Start();
        When(
            &page,
            [&page] {
              const ConvertRow* row = page.Model()->Row(0);
              return row && row->view.progressTotal > 0 && row->view.progressDone * 5 > row->view.progressTotal;
            },
            [&page, &window, folder, media, next, &settings, copy] {
              page.List()->clearSelection();
              Grab(window, folder, QStringLiteral("convert-running.png"));
              // Escape while it runs: the question over the window, answered with its default.
              QTimer::singleShot(kSettleMs, &window, [&window, folder] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                  QPixmap picture = window.grab();
                  QPainter painter(&picture);
                  painter.drawPixmap(window.mapFromGlobal(box->pos()), box->grab());
                  painter.end();
                  picture.save(QDir(folder).filePath(QStringLiteral("quit-question.png")));
                  box->defaultButton()->click();
                }
              });
              window.reject();
              settings.SetStreamCopy(copy);
              page.Stop();
              page.RemoveAll();
              const QString doomed = media.filePath(QStringLiteral("short/clip.mp4"));
              page.AddFile(media.filePath(QStringLiteral("short/holiday_2024_evening.m3u8")));
              page.AddFile(doomed);
              page.SelectFormat(QStringLiteral("AF_mp3"), QString());
              When(
                  &page, [&page] { return page.PendingWork() == 0; },
                  [&page, &window, folder, doomed, next] {
                    QFile::remove(doomed);
                    page.Start();
                    When(
                        &page, [&page] { return !page.IsRunning(); },
                        [&page, &window, folder, next] {
                          page.List()->clearSelection();
                          QTimer::singleShot(kSettleMs / 2, &window, [&page, &window, folder, next] {
                            Grab(window, folder, QStringLiteral("convert-failed.png"));
                            // A dropped folder without playlists: the notice says why nothing came.
                            auto* empty = new QTemporaryDir;
                            const QString downloads = QDir(empty->path()).filePath(QStringLiteral("Downloads"));
                            QDir().mkpath(downloads);
                            page.AddPaths({downloads}, AppSettings().DefaultFileFilter(), false);
                            When(
                                &page, [&page] { return page.PendingWork() == 0; },
                                [&page, &window, folder, next, empty] {
                                  QTimer::singleShot(kSettleMs / 2, &window, [&page, &window, folder, next, empty] {
                                    Grab(window, folder, QStringLiteral("convert-nothing-found.png"));
                                    delete empty;
                                    GrabReadingAndKeptRows(page, window, folder, next);
                                  });
                                });
                          });
                        });
                  });
            });
      });
}

// Rows read from web addresses, served on 127.0.0.1 by the screenshot script:
// reading, recording a live stream, the recording kept, and a row whose
// segment the server does not have.
void GrabAddressRows(CConvertPage& page, CMainDlg& window, const QString& folder, std::function<void()> next)
{
  const QString site = qEnvironmentVariable("TESSALY_SCREENSHOT_SITE");
  if (!IsWebAddress(site)) {
    next();
    return;
  }
  page.RemoveAll();
  // The notice of the folder dropped before is no part of these pictures: dismissed as a user does.
  if (auto* dismiss = page.findChild<QToolButton*>(QStringLiteral("leftOutDismiss")))
    dismiss->click();
  page.SelectFormat(QStringLiteral("VF_mp4"), QString());
  const RequestHeaders headers{{QStringLiteral("User-Agent"), QStringLiteral("Tessaly")}};
  page.AddAddresses({site + QStringLiteral("/studio_live.m3u8"), site + QStringLiteral("/concert.m3u8")}, headers, 0);
  page.List()->clearSelection();
  Grab(window, folder, QStringLiteral("convert-url-reading.png"));
  When(
      &page, [&page] { return page.PendingWork() == 0; },
      [&page, &window, folder, next] {
        if (page.Model()->Count() < 2) {
          std::fprintf(stderr,
                       "screenshot tour: the web rows could not be read (is the network module there?); "
                       "their pictures are left out\n");
          page.RemoveAll();
          next();
          return;
        }
        page.Start();
        When(
            &page,
            [&page] {
              const ConvertRow* row = page.Model()->Row(0);
              // With the size the encoder reports, as a recording under way shows it.
              return row && row->task->recording.load() && row->task->GetEncoderProgress().currentTime > 3'000'000 &&
                     row->task->GetEncoderProgress().currentSize > 0 &&
                     row->view.statusText.startsWith(QStringLiteral("Recording"));
            },
            [&page, &window, folder, next] {
              page.List()->clearSelection();
              Grab(window, folder, QStringLiteral("convert-url-recording.png"));
              page.Stop();
              When(
                  &page, [&page] { return !page.IsRunning(); },
                  [&page, &window, folder, next] {
                    page.List()->clearSelection();
                    // The kept file's length shows once it has been read.
                    When(
                        &page, [&page] { return !page.Model()->Row(0)->view.outputDuration.isEmpty(); },
                        [&page, &window, folder, next] {
                          Grab(window, folder, QStringLiteral("convert-url-recorded.png"));
                          // The stop ended the recording; the next row is started on its own.
                          page.RemoveTaskAt(0);
                          page.Start();
                          When(
                              &page, [&page] { return !page.IsRunning(); },
                              [&page, &window, folder, next] {
                                page.List()->clearSelection();
                                QTimer::singleShot(kSettleMs / 2, &window, [&page, &window, folder, next] {
                                  Grab(window, folder, QStringLiteral("convert-url-failed.png"));
                                  page.RemoveAll();
                                  next();
                                });
                              });
                        });
                  });
            });
      });
}

// A row read from a long address, half-way with its time left, in the
// default window and a narrower one: what shows of each text.
void GrabRowTexts(CConvertPage& page, CMainDlg& window, const QString& folder, std::function<void()> next)
{
  const QDir media(s_tour->media);
  if (media.path().isEmpty() || !media.exists(QStringLiteral("short/holiday_2024_evening.m3u8"))) {
    next();
    return;
  }
  page.AddFile(media.filePath(QStringLiteral("short/holiday_2024_evening.m3u8")));
  When(
      &page, [&page] { return page.PendingWork() == 0 && page.Model()->Count() > 0; },
      [&page, &window, folder, next] {
        TaskRowView& view = page.Model()->Row(0)->view;
        view.inputName =
            QStringLiteral("http://127.0.0.1:8080/broadcasts/2024/evening/harbour/holiday_2024_evening.m3u8");
        view.inputDimensions = QStringLiteral("1920 x 1080");
        view.outputName = QStringLiteral("holiday_2024_evening.mp4");
        view.running = true;
        view.image = 101;
        view.progressMode = 11;
        view.progressDone = 1;
        view.progressTotal = 100;
        view.percentText = QStringLiteral("1%");
        view.statusText = QStringLiteral("Converting 1% \u00b7 9:51 left");
        view.outputSize = QStringLiteral("1,024 KB");
        view.outputDuration = QStringLiteral("0:00:05 / 0:10:00");
        page.Model()->RefreshRow(0);
        page.List()->clearSelection();
        const QSize size = window.size();
        for (const int width : {960, 800}) {
          window.resize(width, size.height());
          QCoreApplication::processEvents();
          Grab(window, folder, QStringLiteral("convert-eta-%1.png").arg(width));
        }
        window.resize(size);
        page.RemoveAll();
        next();
      });
}

// The rest of the tour: the merge page, the main menu and the dialogs.
void ContinueTour(CTessalyApp& app, CMainDlg* window, const QString& folder)
{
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
    {
      CFolderSelectDlg addFolder(window);
      addFolder.SetTitle(QStringLiteral("Add Folder"));
      addFolder.SetPrompt(QStringLiteral("Add M3U8 files (.m3u8) in the selected folder:"));
      addFolder.SetFilterList(QStringLiteral("*.m3u8|*.hls|*.*"));
      addFolder.SetInitialFolder(s_tour->media);
      addFolder.SetUp();
      GrabDialog(addFolder, folder, QStringLiteral("add-folder.png"));
    }
    {
      CAddUrlDlg addUrl(window);
      addUrl.SetAddressText(
          QStringLiteral("https://media.example.com/shows/harbour/master.m3u8\n"
                         "https://live.example.com/studio/index.m3u8"));
      if (auto* cookie = addUrl.findChild<QLineEdit*>(QStringLiteral("cookieEdit")))
        cookie->setText(QStringLiteral("session=8f2c41e9"));
      if (auto* referer = addUrl.findChild<QLineEdit*>(QStringLiteral("refererEdit")))
        referer->setText(QStringLiteral("https://media.example.com/shows/harbour"));
      GrabDialog(addUrl, folder, QStringLiteral("add-url.png"));
    }
    GrabTaskDialogs(window, folder);
    GrabCatalogDialogs(app, window, folder);
    GrabUpdateDialogs(window, folder);
    GrabMergePage(*window, folder, [window] { window->reject(); });
  });
}

}  // namespace

void StartScreenshotTour(CTessalyApp& app, const ScreenshotTourOptions& tour)
{
  s_tour = &tour;
  const QString folder = tour.folder;
  QDir().mkpath(folder);
  // Keep the pointer off the windows so that nothing is pictured hovered.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    QCursor::setPos(screen->geometry().bottomRight());
  CMainDlg* window = app.MainWindow();
  if (app.StartedWithFiles()) {
    // Started as "Open With" starts it: one picture of the files it was given.
    CConvertPage* page = app.ConvertPage();
    When(
        window, [page] { return page->PendingWork() == 0; },
        [window, page, folder] {
          page->List()->clearSelection();
          QTimer::singleShot(kSettleMs, window, [window, folder] {
            Grab(*window, folder, QStringLiteral("opened-with-files.png"));
            window->reject();
          });
        });
    return;
  }
  if (AtMinimumSize())
    window->resize(window->minimumSize());
  QTimer::singleShot(kSettleMs, window, [&app, window, folder] {
    Grab(*window, folder, QStringLiteral("main-window.png"));
    GrabFormatList(*app.ConvertPage(), *window, folder);
    GrabConvertPage(*app.ConvertPage(), *window, folder, [&app, window, folder] {
      GrabAddressRows(*app.ConvertPage(), *window, folder, [&app, window, folder] {
        GrabRowTexts(*app.ConvertPage(), *window, folder,
                     [&app, window, folder] { ContinueTour(app, window, folder); });
      });
    });
  });
}
