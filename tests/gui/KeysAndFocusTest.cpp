// The main window under the keyboard: one command per key, a Tab order that
// follows the layout, focus that shows, the row menu on Shift+F10 and a
// default button that stays put.
#include "app/ConvertTaskModel.h"
#include "app/gui/AboutDlg.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MainDlg.h"
#include "app/gui/MergePage.h"
#include "app/gui/PauseButton.h"
#include "app/gui/SegmentListCtrl.h"
#include "app/gui/SegmentListModel.h"
#include "app/gui/TaskListCtrl.h"
#include "catalog/MediaFormatCatalog.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using tessaly::test::FixturePath;
using tessaly::test::WaitFor;

namespace {

QString Describe(const QObject* object)
{
  QString text = QString::fromLatin1(object->metaObject()->className()) + u" '"_s + object->objectName() + u"'"_s;
  if (auto* action = qobject_cast<const QAction*>(object))
    text += u" \""_s + action->text() + u"\""_s;
  return text;
}

// The keys that answer while the window shows as it is: an action counts
// when a widget it was added to shows (menus only show what is added
// elsewhere), a shortcut when its widget shows.
QMap<QString, QStringList> LiveKeys(QWidget* window)
{
  QMap<QString, QStringList> owners;
  for (QAction* action : window->findChildren<QAction*>()) {
    bool live = false;
    for (QObject* object : action->associatedObjects()) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget && !qobject_cast<QMenu*>(widget) && widget->window() == window && widget->isVisible())
        live = true;
    }
    if (!live || !action->isEnabled())
      continue;
    for (const QKeySequence& key : action->shortcuts())
      owners[key.toString()] << Describe(action);
  }
  for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
    auto* widget = qobject_cast<QWidget*>(shortcut->parent());
    if (!shortcut->isEnabled() || !widget || !widget->isVisible())
      continue;
    for (const QKeySequence& key : shortcut->keys())
      owners[key.toString()] << Describe(shortcut);
  }
  return owners;
}

QWidget* ControlOf(QWidget* widget)
{
  if (widget && qobject_cast<QComboBox*>(widget->parentWidget()))
    return widget->parentWidget();
  return widget;
}

// The main window with both pages, shown and active, on settings of its own.
class KeysAndFocus : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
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
    m_previousSink = SetMessageSink([this](QWidget*, const QString& text) { m_messages << text; });
    // Every modal window that opens is noted by its title and closed.
    m_closer = std::make_unique<QTimer>();
    QObject::connect(m_closer.get(), &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window.get()) {
        m_opened << (modal->objectName().isEmpty() ? modal->windowTitle() : modal->objectName());
        modal->close();
      }
    });
    m_closer->start(20);
  }
  void TearDown() override
  {
    m_closer.reset();
    SetMessageSink(m_previousSink);
    m_window.reset();
  }

  QWidget* Focus() const { return QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(); }

  // Tab from the page tabs until the focus comes round to them again.
  QList<QWidget*> TabWalk()
  {
    QList<QWidget*> walk;
    m_window->Tabs()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < 60; ++i) {
      QWidget* focus = ControlOf(QApplication::focusWidget());
      if (!focus || (i > 0 && focus == m_window->Tabs()))
        break;
      walk << focus;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return walk;
  }

  // What Tab should visit: the controls in the order of the screen, those
  // that cannot take the focus now left out.
  static QList<QWidget*> Reachable(const QList<QWidget*>& controls)
  {
    QList<QWidget*> reachable;
    for (QWidget* control : controls) {
      if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
        reachable << control;
    }
    return reachable;
  }

  static QStringList Names(const QList<QWidget*>& widgets)
  {
    QStringList names;
    for (QWidget* widget : widgets)
      names << Describe(widget);
    return names;
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CMainDlg> m_window;
  CConvertPage* m_convert = nullptr;
  CMergePage* m_merge = nullptr;
  MessageSink m_previousSink;
  QStringList m_messages;
  QStringList m_opened;
  std::unique_ptr<QTimer> m_closer;
};

}  // namespace

TEST_F(KeysAndFocus, NoTwoCommandsShareAKeyInOneWindow)
{
  // With a row, so that the row commands are enabled as well.
  m_convert->AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0 && m_convert->Model()->Count() == 1; }));
  m_convert->List()->SelectRow(0);
  m_convert->UpdateCommands();
  for (int page : {CMainDlg::kConvertPage, CMainDlg::kMergePage}) {
    SCOPED_TRACE(page);
    m_window->ShowPage(page);
    QApplication::processEvents();
    const QMap<QString, QStringList> owners = LiveKeys(m_window.get());
    EXPECT_FALSE(owners.isEmpty());
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
      EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(u", "_s).toStdString();
    }
  }

  // Ctrl+U is Add URL's, from the list as from anywhere else on the page.
  m_window->ShowPage(CMainDlg::kConvertPage);
  int updateChecks = 0;
  QObject::connect(m_window->CommandAction(CMainDlg::kCmdCheckUpdates), &QAction::triggered, m_window.get(),
                   [&] { ++updateChecks; });
  m_convert->List()->setFocus();
  QTest::keyClick(m_convert->List(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(m_opened, QStringList{u"addUrlDialog"_s});
  EXPECT_EQ(updateChecks, 0);
  m_window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
  m_opened.clear();
  QTest::keyClick(Focus(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(updateChecks, 1);
  EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(KeysAndFocus, TabFollowsTheLayoutOnBothPages)
{
  QList<QWidget*> convert{m_window->Tabs(), m_window->MenuButton()};
  for (QAction* action : m_convert->ToolBar()->actions())
    convert << m_convert->ToolBar()->widgetForAction(action);
  convert << m_convert->List() << m_convert->FormatCombo() << m_convert->PresetCombo() << m_convert->AdvancedButton()
          << m_convert->Destination()->TabStops() << m_convert->DeleteSourceCheck() << m_convert->StartButton()
          << m_convert->StopButton() << m_convert->PauseButton() << m_convert->CloseButton();
  EXPECT_EQ(Names(TabWalk()), Names(Reachable(convert)));

  // The notice comes between the toolbar and the list it speaks of.
  m_convert->AddFile(m_dir.filePath(u"missing.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0 && !m_convert->LeftOutNotice().isEmpty(); }));
  auto* dismiss = m_convert->findChild<QToolButton*>(u"leftOutDismiss"_s);
  ASSERT_NE(dismiss, nullptr);
  convert.insert(convert.indexOf(m_convert->List()), dismiss);
  EXPECT_EQ(Names(TabWalk()), Names(Reachable(convert)));

  m_window->ShowPage(CMainDlg::kMergePage);
  QList<QWidget*> merge{m_window->Tabs(), m_window->MenuButton()};
  for (QAction* action : m_merge->ToolBar()->actions()) {
    if (!action->isSeparator())
      merge << m_merge->ToolBar()->widgetForAction(action);
  }
  merge << m_merge->List() << m_merge->NameEdit() << m_merge->PlayButton() << m_merge->Destination()->TabStops()
        << m_merge->DeleteSourcesCheck() << m_merge->StartButton() << m_merge->StopButton() << m_merge->PauseButton()
        << m_merge->CloseButton();
  EXPECT_EQ(Names(TabWalk()), Names(Reachable(merge)));
}

TEST_F(KeysAndFocus, FocusShowsOnToolbarButtonsAndTheList)
{
  // Each control looks different with the focus than without it.
  auto looksFocused = [this](QWidget* control) {
    m_window->Tabs()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), control);
    return control->grab().toImage() != before;
  };
  for (QAction* action : m_convert->ToolBar()->actions()) {
    QWidget* button = m_convert->ToolBar()->widgetForAction(action);
    if (button->isEnabled()) {
      EXPECT_TRUE(looksFocused(button)) << Describe(button).toStdString();
    }
  }
  // An empty list, then one with rows but no current row.
  EXPECT_TRUE(looksFocused(m_convert->List()));
  m_convert->AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0 && m_convert->Model()->Count() == 1; }));
  m_convert->List()->setCurrentIndex({});
  EXPECT_TRUE(looksFocused(m_convert->List()));
  m_window->ShowPage(CMainDlg::kMergePage);
  EXPECT_TRUE(looksFocused(m_merge->ToolBar()->widgetForAction(m_merge->CommandAction(CMergePage::kCmdAddFiles))));
  EXPECT_TRUE(looksFocused(m_merge->List()));
}

TEST_F(KeysAndFocus, ShiftF10OpensTheRowMenuAsTheMenuKeyDoes)
{
  m_convert->AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0 && m_convert->Model()->Count() == 1; }));
  m_convert->List()->SelectRow(0);
  m_convert->List()->setFocus();

  // Whichever menu pops up is noted and closed.
  QStringList menus;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menus << popup->objectName();
      popup->close();
    }
  });
  watch.start(20);
  QTest::keyClick(m_convert->List(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return !menus.isEmpty(); }));
  EXPECT_EQ(menus, QStringList{u"rowMenu"_s});
  EXPECT_FALSE(m_window->MainMenu()->isVisible());

  menus.clear();
  m_window->ShowPage(CMainDlg::kMergePage);
  QDir().mkpath(m_dir.filePath(u"in"_s));
  const QString segment = m_dir.filePath(u"in/a1.ts"_s);
  ASSERT_TRUE(QFile::copy(FixturePath(u"hls/seg000.ts"_s), segment));
  m_merge->AddPaths({segment});
  ASSERT_EQ(m_merge->Model()->Count(), 1);
  m_merge->List()->SelectRow(0);
  m_merge->List()->setFocus();
  QTest::keyClick(m_merge->List(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return !menus.isEmpty(); }));
  EXPECT_EQ(menus, QStringList{u"segmentRowMenu"_s});
}

TEST_F(KeysAndFocus, StartStaysTheDefaultButtonWhateverTabPassed)
{
  // A row, and a destination that Start refuses (a folder inside a file):
  // pressing Start shows its message, nothing runs.
  m_convert->AddFile(FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return m_convert->PendingWork() == 0 && m_convert->Model()->Count() == 1; }));
  QFile blocker(m_dir.filePath(u"blocker"_s));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString destination = m_dir.filePath(u"blocker/out"_s);
  m_convert->Destination()->SetSameAsInput(false);
  m_convert->Destination()->SetText(destination, false);
  QPushButton* choose = m_convert->Destination()->ChooseButton();
  ASSERT_TRUE(choose->isEnabled());

  // Tab across Choose... and on: the button under the focus is the default
  // while it has it, Start is again once it has left.
  choose->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(choose->isDefault());
  for (int i = 0; i < 40 && ControlOf(Focus()) != m_convert->FormatCombo(); ++i)
    QTest::keyClick(Focus(), Qt::Key_Tab);
  ASSERT_EQ(ControlOf(Focus()), m_convert->FormatCombo());
  EXPECT_TRUE(m_convert->StartButton()->isDefault());
  EXPECT_FALSE(choose->isDefault());

  // Enter on a row presses Start, which asks for a folder; no folder chooser opens.
  m_convert->List()->setFocus(Qt::MouseFocusReason);
  m_convert->List()->SelectRow(0);
  m_messages.clear();
  QTest::keyClick(m_convert->List(), Qt::Key_Return);
  WaitFor([this] { return !m_messages.isEmpty(); });
  EXPECT_EQ(m_messages, QStringList{CDestinationGroup::FolderFailedMessage(destination)});
  EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(u","_s).toStdString();
  EXPECT_FALSE(m_convert->IsRunning());

  // The merge page keeps its Start the same way, from the moment it shows.
  m_window->ShowPage(CMainDlg::kMergePage);
  EXPECT_TRUE(m_merge->StartButton()->isDefault());
  QPushButton* mergeChoose = m_merge->Destination()->ChooseButton();
  m_merge->Destination()->SetSameAsInput(false);
  mergeChoose->setFocus(Qt::TabFocusReason);
  QTest::keyClick(mergeChoose, Qt::Key_Tab);
  m_merge->List()->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(m_merge->StartButton()->isDefault());
  EXPECT_FALSE(mergeChoose->isDefault());
  m_messages.clear();
  QTest::keyClick(m_merge->List(), Qt::Key_Return);
  WaitFor([this] { return !m_messages.isEmpty(); });
  EXPECT_EQ(m_messages, QStringList{u"Please add segment files."_s});
  EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(u","_s).toStdString();
}

TEST_F(KeysAndFocus, AboutOpensWithTheFocusOnOk)
{
  CAboutDlg about(m_window.get());
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
  auto* ok = about.findChild<QPushButton*>(u"okButton"_s);
  ASSERT_NE(ok, nullptr);
  // The window system hands the focus over once the dialog is active.
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &about; }));
  EXPECT_EQ(QApplication::focusWidget(), ok) << Describe(Focus()).toStdString();
  // Enter closes it at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}
