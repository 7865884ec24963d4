// Adds 5 000 segment files to the merge page under the offscreen platform and
// prints the longest stall of the event loop, the sort time and the peak memory.
//   merge_page_bench [COUNT] [REAL_SEGMENT]
// REAL_SEGMENT (a .ts file) is copied as the first segment so that the
// picture is really extracted; the others hold a few null transport packets.
#include "app/gui/MergePage.h"
#include "app/gui/SegmentListModel.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Measures the longest gap between ticks of a fast timer: what the user feels as a freeze.
class StallMeter final {
 public:
  StallMeter()
  {
    m_clock.start();
    m_timer.setInterval(2);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.elapsed();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
    m_timer.start();
  }
  void Reset()
  {
    m_last = m_clock.elapsed();
    m_longest = 0;
  }
  qint64 Longest() const { return m_longest; }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

void Spin(int ms)
{
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// BENCH_TRACE: names every event that takes 10 ms or more.
class SlowEventApp final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override
  {
    if (!m_trace)
      return QApplication::notify(receiver, event);
    QElapsedTimer clock;
    clock.start();
    const int type = event->type();
    const bool result = QApplication::notify(receiver, event);
    if (clock.elapsed() >= 10)
      std::printf("  slow event %d to %s (%s): %lld ms\n", type, receiver->metaObject()->className(),
                  qPrintable(receiver->objectName()), static_cast<long long>(clock.elapsed()));
    return result;
  }
  bool m_trace = qEnvironmentVariableIsSet("BENCH_TRACE");
};

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  SlowEventApp app(argc, argv);
  const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
  const QString real = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("stream"));
  QDir().mkpath(folder);
  QByteArray nullPacket(188, char(0xff));
  nullPacket[0] = 0x47;
  nullPacket[1] = 0x1f;
  nullPacket[2] = char(0xff);
  nullPacket[3] = 0x10;
  const QByteArray nullPackets = nullPacket.repeated(8);
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("%1/part-%2.ts").arg(folder).arg(i);
    if (i == 0 && !real.isEmpty()) {
      QFile::copy(real, path);
    } else {
      // Null packets: a transport stream to the added-file check, so the row stays.
      QFile file(path);
      if (file.open(QIODevice::WriteOnly))
        file.write(nullPackets);
    }
    paths << path;
  }
  // The order a file dialog or a drop hands them over in: not the merge order.
  std::shuffle(paths.begin(), paths.end(), std::mt19937(7));

  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  CMediaFormatCatalog catalog;
  CMergePage page(settings, catalog);
  page.resize(1000, 640);
  page.show();
  StallMeter meter;
  // The window settles first; with a screen reader, the accessibility bridge connects in these turns.
  Spin(500);

  meter.Reset();
  bool pictured = false;
  QObject::connect(&page, &CMergePage::pictureSettled, [&] { pictured = true; });
  QElapsedTimer clock;
  clock.start();
  page.AddPaths(paths);
  const qint64 addMs = clock.elapsed();
  while (!pictured && clock.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  const qint64 pictureMs = clock.elapsed();
  Spin(300);
  const qint64 stall = meter.Longest();

  CSegmentListModel model;
  clock.restart();
  model.Append(paths);
  const qint64 appendMs = clock.elapsed();
  clock.restart();
  model.AutoSort();
  const qint64 sortMs = clock.elapsed();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("segments added:            %d\n", page.Model()->Count());
  std::printf("add (rows + sort + names): %lld ms\n", static_cast<long long>(addMs));
  std::printf("rows of %d files:         %lld ms\n", count, static_cast<long long>(appendMs));
  std::printf("sort of %d rows:         %lld ms (target under 100 ms)\n", count, static_cast<long long>(sortMs));
  std::printf("picture shown after:       %lld ms (%s)\n", static_cast<long long>(pictureMs),
              page.HasPicture() ? "shown" : "none");
  // Whether a screen reader's bridge was taking the events (see a11y_bench.sh).
  std::printf("accessibility:             %s\n", QAccessible::isActive() ? "on" : "off");
  std::printf("longest event-loop stall:  %lld ms (target under 50 ms)\n", static_cast<long long>(stall));
  std::printf("peak memory:               %ld MB\n", usage.ru_maxrss / 1024);
  return 0;
}
