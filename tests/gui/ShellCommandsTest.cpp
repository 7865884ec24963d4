/*
 * Checks the commands that hand work to the desktop: composing a mail, revealing a file, opening a
 * destination folder and looking up file icons. The fixture replaces the global URL opener and
 * item revealer with recorders that report success, so commands run in full but their last step
 * ends in a list the test can compare. The icon test uses the real image list and needs Attach()
 * before the first lookup.
 */
#include "desktop/ShellCommands.h"
#include "support/TestEnv.h"
#include "ui/DesktopLauncher.h"
#include "ui/SystemImageList.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Records what would have been launched, and restores the real launchers afterwards.
class ShellCommands : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_oldOpener = SetUrlOpener([this](const QUrl& url) {
      m_opened << url;
      return true;
    });
    m_oldRevealer = SetItemRevealer([this](const QString& path) {
      m_revealed << path;
      return true;
    });
  }
  void TearDown() override
  {
    SetUrlOpener(m_oldOpener);
    SetItemRevealer(m_oldRevealer);
  }

  QList<QUrl> m_opened;
  QStringList m_revealed;
  UrlOpener m_oldOpener;
  ItemRevealer m_oldRevealer;
};

}  // namespace

TEST_F(ShellCommands, MailUrl)
{
  EXPECT_EQ(BuildMailUrl(QStringLiteral("support@brindlow.example"), QStringLiteral("About Tessaly 7.1.0"), QString())
                .toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:support@brindlow.example?subject=About%20Tessaly%207.1.0"));
  // Separators inside a text stay inside it.
  const QUrl url = BuildMailUrl(QStringLiteral("a@b.example"), QStringLiteral("Q&A #1"), QStringLiteral("50% done"));
  // In "Q&A #1" the & becomes %26 and the # becomes %23, and the % of "50% done" becomes %25. The
  // one bare & left is the one between subject and body.
  EXPECT_EQ(url.toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:a@b.example?subject=Q%26A%20%231&body=50%25%20done"));

  ComposeMail(QStringLiteral("a@b.example"), QStringLiteral("Hi"));
  ASSERT_EQ(m_opened.size(), 1);
  EXPECT_EQ(m_opened[0].scheme(), QStringLiteral("mailto"));
}

TEST_F(ShellCommands, RevealCommands)
{
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("list.m3u8"));
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  EXPECT_EQ(OpenSourceFolder(nullptr, input), 0);
  EXPECT_EQ(m_revealed, QStringList{input});

  // With the flag true and no folder given, the folder of the input file is opened.
  EXPECT_EQ(OpenDestinationFolder(nullptr, QString(), input, true, QString()), 0);
  ASSERT_EQ(m_opened.size(), 1);
  EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(dir.path()));

  // A folder that is gone: the message, and -1.
  QString shown;
  // The message box blocks the command, so closing it is queued beforehand. Its text is copied
  // before accept() ends it.
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  EXPECT_EQ(OpenDestinationFolder(nullptr, QString(), input, false, dir.filePath(QStringLiteral("gone"))), -1);
  EXPECT_EQ(shown, QStringLiteral("Folder/file does not exist!"));
  // Still the one URL from the earlier call: a missing folder is not passed to the opener.
  EXPECT_EQ(m_opened.size(), 1);
}

TEST(SystemImageList, SameTypeSameIndex)
{
  QTemporaryDir dir;
  auto& list = CSystemImageList::Instance();
  ASSERT_EQ(list.Attach(), 0);
  const int folder = GetFileIconIndex(dir.path());
  const int a = GetFileIconIndex(dir.filePath(QStringLiteral("a.mp4")));
  EXPECT_GE(folder, 0);
  EXPECT_GE(a, 0);
  EXPECT_NE(folder, a);
  // Neither file exists, so the index follows from the name alone, and the extension's letter case
  // does not matter.
  EXPECT_EQ(GetFileIconIndex(dir.filePath(QStringLiteral("b.MP4"))), a);
  EXPECT_EQ(GetFileIconIndex(QString()), -1);
}
