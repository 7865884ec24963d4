// The program driven from the keyboard and read by a screen reader: keys
// that open the menu and switch pages, a Tab chain that reaches every control
// a mouse can, and a non-empty accessible name on every focusable control of
// the pages and the dialogs.
#include "DialogTour.h"
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "app/gui/TaskListCtrl.h"
#include "app/gui/UpdateProgressDlg.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using tessaly::test::FixturePath;

namespace {

using tessaly::test::WaitFor;

QString Describe(const QWidget* widget)
{
  return QStringLiteral("%1 '%2' under '%3' in %4")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
           widget->parentWidget() ? widget->parentWidget()->objectName() : QString(), widget->window()->objectName());
}

QString NameOf(QObject* object)
{
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(QAccessible::Name) : QString();
}

// A control the mouse can use: the editable field of a combo box counts as
// the box, scroll bars and headers as part of their list.
QWidget* ControlOf(QWidget* widget)
{
  if (!widget)
    return nullptr;
  if (auto* combo = qobject_cast<QComboBox*>(widget->parentWidget()))
    return combo;
  return widget;
}

bool IsMouseControl(QWidget* widget)
{
  if (qobject_cast<QScrollBar*>(widget) || qobject_cast<QHeaderView*>(widget))
    return false;
  if (qobject_cast<QComboBox*>(widget->parentWidget()))
    return false;
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
         qobject_cast<QTabBar*>(widget) || qobject_cast<QSlider*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

QList<QWidget*> VisibleControls(QWidget* window)
{
  QList<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() == window && widget->isVisible() && widget->isEnabled() && IsMouseControl(widget))
      controls << widget;
  }
  return controls;
}

// Every control that can take the focus or be clicked has a name a screen
// reader can say, and no tab from a two-column list in it.
void ExpectNamedControls(QWidget* window)
{
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window || !widget->isVisible())
      continue;
    if (widget->focusPolicy() == Qt::NoFocus && !IsMouseControl(widget))
      continue;
    if (qobject_cast<QScrollBar*>(widget) || widget->parentWidget() == nullptr)
      continue;
    const QString name = NameOf(widget);
    EXPECT_FALSE(name.trimmed().isEmpty()) << Describe(widget).toStdString();
    EXPECT_FALSE(name.contains(QLatin1Char('\t'))) << Describe(widget).toStdString() << " " << name.toStdString();
  }
}

// Presses Tab from the first control until the focus comes round again;
// the controls it visited.
QSet<QWidget*> TabChain(QWidget* window, QWidget* start)
{
  QSet<QWidget*> visited;
  start->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  for (int i = 0; i < 80; ++i) {
    QWidget* focus = ControlOf(QApplication::focusWidget());
    if (!focus || focus->window() != window)
      break;
    visited << focus;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return visited;
}

// Tab stops once in a group of radio buttons; the arrows move within it.
bool ReachedInItsGroup(const QSet<QWidget*>& chain, QWidget* control)
{
  auto* radio = qobject_cast<QRadioButton*>(control);
  if (!radio || !radio->autoExclusive())
    return false;
  for (QWidget* reached : chain) {
    auto* other = qobject_cast<QRadioButton*>(reached);
    if (other && other->autoExclusive() && other->parentWidget() == radio->parentWidget())
      return true;
  }
  return false;
}

void ExpectTabReachesEveryControl(QWidget* window, QWidget* start)
{
  const QSet<QWidget*> chain = TabChain(window, start);
  for (QWidget* control : VisibleControls(window)) {
    EXPECT_TRUE(chain.contains(control) || ReachedInItsGroup(chain, control))
        << "Tab never reaches " << Describe(control).toStdString();
  }
}

// The main window with both pages, shown and active.
class KeyboardAccess : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    m_settings->Load();
    ASSERT_EQ(m_catalog.Load(QString()), 0);
    m_window = std::make_unique<CMainDlg>(*m_settings);
    m_convert = new CConvertPage(*m_settings, m_catalog);
    m_window->SetPageWidget(CMainDlg::kConvertPage, m_convert);
    m_merge = new CMergePage(*m_settings, m_catalog);
    m_window->SetPageWidget(CMainDlg::kMergePage, m_merge);
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
  }
  void TearDown() override { m_window.reset(); }

  // Runs the key presses; while the main menu is open (it runs its own
  // loop), `inMenu` sees it and closes it. Whether it opened.
  bool MenuOpensOn(const std::function<void()>& keys, const std::function<void(QMenu*)>& inMenu = {})
  {
    QMenu* menu = m_window->MainMenu();
    bool opened = false;
    auto* watch = new QTimer(m_window.get());
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, m_window.get(), [&, watch] {
      if (!menu->isVisible())
        return;
      watch->stop();
      opened = true;
      if (inMenu)
        inMenu(menu);
      if (menu->isVisible())
        menu->close();
    });
    watch->start();
    keys();
    // Alt opens the menu from a queued call: everything the keys posted is
    // handled here, the menu (if it opens) running its loop inside.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    delete watch;
    // Back from the menu's loop: the window has its keys again.
    EXPECT_TRUE(WaitFor([menu] { return !menu->isVisible() && !QApplication::activePopupWidget(); }));
    return opened;
  }
  QWidget* Focus() const { return QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(); }
  // Back to the main window after a menu or a dialog, as the window manager does.
  void Reactivate()
  {
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CMainDlg> m_window;
  CConvertPage* m_convert = nullptr;
  CMergePage* m_merge = nullptr;
};

}  // namespace

TEST_F(KeyboardAccess, F10AndAltOpenTheMainMenu)
{
  m_convert->FormatCombo()->setFocus();
  // F10 opens it on its first command; Enter chooses that.
  QString active;
  EXPECT_TRUE(MenuOpensOn([this] { QTest::keyClick(Focus(), Qt::Key_F10); },
                          [&](QMenu* menu) {
                            EXPECT_TRUE(WaitFor([menu] { return menu->activeAction() != nullptr; }));
                            active = menu->activeAction() ? menu->activeAction()->text() : QString();
                            QTest::keyClick(menu, Qt::Key_Return);
                          }));
  EXPECT_EQ(active, QStringLiteral("Always On Top"));
  EXPECT_TRUE(m_settings->AlwaysOnTop());

  // Alt on its own opens it; Alt held for another key does not.
  EXPECT_TRUE(MenuOpensOn([this] { QTest::keyClick(Focus(), Qt::Key_Alt); }));
  EXPECT_FALSE(MenuOpensOn([this] { QTest::keyClick(Focus(), Qt::Key_O, Qt::AltModifier); }));
  // The main menu's commands show their keys and answer them with the menu closed.
  for (QAction* action : m_window->MainMenu()->actions()) {
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
  }
  Reactivate();
  QTest::keyClick(Focus(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([this] { return !m_settings->AlwaysOnTop(); }));
}

TEST_F(KeyboardAccess, CtrlTabSwitchesPagesAndTabReachesEveryControl)
{
  QTest::keyClick(Focus(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(m_window->CurrentPage(), CMainDlg::kMergePage);
  QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(m_window->CurrentPage(), CMainDlg::kConvertPage);
  // The tab strip changes pages with the arrow keys.
  m_window->Tabs()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(m_window->Tabs(), Qt::Key_Right);
  EXPECT_EQ(m_window->CurrentPage(), CMainDlg::kMergePage);
  QTest::keyClick(m_window->Tabs(), Qt::Key_Left);
  EXPECT_EQ(m_window->CurrentPage(), CMainDlg::kConvertPage);

  const QSet<QWidget*> chain = TabChain(m_window.get(), m_window->Tabs());
  EXPECT_TRUE(chain.contains(m_window->MenuButton()));
  EXPECT_TRUE(
      chain.contains(m_convert->findChild<QWidget*>(QStringLiteral("toolButton%1").arg(CConvertPage::kCmdAddFiles))));
  ExpectTabReachesEveryControl(m_window.get(), m_window->Tabs());
  // The hidden page is not in the way.
  for (QWidget* widget : chain)
    EXPECT_FALSE(m_merge->isAncestorOf(widget)) << Describe(widget).toStdString();

  m_window->ShowPage(CMainDlg::kMergePage);
  ExpectTabReachesEveryControl(m_window.get(), m_window->Tabs());

  // Every command of a page has a key shown in its menu or tooltip.
  m_window->ShowPage(CMainDlg::kConvertPage);
  for (int command :
       {CConvertPage::kCmdAddFiles, CConvertPage::kCmdAddFolder, CConvertPage::kCmdRemove, CConvertPage::kCmdRemoveAll,
        CConvertPage::kCmdSelectAll, CConvertPage::kCmdPlayDestination, CConvertPage::kCmdOpenDestinationFolder,
        CConvertPage::kCmdRenameDestination, CConvertPage::kCmdPlayAllDestination, CConvertPage::kCmdPlaySource,
        CConvertPage::kCmdOpenSourceFolder, CConvertPage::kCmdMediaInfo, CConvertPage::kCmdConversionSettings}) {
    QAction* action = m_convert->CommandAction(command);
    EXPECT_TRUE(!action->shortcut().isEmpty() || action->text().contains(QLatin1Char('\t'))) << command;
  }
}

TEST_F(KeyboardAccess, CommandKeysAnswerOnTheShownPageOnly)
{
  int convertAdds = 0;
  int mergeAdds = 0;
  QObject::connect(m_convert->CommandAction(CConvertPage::kCmdAddFiles), &QAction::triggered, m_window.get(),
                   [&] { ++convertAdds; });
  QObject::connect(m_merge->CommandAction(CMergePage::kCmdAddFiles), &QAction::triggered, m_window.get(),
                   [&] { ++mergeAdds; });
  // The file dialogs the commands open are closed as soon as they show.
  auto* closer = new QTimer(m_window.get());
  QObject::connect(closer, &QTimer::timeout, m_window.get(), [] {
    if (QWidget* modal = QApplication::activeModalWidget())
      modal->close();
  });
  closer->start(20);
  m_window->Tabs()->setFocus();
  QTest::keyClick(m_window->Tabs(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(convertAdds, 1);
  EXPECT_EQ(mergeAdds, 0);
  Reactivate();
  QTest::keyClick(Focus(), Qt::Key_F6);
  ASSERT_EQ(m_window->CurrentPage(), CMainDlg::kMergePage);
  ASSERT_TRUE(m_window->isActiveWindow());
  QTest::keyClick(Focus(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(convertAdds, 1);
  EXPECT_EQ(mergeAdds, 1);
  delete closer;
}

TEST_F(KeyboardAccess, PagesNameEveryControlAndHideTheHiddenOne)
{
  EXPECT_EQ(NameOf(m_window->MenuButton()), QStringLiteral("Main Menu"));
  EXPECT_EQ(NameOf(m_merge), QStringLiteral("Merge segment files"));
  // The format list is named by its label, its value is the chosen format without the column tab.
  QAccessibleInterface* format = QAccessible::queryAccessibleInterface(m_convert->FormatCombo());
  EXPECT_EQ(format->text(QAccessible::Name), m_convert->FormatLabel()->text());
  EXPECT_FALSE(format->text(QAccessible::Value).contains(QLatin1Char('\t')));
  EXPECT_FALSE(format->text(QAccessible::Value).isEmpty());
  ExpectNamedControls(m_window.get());
  m_window->ShowPage(CMainDlg::kMergePage);
  ExpectNamedControls(m_window.get());

  // A row on the convert page, then the merge page in front: nothing of the
  // convert page reports itself as showing, its rows included.
  m_window->ShowPage(CMainDlg::kConvertPage);
  m_convert->AddFile(FixturePath(QStringLiteral("hls/playlist.m3u8")));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0; }));
  ASSERT_EQ(m_convert->Model()->Count(), 1);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_convert->List());
  ASSERT_GT(list->childCount(), 0);
  EXPECT_FALSE(list->child(list->childCount() - 1)->state().invisible);
  m_window->ShowPage(CMainDlg::kMergePage);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(m_convert)->state().invisible);
  for (int i = 0; i < list->childCount(); ++i)
    EXPECT_TRUE(list->child(i)->state().invisible) << i;
}

TEST_F(KeyboardAccess, EveryDialogNamesItsControlsAndTabReachesThem)
{
  ForEachDialog(*m_settings, m_catalog, m_dir.path(), m_window.get(), [](QDialog& dialog) {
    SCOPED_TRACE(dialog.metaObject()->className());
    dialog.show();
    QApplication::processEvents();
    ExpectNamedControls(&dialog);
    const QList<QWidget*> controls = VisibleControls(&dialog);
    if (!controls.isEmpty())
      ExpectTabReachesEveryControl(&dialog, controls.first());
    dialog.close();
  });

  // The update check's texts are the names of its labels once it has ended.
  CUpdateInfo info;
  info.currentVersion = QStringLiteral("7.1.0");
  CUpdateProgressDlg progress(info, m_window.get(), [](CUpdateInfo& result, const std::atomic<int>*) {
    result.latestVersion = result.currentVersion;
    result.result = CUpdateInfo::kSameVersion;
  });
  progress.show();
  auto* status = progress.findChild<QLabel*>(QStringLiteral("updateStatusLabel"));
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(WaitFor([&] { return status->text() != QStringLiteral("Checking..."); }));
  ExpectNamedControls(&progress);
  EXPECT_EQ(NameOf(status), status->text());
  progress.close();
}
