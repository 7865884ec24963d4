// The texts of a convert row at the widths a user meets: the state, the
// percentage and the time left always show, the details are never cut to
// "1...", and an address keeps its host and its file name.
#include "app/ConvertTaskModel.h"
#include "app/RowTextLayout.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/TaskListCtrl.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>

#include <functional>

using tessaly::test::FixturePath;

namespace {

// Polls `condition` between slices of event handling, so work that finishes through the event loop
// can make it true. It is tested before the first slice, so a condition that already holds returns
// at once; after 60 seconds the result is false and the caller's ASSERT_TRUE ends the test.
bool WaitUntil(const std::function<bool()>& condition)
{
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 60000)
      return false;
    // The 20 ms is an upper limit, not a sleep: the call returns early when no events are left,
    // and the loop tests the condition again.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

const QString kAddress = QStringLiteral("http://127.0.0.1:8080/archive/streams/2024/evening/vod.m3u8");

}  // namespace

TEST(RowTexts, LocationsKeepTheirHostAndFileName)
{
  const QFontMetrics metrics(QApplication::font());
  const QString ellipsis = QStringLiteral("\u2026");
  // Each case checks the two ends that must survive the cut. At 1000 the text fits exactly, so
  // both ends are the whole address; at 700 the scheme still stands before the host, and at 500 it
  // has been given up as well.
  const struct {
    QString text;
    int width;  // in widths of the text itself, thousandths
    QString expectedStart;
    QString expectedEnd;
  } cases[] = {
      {kAddress, 1000, kAddress, kAddress},
      {kAddress, 700, QStringLiteral("http://127.0.0.1:8080/") + ellipsis, QStringLiteral("/vod.m3u8")},
      {kAddress, 500, QStringLiteral("127.0.0.1:8080/") + ellipsis, QStringLiteral("vod.m3u8")},
      {QStringLiteral("/home/ana/Videos/Holidays/2024/evening/harbour_walk.m3u8"), 600,
       QStringLiteral("/home/") + ellipsis, QStringLiteral("/harbour_walk.m3u8")},
      {QStringLiteral("https://cdn.example.org/vod/2024/season/master.m3u8?token=a/b"), 850,
       QStringLiteral("https://cdn.example.org/") + ellipsis, QStringLiteral("/master.m3u8?token=a/b")},
  };
  for (const auto& c : cases) {
    // Measuring in the current font keeps the cases independent of it: a text 600 pixels wide with
    // 700 thousandths gets 420 pixels. The division rounds down.
    const int width = metrics.horizontalAdvance(c.text) * c.width / 1000;
    const QString shown = ElideLocation(c.text, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.expectedStart)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.expectedEnd)) << shown.toStdString();
  }
  // Too narrow for the whole name: the host stays and the name keeps its ends.
  const QString narrow =
      ElideLocation(kAddress, metrics, metrics.horizontalAdvance(QStringLiteral("127.0.0.1:8080/xx/vod.m3")));
  EXPECT_TRUE(narrow.startsWith(QStringLiteral("127.0.0.1:8080/"))) << narrow.toStdString();
}

TEST(RowTexts, StatusBreaksBetweenItsParts)
{
  const QFontMetrics metrics(QApplication::font());
  const QString dot = QStringLiteral(" \u00b7 ");
  const QString status =
      QStringLiteral("Converting 1%") + dot + QStringLiteral("pass 1 of 2") + dot + QStringLiteral("9:51 left");
  EXPECT_EQ(StatusLines(status, metrics, metrics.horizontalAdvance(status)), QStringList{status});
  // Ten pixels short of the full width is enough to force a break. The checks below fix only the
  // start of the first line and the end of the second, so the pass may stand on either.
  const QStringList two = StatusLines(status, metrics, metrics.horizontalAdvance(status) - 10);
  ASSERT_EQ(two.size(), 2);
  EXPECT_TRUE(two[0].startsWith(QStringLiteral("Converting 1%")));
  EXPECT_TRUE(two[1].endsWith(QStringLiteral("9:51 left")));
  // Narrow: the pass is what gives way; the state, percentage and time left stay whole.
  const int narrow = metrics.horizontalAdvance(QStringLiteral("Converting 1%")) + 4;
  EXPECT_EQ(StatusLines(status, metrics, narrow),
            (QStringList{QStringLiteral("Converting 1%"), QStringLiteral("9:51 left")}));
}

namespace {

// The parameter is the page's width in pixels. Every test starts with a fresh page holding one row
// that has been read; a failed ASSERT in SetUp keeps the test body from running, so the tests can
// use row 0 without checking it.
class RowTextsOnPage : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings->Load();
    ASSERT_EQ(m_catalog.Load(QString()), 0);
    // The page as the main window holds it at its default width, or narrowed;
    // held by a window the small test screen may narrow, not the page itself.
    m_page = new CConvertPage(*m_settings, m_catalog, &m_host);
    m_page->resize(GetParam(), 510);
    m_host.show();
    m_page->show();
    m_page->AddFile(FixturePath(QStringLiteral("hls/playlist.m3u8")));
    // The tests write into the row's view by hand, so reading must be over first; a result
    // arriving later could replace their values.
    ASSERT_TRUE(WaitUntil([this] { return m_page->PendingWork() == 0; }));
    ASSERT_EQ(m_page->Model()->Count(), 1);
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  // Owns the page as its child. Members are destroyed in reverse order, so the page goes before
  // the catalog and the settings it was given; keep the host declared after them.
  QWidget m_host;
  CConvertPage* m_page = nullptr;
};

}  // namespace

TEST_P(RowTextsOnPage, ARunningRowShowsItsStateAndDetailsWhole)
{
  ConvertRow* row = m_page->Model()->Row(0);
  TaskRowView& view = row->view;
  // No conversion runs here: the view is filled in as for a batch at 1 of 100. The percentage
  // appears separately in the progress numbers, `percentText` and `statusText`, so change them
  // together.
  view.running = true;
  view.image = 101;
  view.progressMode = 11;
  view.progressDone = 1;
  view.progressTotal = 100;
  view.percentText = QStringLiteral("1%");
  view.statusText = QStringLiteral("Converting 1% \u00b7 9:51 left");
  view.inputSize = QStringLiteral("245,760 KB");
  view.inputDuration = QStringLiteral("1:02:03");
  view.inputDimensions = QStringLiteral("1920 x 1080");
  view.outputName = QStringLiteral("A long evening walk along the harbour.mp4");
  view.outputSize = QStringLiteral("12,345 KB");
  view.outputDuration = QStringLiteral("0:01:35 / 1:02:03");
  m_page->Model()->RefreshRow(0);
  QApplication::processEvents();
  CTaskListCtrl* list = m_page->List();

  // Joining the lines with a space lets a phrase be found even when it was broken at a space
  // between two lines.
  const QString status = list->ShownTexts(0, CConvertTaskModel::kColumnStatus).join(QLatin1Char(' '));
  EXPECT_TRUE(status.contains(QStringLiteral("Converting 1%"))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("9:51 left"))) << status.toStdString();
  EXPECT_FALSE(status.contains(QStringLiteral("\u2026"))) << status.toStdString();

  for (const int column : {CConvertTaskModel::kColumnInput, CConvertTaskModel::kColumnOutput}) {
    const QStringList card = list->ShownTexts(0, column);
    // Without this, a card showing only its name would pass the ellipsis check below on an empty
    // string.
    ASSERT_GE(card.size(), 2);
    // Entry 0 is the name, which may be shortened at these widths; only the entries after it have
    // to be whole.
    const QString details = card.mid(1).join(QLatin1Char(' '));
    EXPECT_FALSE(details.contains(QStringLiteral("\u2026"))) << details.toStdString();
    if (column == CConvertTaskModel::kColumnInput) {
      EXPECT_TRUE(details.contains(QStringLiteral("1:02:03"))) << details.toStdString();
      EXPECT_TRUE(details.contains(QStringLiteral("1920 x 1080"))) << details.toStdString();
    } else {
      EXPECT_TRUE(details.contains(QStringLiteral("0:01:35 / 1:02:03"))) << details.toStdString();
    }
  }
}

TEST_P(RowTextsOnPage, AnAddressKeepsItsHostAndItsNameWithTheWholeInTheTooltip)
{
  ConvertRow* row = m_page->Model()->Row(0);
  row->view.inputName = kAddress;
  m_page->Model()->RefreshRow(0);
  CTaskListCtrl* list = m_page->List();
  const QString name = list->ShownTexts(0, CConvertTaskModel::kColumnInput).value(0);
  EXPECT_TRUE(name.contains(QStringLiteral("127.0.0.1:8080"))) << name.toStdString();
  EXPECT_TRUE(name.endsWith(QStringLiteral("vod.m3u8"))) << name.toStdString();

  // The whole of it is a hover away.
  const QRect card = list->CardLayout(0, CConvertTaskModel::kColumnInput).name;
  // The event goes straight to the viewport, so the test needs no real pointer; it carries the
  // same point in viewport and in screen coordinates.
  QHelpEvent hover(QEvent::ToolTip, card.center(), list->viewport()->mapToGlobal(card.center()));
  QApplication::sendEvent(list->viewport(), &hover);
  ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
  // Only `inputName` was replaced above, so the tooltip is expected to show the row's path, still
  // the fixture file, and not the address.
  EXPECT_EQ(QToolTip::text(), row->path);
  // The tooltip is shared by the whole application; left open, it would satisfy the next run's
  // wait before that run's own tooltip came up.
  QToolTip::hideText();
}

// Two tests at two widths make four runs; the suffix /0 stands for 960 and /1 for 800.
INSTANTIATE_TEST_SUITE_P(Widths, RowTextsOnPage, ::testing::Values(960, 800));

namespace {

// The columns of the picture rectangle that are not the black around a thumbnail.
QRect DrawnPicture(const QImage& shot, const QRect& area)
{
  // Starts null and grows to the bounding box of all bright pixels, so dark spots inside the
  // picture do no harm. It stays null when nothing bright is found.
  QRect drawn;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor color = shot.pixelColor(x, y);
      // The sum runs from 0 to 765, and the margin lets near-black count as border: (20, 20, 20)
      // gives 60 and is skipped, (21, 20, 20) gives 61 and counts.
      if (color.red() + color.green() + color.blue() > 60)
        drawn |= QRect(x, y, 1, 1);
    }
  }
  return drawn;
}

}  // namespace

// A video whose pixels are twice as wide as high is shown at its shape in
// the row's thumbnail, not squeezed to its stored one.
TEST(RowPictures, NonSquarePixelsShowAtTheirShape)
{
  QTemporaryDir dir;
  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  settings.Load();
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  CConvertPage page(settings, catalog);
  page.resize(960, 510);
  page.show();
  page.AddFile(FixturePath(QStringLiteral("hls_sar/playlist.m3u8")));
  ASSERT_TRUE(WaitUntil([&page] { return page.PendingWork() == 0; }));
  ASSERT_EQ(page.Model()->Count(), 1);
  const TaskRowView& view = page.Model()->Row(0)->view;
  ASSERT_FALSE(view.inputThumbnail.isNull());
  // 640 / 240 is about 2.67. Ignoring the double-width pixels would give half of that, about 1.33,
  // far outside the tolerance.
  EXPECT_NEAR(view.inputAspect, 640.0 / 240.0, 0.01);

  CTaskListCtrl* list = page.List();
  const QRect picture = list->CardLayout(0, CConvertTaskModel::kColumnInput).picture;
  const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = shot.devicePixelRatio();
  // The layout is in logical pixels but the grabbed image is in device pixels: at a ratio of 2 the
  // point (10, 4) is found at (20, 8).
  const QRect drawn = DrawnPicture(shot, QRect(picture.topLeft() * ratio, picture.bottomRight() * ratio));
  // Also protects the division below, since a null rectangle has a height of 0.
  ASSERT_FALSE(drawn.isEmpty());
  // 8:3 in the 16:9 box: the whole width, three eighths of it high.
  EXPECT_NEAR(double(drawn.width()) / drawn.height(), 640.0 / 240.0, 0.15) << drawn.width() << " x " << drawn.height();
}
