// The format and preset lists as a user sees them: pictures by kind of
// format under grey headings, sizes in a red right column, names that stay
// the labels' for a screen reader.
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaItem.h"
#include "catalog/MediaTypes.h"
#include "catalog/gui/FormatComboBox.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <typeinfo>

using tessaly::test::FixturePath;

namespace {

bool WaitUntil(const std::function<bool()>& condition)
{
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 60000)
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool HasRed(const QImage& image, const QRect& area)
{
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor color = image.pixelColor(x, y);
      if (color.red() > 200 && color.green() < 80 && color.blue() < 80)
        return true;
    }
  }
  return false;
}

bool HasInk(const QImage& image, const QRect& area, const QColor& background)
{
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != background)
        return true;
    }
  }
  return false;
}

class FormatLists : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings->Load();
    ASSERT_EQ(m_catalog.Load(QString()), 0);
    m_page = std::make_unique<CConvertPage>(*m_settings, m_catalog);
    m_page->resize(1000, 700);
    m_page->show();
    QApplication::processEvents();
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CConvertPage> m_page;
};

}  // namespace

TEST_F(FormatLists, FormatsShowTheirKindUnderGreyHeadings)
{
  auto* formats = qobject_cast<CFormatComboBox*>(m_page->FormatCombo());
  ASSERT_NE(formats, nullptr);
  EXPECT_NE(formats->ImageList(), nullptr);
  EXPECT_EQ(formats->RightTextColor(), QColor(0xFF, 0, 0));
  EXPECT_GE(formats->RightColumnWidth(), 32);
  QSet<int> kinds;
  int firstFormat = -1;
  for (int i = 0; i < formats->count(); ++i) {
    const CMediaItem* item = formats->ItemAt(i);
    ASSERT_NE(item, nullptr);
    if (formats->IsCategoryAt(i)) {
      EXPECT_EQ(formats->ImageIndexAt(i), -1);
      continue;
    }
    if (firstFormat < 0 && i != formats->currentIndex())
      firstFormat = i;  // not the chosen one: that one is drawn highlighted
    const bool device = item->flags & MEDIA_DEVICE;
    const int expected = device ? 2 : item->GetMediaType() == 2 ? 1 : 0;
    EXPECT_EQ(formats->ImageIndexAt(i), expected) << formats->itemText(i).toStdString();
    kinds << formats->ImageIndexAt(i);
  }
  EXPECT_EQ(kinds, (QSet<int>{0, 1, 2}));

  // Opened: the heading's band starts at the left edge, a format has its
  // picture in the indent and its extension in red at the right.
  formats->showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = formats->view();
  const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = shot.devicePixelRatio();
  const QRect heading = view->visualRect(view->model()->index(0, 0));
  EXPECT_EQ(shot.pixelColor(QPoint(1, heading.center().y()) * ratio), QColor(0xF0, 0xF0, 0xF0));
  const QRect row = view->visualRect(view->model()->index(firstFormat, 0));
  const QColor base = shot.pixelColor(QPoint(row.right() / 2, row.top() + 1) * ratio);
  EXPECT_TRUE(HasInk(shot, QRect(QPoint(2, row.top()) * ratio, QPoint(21, row.bottom()) * ratio), base));
  EXPECT_TRUE(HasRed(shot, QRect(QPoint(row.right() - 40, row.top()) * ratio, row.bottomRight() * ratio)));
  formats->hidePopup();

  // The same lists in Format Settings.
  CFormatSettingsDlg dialog(m_catalog, QStringLiteral("VF_mp4"), QString());
  auto* dialogFormats = dialog.findChild<CFormatComboBox*>(QStringLiteral("formatCombo"));
  ASSERT_NE(dialogFormats, nullptr);
  EXPECT_NE(dialogFormats->ImageList(), nullptr);
  EXPECT_EQ(dialogFormats->RightTextColor(), QColor(0xFF, 0, 0));
}

TEST_F(FormatLists, PresetsShowTheirSizeInARedColumnOnce)
{
  ASSERT_TRUE(m_page->SelectFormat(QStringLiteral("VF_mp4"), QString()));
  auto* presets = qobject_cast<CFormatComboBox*>(m_page->PresetCombo());
  ASSERT_NE(presets, nullptr);
  auto* formats = qobject_cast<CFormatComboBox*>(m_page->FormatCombo());
  // One way of drawing for both lists.
  EXPECT_EQ(typeid(*presets->itemDelegate()), typeid(*formats->itemDelegate()));
  EXPECT_EQ(presets->RightTextColor(), QColor(0xFF, 0, 0));
  EXPECT_GE(presets->RightColumnWidth(), 64);
  int sized = -1;
  for (int i = 0; i < presets->count(); ++i) {
    const QString text = presets->itemText(i);
    EXPECT_FALSE(text.contains(QStringLiteral(" ("))) << text.toStdString();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
      EXPECT_NE(text.left(tab), text.mid(tab + 1)) << text.toStdString();
      if (sized < 0)
        sized = i;
    }
  }
  ASSERT_GE(sized, 0);
  EXPECT_EQ(presets->itemText(presets->count() - 1), QStringLiteral("Custom"));

  // The closed box shows the chosen preset's size in red at its right.
  m_page->SelectPresetItem(sized);
  const QImage shot = presets->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = shot.devicePixelRatio();
  EXPECT_TRUE(HasRed(shot, QRect(QPoint(presets->width() / 2, 0) * ratio,
                                 QPoint(presets->width() - 1, presets->height() - 1) * ratio)));

  // Screen readers hear the labels, and the value without the column tab.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(presets);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Preset"));
  EXPECT_FALSE(face->text(QAccessible::Value).contains(QLatin1Char('\t')));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(formats)->text(QAccessible::Name), m_page->FormatLabel()->text());
}

// This ffmpeg has no AMR encoder: the 3GPP presets that need it show as
// unavailable with the reason, and Start says so instead of running.
TEST_F(FormatLists, PresetsThisFfmpegCannotWriteAreMarkedAndRefused)
{
  ASSERT_TRUE(WaitUntil([this] { return m_page->EncoderTool().known; }));
  if (m_page->EncoderTool().encoders.contains(QStringLiteral("libopencore_amrnb")))
    GTEST_SKIP() << "this ffmpeg can write AMR";
  QStringList messages;
  const MessageSink previous = SetMessageSink([&messages](QWidget*, const QString& text) { messages << text; });

  ASSERT_TRUE(m_page->SelectFormat(QStringLiteral("VF_3gp"), QString()));
  QComboBox* presets = m_page->PresetCombo();
  const QString reason = presets->itemData(presets->currentIndex(), CFormatComboBox::kUnavailableRole).toString();
  EXPECT_TRUE(reason.contains(QStringLiteral("libopencore_amrnb"))) << reason.toStdString();
  EXPECT_EQ(presets->toolTip(), reason);
  EXPECT_EQ(presets->itemData(presets->currentIndex(), Qt::ToolTipRole).toString(), reason);
  // Drawn greyed: no red size in the closed box.
  const QImage shot = presets->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(HasRed(shot, QRect(QPoint(0, 0), shot.size() - QSize(1, 1))));

  m_page->AddFile(FixturePath(QStringLiteral("hls/playlist.m3u8")));
  ASSERT_TRUE(WaitUntil([this] { return m_page->PendingWork() == 0; }));
  ASSERT_EQ(m_page->Model()->Count(), 1);
  m_page->Destination()->SetSameAsInput(false);
  m_page->Destination()->SetText(m_dir.filePath(QStringLiteral("out")), false);
  QTest::mouseClick(m_page->StartButton(), Qt::LeftButton);
  EXPECT_FALSE(m_page->IsRunning());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("libopencore_amrnb"))) << messages[0].toStdString();
  EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("out"))).exists() &&
               !QDir(m_dir.filePath(QStringLiteral("out"))).isEmpty());

  // A preset it can write carries no mark.
  ASSERT_TRUE(m_page->SelectFormat(QStringLiteral("VF_mp4"), QString()));
  EXPECT_TRUE(m_page->ChosenPresetUnavailable().isEmpty());
  SetMessageSink(previous);
}

// Opened in a wide window: a list of about twenty rows under the box, as
// wide as its names and extensions need, whose keys never stop on a heading.
TEST_F(FormatLists, OpenListKeepsToItsRowsAndItsKeysPassTheHeadings)
{
  m_page->resize(1800, 700);
  QApplication::processEvents();
  auto* formats = qobject_cast<CFormatComboBox*>(m_page->FormatCombo());
  ASSERT_NE(formats, nullptr);
  ASSERT_GT(formats->count(), 30);
  formats->showPopup();
  QAbstractItemView* view = formats->view();
  ASSERT_TRUE(WaitUntil([view] { return view->isVisible(); }));
  const int rowHeight = view->sizeHintForRow(1);
  EXPECT_LE(view->viewport()->height(), 21 * rowHeight);
  EXPECT_GE(view->viewport()->height(), 12 * rowHeight);

  // The widest name and the widest extension side by side, and not much more.
  const QFontMetrics metrics(formats->font());
  int names = 0;
  int extensions = 0;
  for (int i = 0; i < formats->count(); ++i) {
    const QStringList parts = formats->itemText(i).split(QLatin1Char('\t'));
    names = std::max(names, metrics.horizontalAdvance(parts[0]));
    if (parts.size() > 1)
      extensions = std::max(extensions, metrics.horizontalAdvance(parts[1]));
  }
  EXPECT_GE(view->viewport()->width(), names + extensions);
  EXPECT_LE(view->viewport()->width(), names + std::max(extensions, formats->RightColumnWidth()) + 80);
  EXPECT_LT(view->window()->width(), formats->width() / 2);
  const int firstFormat = formats->IsCategoryAt(0) ? 1 : 0;
  view->scrollToTop();
  const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = shot.devicePixelRatio();
  const QRect row = view->visualRect(view->model()->index(firstFormat + 1, 0));
  EXPECT_TRUE(HasRed(shot, QRect(row.topLeft() * ratio, row.bottomRight() * ratio)));

  // From the rows around every heading, each key lands on a format.
  QList<int> starts;
  for (int i = 0; i < formats->count(); ++i) {
    if (!formats->IsCategoryAt(i))
      continue;
    for (int near : {i - 1, i + 1})
      if (near >= 0 && near < formats->count() && !formats->IsCategoryAt(near))
        starts << near;
  }
  ASSERT_FALSE(starts.isEmpty());
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
    for (const int start : starts) {
      view->setCurrentIndex(view->model()->index(start, 0));
      QTest::keyClick(view, key);
      EXPECT_FALSE(formats->IsCategoryAt(view->currentIndex().row()))
          << "key " << key << " from row " << start << " landed on " << view->currentIndex().row();
    }
  }
  // Home then Enter chooses the first format.
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(view->currentIndex().row(), firstFormat);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([view] { return !view->isVisible(); }));
  EXPECT_EQ(formats->currentIndex(), firstFormat);
  EXPECT_EQ(static_cast<CMediaItem*>(m_page->ChosenFormat()), formats->ItemAt(firstFormat));

  // Closed, the same keys pass the headings too.
  formats->setFocus();
  for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageUp}) {
    QTest::keyClick(formats, key);
    EXPECT_FALSE(formats->IsCategoryAt(formats->currentIndex())) << "key " << key;
  }
}
