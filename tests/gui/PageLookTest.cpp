// Both pages look like one program: switching tabs changes what the page
// holds, not where its buttons are or how its list and pictures look. And
// every window keeps its frame and buttons on the screen.
#include "app/gui/ConvertPage.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "ui/CXListCtrl.h"
#include "ui/ScreenFit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

QRect PlaceInWindow(const QWidget* widget)
{
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

QImage ToolPicture(const QWidget* page, const QString& text)
{
  for (const QToolButton* button : page->findChildren<QToolButton*>()) {
    if (button->text() == text && qobject_cast<QToolBar*>(button->parentWidget()))
      return button->icon().pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  }
  return {};
}

class PageLook : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings->Load();
    ASSERT_EQ(m_catalog.Load(QString()), 0);
  }
  void Open(const QSize& size = QSize())
  {
    m_window = std::make_unique<CMainDlg>(*m_settings);
    m_convert = new CConvertPage(*m_settings, m_catalog);
    m_window->SetPageWidget(CMainDlg::kConvertPage, m_convert);
    m_merge = new CMergePage(*m_settings, m_catalog);
    m_window->SetPageWidget(CMainDlg::kMergePage, m_merge);
    if (size.isValid())
      m_window->resize(size);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CMainDlg> m_window;
  CConvertPage* m_convert = nullptr;
  CMergePage* m_merge = nullptr;
};

}  // namespace

TEST_F(PageLook, SwitchingTabsKeepsTheButtonRowTheListAndThePictures)
{
  Open();
  m_window->ShowPage(CMainDlg::kConvertPage);
  QApplication::processEvents();
  const QRect convertStart = PlaceInWindow(m_convert->StartButton());
  const QRect convertClose = PlaceInWindow(m_convert->CloseButton());
  m_window->ShowPage(CMainDlg::kMergePage);
  QApplication::processEvents();
  EXPECT_EQ(PlaceInWindow(m_merge->StartButton()), convertStart);
  EXPECT_EQ(PlaceInWindow(m_merge->CloseButton()), convertClose);

  // The same pictures for the same commands, drawn alike for the merge page's own.
  for (const QString& text : {QStringLiteral("Add Folder"), QStringLiteral("Remove"), QStringLiteral("Remove All")}) {
    const QImage convert = ToolPicture(m_convert, text);
    ASSERT_FALSE(convert.isNull()) << text.toStdString();
    EXPECT_EQ(ToolPicture(m_merge, text), convert) << text.toStdString();
  }
  for (const QString& text : {QStringLiteral("Auto Sort"), QStringLiteral("Move Up"), QStringLiteral("Move Down")})
    EXPECT_FALSE(ToolPicture(m_merge, text).isNull()) << text.toStdString();

  // One list style: no frame, the same background and header.
  const auto* convertList = m_convert->findChild<CCXListCtrl*>(QStringLiteral("taskList"));
  const auto* mergeList = m_merge->findChild<CCXListCtrl*>(QStringLiteral("segmentList"));
  ASSERT_TRUE(convertList && mergeList);
  EXPECT_EQ(mergeList->frameShape(), convertList->frameShape());
  EXPECT_EQ(mergeList->palette().color(QPalette::Base), convertList->palette().color(QPalette::Base));
  EXPECT_EQ(mergeList->header()->height(), convertList->header()->height());
  // An empty list spans the page as the other does, with no empty panel beside it.
  EXPECT_EQ(PlaceInWindow(mergeList).left(), PlaceInWindow(convertList).left());
  EXPECT_EQ(PlaceInWindow(mergeList).width(), PlaceInWindow(convertList).width());
}

// Widths stored on a large screen (or at scale 1, seen at scale 2) fit the
// list: no horizontal scroll bar under an empty list.
TEST_F(PageLook, StoredColumnWidthsFitASmallWindow)
{
  m_settings->Merge().SetColumnWidth(2, 700);
  m_settings->Merge().SetColumnWidth(3, 900);
  m_settings->Convert().SetColumnWidth(2, 900);
  m_settings->Convert().SetColumnWidth(3, 900);
  // The smallest window, as a small screen or a large scale leaves it.
  Open(QSize(1, 1));
  const QSize smallest = m_window->size();
  // Then made wider and narrower again by the user: the columns follow.
  for (const QSize& size : {smallest, QSize(1400, 560), smallest}) {
    m_window->resize(size);
    for (const int page : {CMainDlg::kMergePage, CMainDlg::kConvertPage}) {
      m_window->ShowPage(page);
      QApplication::processEvents();
      const auto* list = m_window->PageWidget(page)->findChild<CCXListCtrl*>();
      ASSERT_NE(list, nullptr);
      EXPECT_LE(list->header()->length(), list->viewport()->width() + 1) << "page " << page << " " << size.width();
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "page " << page << " " << size.width();
    }
  }
  // The stored widths stay for a larger window.
  EXPECT_EQ(m_settings->Merge().ColumnWidth(2), 700);
  EXPECT_EQ(m_settings->Convert().ColumnWidth(2), 900);
}

TEST(WindowFrame, FramedWindowsFitTheFreeArea)
{
  const QRect area(0, 0, 800, 500);
  const QMargins title(4, 28, 4, 4);
  const struct {
    QRect client;
    QMargins frame;
    QSize minimum;
    QRect expected;
  } cases[] = {
      // Fits already: unchanged.
      {{100, 100, 400, 300}, title, {0, 0}, {100, 100, 400, 300}},
      // Stored at 1600 x 1000: the frame too fits, the title bar on the screen.
      {{200, 120, 1600, 1000}, title, {0, 0}, {4, 28, 792, 468}},
      // Without a frame (none known yet) the client takes the area.
      {{200, 120, 1600, 1000}, {}, {0, 0}, {0, 0, 800, 500}},
      // Off the bottom right: moved back, frame included.
      {{700, 400, 300, 200}, title, {0, 0}, {496, 296, 300, 200}},
      // Never below the minimum; the title bar stays on the screen.
      {{50, 50, 1000, 700}, title, {900, 600}, {4, 28, 900, 600}},
  };
  for (const auto& c : cases) {
    const QRect fitted = FitClientIntoArea(c.client, c.frame, area, c.minimum);
    EXPECT_EQ(fitted, c.expected) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height();
  }
}
