// Closing the program while a batch runs asks first; nothing else does.
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MainDlg.h"
#include "app/gui/TaskListCtrl.h"
#include "app/gui/TessalyApp.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/output/OverwritePolicy.h"
#include "engine/task/ConvertTask.h"
#include "settings/AppSettings.h"
#include "support/ChildProcesses.h"
#include "support/FakeEncoder.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using tessaly::test::WaitFor;

// The program as it starts, with the real tools, on its own settings.
class QuitWhileRunning : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
    m_app = std::make_unique<CTessalyApp>(*m_settings, m_catalog);
    m_app->dataLocation = m_dir.filePath(u"data"_s);
    m_app->warmUpTools = nullptr;
    ASSERT_EQ(m_app->InitInstance(), 0);
    m_settings->SetUpdateCheckAuto(false);
    m_settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
    m_window = m_app->CreateMainWindow();
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    m_out = m_dir.filePath(u"out"_s);
    Page().Destination()->SetSameAsInput(false);
    Page().Destination()->SetText(m_out, false);
  }
  void TearDown() override
  {
    m_answer.reset();
    m_app->ExitInstance();
  }

  CConvertPage& Page() { return *m_app->ConvertPage(); }

  // Answers the quit question as soon as it shows; `question` receives its text.
  void AnswerQuestionWith(std::function<void(QMessageBox&)> answer)
  {
    m_question.clear();
    m_answer = std::make_unique<QTimer>();
    m_answer->setInterval(20);
    QObject::connect(m_answer.get(), &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != u"quitQuestion"_s)
        return;
      m_answer->stop();
      m_question = box->text();
      m_defaultAnswer = box->defaultButton() ? box->defaultButton()->text() : QString();
      answer(*box);
    });
    m_answer->start();
  }

  // Escape where the keyboard focus is, as the user presses it.
  void PressEscape()
  {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : m_window, Qt::Key_Escape);
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CTessalyApp> m_app;
  CMainDlg* m_window = nullptr;
  QString m_out;
  std::unique_ptr<QTimer> m_answer;
  QString m_question;
  QString m_defaultAnswer;
};

}  // namespace

TEST_F(QuitWhileRunning, AskedBeforeTheBatchIsThrownAway)
{
  Page().AddFile(tessaly::test::FixturePath(u"long.mp4"_s));
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && Page().Model()->Count() == 1; }));
  tessaly::test::ScopedFakeEncoder fake("slow");  // converts until it is stopped
  QTest::mouseClick(Page().StartButton(), Qt::LeftButton);
  ConvertRow& row = *Page().Model()->Row(0);
  ASSERT_TRUE(WaitFor([&] { return row.task->stage.load() == kStageConverting; }));

  // Escape: the question, and its default keeps the batch running.
  AnswerQuestionWith([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  PressEscape();
  EXPECT_EQ(m_question, u"A conversion is running. Stop it and quit?"_s);
  EXPECT_EQ(m_defaultAnswer, u"Keep Running"_s);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_TRUE(Page().IsRunning());

  // The close box: Escape in the question keeps it running too.
  AnswerQuestionWith([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  m_window->close();
  EXPECT_EQ(m_question, u"A conversion is running. Stop it and quit?"_s);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_TRUE(Page().IsRunning());
  EXPECT_EQ(row.task->stage.load(), kStageConverting);

  // Close on the page, and the user does want to stop.
  AnswerQuestionWith(
      [](QMessageBox& box) { QTest::mouseClick(box.findChild<QPushButton*>(u"stopAndQuitButton"_s), Qt::LeftButton); });
  QTest::mouseClick(Page().CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(m_question.isEmpty());
  EXPECT_TRUE(WaitFor([this] { return !m_window->isVisible(); }));
  EXPECT_FALSE(Page().IsRunning());
  // The stopped task's unfinished output is gone.
  EXPECT_EQ(QDir(m_out).entryList(QDir::Files), QStringList());
}

// A paused batch is a running one: quitting asks, and stops it in order.
TEST_F(QuitWhileRunning, APausedBatchAsksAndStopsWhenQuitting)
{
  Page().AddFile(tessaly::test::FixturePath(u"long.mp4"_s));
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && Page().Model()->Count() == 1; }));
  tessaly::test::ScopedFakeEncoder fake("slow");  // converts until it is stopped
  QTest::mouseClick(Page().StartButton(), Qt::LeftButton);
  qint64 encoder = 0;
  ASSERT_TRUE(WaitFor([&] { return (encoder = tessaly::test::FindChildWithArgument("-progress")) != 0; }));
  Page().TogglePause();
  const auto state = [&encoder] {
    tessaly::test::ProcessStat stat;
    return tessaly::test::ReadProcessStat(encoder, stat) ? stat.state : '-';
  };
  ASSERT_TRUE(WaitFor([&] { return state() == 'T'; })) << state();

  AnswerQuestionWith([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  PressEscape();
  EXPECT_EQ(m_question, u"A conversion is running. Stop it and quit?"_s);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_EQ(state(), 'T') << "still paused";

  AnswerQuestionWith(
      [](QMessageBox& box) { QTest::mouseClick(box.findChild<QPushButton*>(u"stopAndQuitButton"_s), Qt::LeftButton); });
  m_window->close();
  EXPECT_TRUE(WaitFor([this] { return !m_window->isVisible(); }));
  EXPECT_FALSE(Page().IsRunning());
  EXPECT_EQ(state(), '-');
  EXPECT_EQ(QDir(m_out).entryList(QDir::Files), QStringList());
}

TEST_F(QuitWhileRunning, IdleEscapeClosesButNotWhenItDismissesAMenu)
{
  // Escape closes the menu it is meant for, not the window.
  QTimer::singleShot(100, [] {
    if (QWidget* menu = QApplication::activePopupWidget())
      QTest::keyClick(menu, Qt::Key_Escape);
  });
  QTest::mouseClick(m_window->MenuButton(), Qt::LeftButton);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // The list's menu from the keyboard's menu key, dismissed the same way; an
  // Escape that reaches the window while the menu is up is the menu's too.
  bool menuShown = false;
  QTimer::singleShot(100, [this, &menuShown] {
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu)
      return;
    menuShown = true;
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QWidget* viewport = Page().List()->viewport();
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), viewport->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(viewport, &menuKey);
  EXPECT_TRUE(menuShown);
  EXPECT_TRUE(m_window->isVisible());

  // Nothing runs: Escape closes the program without a question.
  AnswerQuestionWith([](QMessageBox& box) { box.reject(); });
  PressEscape();
  EXPECT_TRUE(m_question.isEmpty());
  EXPECT_FALSE(m_window->isVisible());
  EXPECT_EQ(m_window->result(), QDialog::Rejected);
}

TEST_F(QuitWhileRunning, IdleEscapeWithRowsAsksBeforeTheyAreGone)
{
  Page().AddFile(tessaly::test::FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && Page().Model()->Count() == 1; }));
  Page().List()->setFocus();

  // Answers the Escape question with the named button; notes the text and the default.
  QString question;
  QString defaultAnswer;
  auto answerWith = [&](const QString& button) {
    auto* timer = new QTimer(m_window);
    QObject::connect(timer, &QTimer::timeout, [&, timer, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != u"escapeQuestion"_s)
        return;
      timer->deleteLater();
      timer->stop();
      question = box->text();
      defaultAnswer = box->defaultButton() ? box->defaultButton()->text() : QString();
      QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    timer->start(20);
  };

  // Kept open: the rows stay.
  answerWith(u"keepOpenButton"_s);
  PressEscape();
  EXPECT_EQ(question, u"Close Tessaly? The 1 playlist in the list will be removed."_s);
  EXPECT_EQ(defaultAnswer, u"Keep Open"_s);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_EQ(Page().Model()->Count(), 1);

  // The Close button is meant: it closes without a question.
  question.clear();
  answerWith(u"keepOpenButton"_s);
  QTest::mouseClick(Page().CloseButton(), Qt::LeftButton);
  EXPECT_TRUE(question.isEmpty());
  EXPECT_FALSE(m_window->isVisible());
}

TEST_F(QuitWhileRunning, IdleEscapeWithRowsClosesWhenTheUserSaysSo)
{
  Page().AddFile(tessaly::test::FixturePath(u"hls/playlist.m3u8"_s));
  ASSERT_TRUE(WaitFor([this] { return Page().PendingWork() == 0 && Page().Model()->Count() == 1; }));
  bool asked = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->objectName() != u"escapeQuestion"_s)
      return;
    timer.stop();
    asked = true;
    QTest::mouseClick(box->findChild<QPushButton*>(u"closeAnywayButton"_s), Qt::LeftButton);
  });
  timer.start(20);
  PressEscape();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(m_window->isVisible());
  EXPECT_EQ(m_window->result(), QDialog::Rejected);
}
