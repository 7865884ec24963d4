// Windows on small screens and large scales: a stored placement comes back
// on the screen, no window shrinks to where its controls are cut, and every
// dialog fits an 800 x 500 screen (title bar included).
#include "DialogTour.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

namespace {

// The client area of a window on an 800 x 500 screen, less a title bar.
constexpr QSize kSmallScreen(800, 470);

QString Describe(const QWidget* widget)
{
  return QStringLiteral("%1 '%2' under '%3' in %4")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
           widget->parentWidget() ? widget->parentWidget()->objectName() : QString(),
           QString::fromLatin1(widget->window()->metaObject()->className()));
}

// Parts that scroll or pop up are allowed to extend beyond what shows.
bool InsideScrollingPart(const QWidget* widget, const QWidget* window)
{
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QComboBox*>(up) ||
        qobject_cast<const QToolBar*>(up))
      return true;
  }
  return false;
}

// No shown control lies outside its parent or is smaller than it needs to show its content.
void ExpectNothingClipped(QWidget* window)
{
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window || !widget->isVisible() || InsideScrollingPart(widget, window))
      continue;
    const QWidget* parent = widget->parentWidget();
    EXPECT_TRUE(parent->rect().contains(widget->geometry()))
        << Describe(widget).toStdString() << " lies outside its parent";
    const QSize needed = widget->minimumSizeHint();
    // A fixed size is the control's own choice (an icon button), not a squeeze.
    const bool fixed = widget->minimumSize() == widget->maximumSize();
    if (needed.isValid() && !fixed && !(qobject_cast<QLabel*>(widget) && static_cast<QLabel*>(widget)->wordWrap())) {
      EXPECT_GE(widget->width(), needed.width()) << Describe(widget).toStdString() << " is cut";
      EXPECT_GE(widget->height(), needed.height()) << Describe(widget).toStdString() << " is cut";
    }
  }
}

QSize MinimumOf(const QWidget& window)
{
  return window.minimumSize().expandedTo(window.minimumSizeHint());
}

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_EQ(m_catalog.Load(QString()), 0);
  }
  CAppSettings& Load()
  {
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings->Load();
    return *m_settings;
  }
  std::unique_ptr<CMainDlg> MainWindow()
  {
    auto window = std::make_unique<CMainDlg>(*m_settings);
    window->SetPageWidget(CMainDlg::kConvertPage, new CConvertPage(*m_settings, m_catalog));
    window->SetPageWidget(CMainDlg::kMergePage, new CMergePage(*m_settings, m_catalog));
    return window;
  }
  void WriteRaw(const char* key, const QVariant& value)
  {
    QSettings raw(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    raw.setValue(QString::fromLatin1(key), value);
  }
  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  QTemporaryDir m_dir;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CAppSettings> m_settings;
};

}  // namespace

TEST_F(ScreenFit, StoredPlacementLargerThanTheScreenComesBackOnIt)
{
  // Stored at a scale of 2 on a larger screen: 1920 x 1080 from the corner.
  WriteRaw("Settings/MainWindow.Left", 300);
  WriteRaw("Settings/MainWindow.Top", 200);
  WriteRaw("Settings/MainWindow.Width", 1920);
  WriteRaw("Settings/MainWindow.Height", 1080);
  Load();
  auto window = MainWindow();
  window->show();
  QApplication::processEvents();
  EXPECT_TRUE(Area().contains(window->frameGeometry())) << window->frameGeometry().width();
  // Start and Close are on the screen.
  for (const char* name : {"startButton", "closeButton"}) {
    QWidget* button = window->PageWidget(CMainDlg::kConvertPage)->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(Area().contains(onScreen)) << name;
  }
}

TEST_F(ScreenFit, MainWindowStopsShrinkingWhereNothingIsCut)
{
  Load();
  auto window = MainWindow();
  const QSize minimum = window->minimumSize();
  EXPECT_LE(minimum.width(), kSmallScreen.width());
  EXPECT_LE(minimum.height(), kSmallScreen.height());
  window->show();
  window->resize(560, 380);
  QApplication::processEvents();
  EXPECT_EQ(window->size(), minimum.expandedTo(QSize(560, 380)));
  window->resize(minimum);
  for (int page : {CMainDlg::kConvertPage, CMainDlg::kMergePage}) {
    window->ShowPage(page);
    QApplication::processEvents();
    SCOPED_TRACE(page);
    ExpectNothingClipped(window.get());
  }
}

TEST_F(ScreenFit, EveryDialogFitsASmallScreenAndCutsNothingAtItsMinimum)
{
  Load();
  ForEachDialog(*m_settings, m_catalog, m_dir.path(), nullptr, [](QDialog& dialog) {
    SCOPED_TRACE(dialog.metaObject()->className());
    const QSize minimum = MinimumOf(dialog);
    EXPECT_LE(minimum.width(), kSmallScreen.width());
    EXPECT_LE(minimum.height(), kSmallScreen.height());
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(Area().contains(dialog.frameGeometry()));
    ExpectNothingClipped(&dialog);
    dialog.resize(minimum);
    QApplication::processEvents();
    ExpectNothingClipped(&dialog);
    dialog.close();
  });
}
