// Adds many playlists to the convert page under the offscreen platform and
// prints the longest stall of the event loop while the rows are read, the
// time until every row is read (and until every row shows its picture), the
// peak memory, and the time of ffprobe run on the same playlists one after
// another, for comparison.
//   convert_page_bench [COUNT] [--no-ffprobe]     default 1000
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

long PeakKiB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  // Private settings and data: the benchmark never touches the user's own.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    qputenv(name, home.path().toLocal8Bit());
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

  // One small playlist, copied under many names that share its segments.
  const QDir folder(home.path());
  QProcess ffmpeg;
  ffmpeg.setWorkingDirectory(folder.path());
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"),
                                          QStringLiteral("-loglevel"),
                                          QStringLiteral("error"),
                                          QStringLiteral("-f"),
                                          QStringLiteral("lavfi"),
                                          QStringLiteral("-i"),
                                          QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"),
                                          QStringLiteral("-c:v"),
                                          QStringLiteral("libx264"),
                                          QStringLiteral("-preset"),
                                          QStringLiteral("ultrafast"),
                                          QStringLiteral("-f"),
                                          QStringLiteral("hls"),
                                          QStringLiteral("-hls_time"),
                                          QStringLiteral("2"),
                                          QStringLiteral("-hls_list_size"),
                                          QStringLiteral("0"),
                                          QStringLiteral("-hls_playlist_type"),
                                          QStringLiteral("vod"),
                                          QStringLiteral("base.m3u8")});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg could not make the sample playlist\n");
    return 1;
  }
  QStringList playlists;
  for (int i = 0; i < count; ++i) {
    const QString path = folder.filePath(QStringLiteral("list%1.m3u8").arg(i, 4, 10, QLatin1Char('0')));
    QFile::copy(folder.filePath(QStringLiteral("base.m3u8")), path);
    playlists << path;
  }

  CAppSettings settings(folder.filePath(QStringLiteral("settings.ini")));
  settings.Load();
  CMediaFormatCatalog catalog;
  catalog.Load(QString());
  CConvertPage page(settings, catalog);
  page.resize(1000, 700);
  page.show();
  // The window settles first, as a user's has before they add anything: with
  // a screen reader, the accessibility bridge connects in these turns.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const long baseKiB = PeakKiB();

  // A 5 ms heartbeat: any gap beyond it is time the event loop could not run.
  QElapsedTimer beat;
  QElapsedTimer total;
  qint64 longest = 0;
  QTimer heart;
  heart.setInterval(5);
  QObject::connect(&heart, &QTimer::timeout, [&] {
    if (beat.isValid()) {
      const qint64 gap = beat.elapsed() - 5;
      if (gap > 30 && qEnvironmentVariableIsSet("BENCH_TRACE"))
        std::fprintf(stderr, "stall of %lld ms at %.1f s\n", static_cast<long long>(gap), total.elapsed() / 1000.0);
      longest = std::max(longest, gap);
    }
    beat.restart();
  });
  total.start();
  heart.start();
  QElapsedTimer addClock;
  addClock.start();
  page.AddPaths(playlists, QString(), false);
  qint64 readMs = -1;
  QTimer done;
  done.setInterval(20);
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (readMs < 0 && page.Model()->Count() > 0 && page.Model()->ReadingCount() == 0)
      readMs = total.elapsed();
    if (page.PendingWork() == 0)
      QCoreApplication::exit(0);
  });
  done.start();
  app.exec();
  const qint64 allMs = total.elapsed();
  heart.stop();

  // The tool a user would run by hand, on the same playlists one after another.
  qint64 probeMs = -1;
  if (!QCoreApplication::arguments().contains(QStringLiteral("--no-ffprobe"))) {
    QElapsedTimer probeClock;
    probeClock.start();
    for (const QString& playlist : playlists) {
      QProcess probe;
      probe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), playlist});
      probe.waitForFinished(60000);
    }
    probeMs = probeClock.elapsed();
  }

  std::printf("rows added:               %d (%d left out)\n", page.Model()->Count(), count - page.Model()->Count());
  std::printf("time until every row read: %.1f s\n", readMs / 1000.0);
  std::printf("time until every picture:  %.1f s\n", allMs / 1000.0);
  if (probeMs >= 0)
    std::printf("ffprobe one after another: %.1f s (rows read in %.2f of it; target: 0.5)\n", probeMs / 1000.0,
                double(readMs) / double(probeMs));
  // Whether a screen reader's bridge was taking the events (see a11y_bench.sh).
  std::printf("accessibility:             %s\n", QAccessible::isActive() ? "on" : "off");
  std::printf("longest event-loop stall:  %lld ms (target: 50 ms)\n", static_cast<long long>(longest));
  std::printf("peak memory:               %.1f MB (%.1f MB before adding; target: 150 MB)\n", PeakKiB() / 1024.0,
              baseKiB / 1024.0);
  return 0;
}
