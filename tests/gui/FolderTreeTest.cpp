// Folder trees and path completion list folders without opening a file: a
// pipe, a device or a stalled network file would block the window for good.
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "catalog/MediaFormatCatalog.h"
#include "desktop/FolderSelectDlg.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using tessaly::test::WaitFor;

namespace {

// Fails the run loudly when the user-interface thread stops answering,
// instead of leaving it to the test runner's timeout.
class HangGuard final {
 public:
  explicit HangGuard(int seconds)
  {
    m_thread = std::thread([this, seconds] {
      std::unique_lock lock(m_mutex);
      if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
        std::fprintf(stderr, "The user-interface thread is blocked (a file was opened?)\n");
        std::abort();
      }
    });
  }
  ~HangGuard()
  {
    {
      std::lock_guard lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

#ifdef Q_OS_LINUX
// Names of the files (not folders) opened in a folder while it lives.
class OpenWatch final {
 public:
  explicit OpenWatch(const QString& folder)
  {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
      m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch()
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  bool IsValid() const { return m_fd >= 0 && m_watch >= 0; }
  QStringList OpenedFiles()
  {
    QStringList names;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
      if (length <= 0)
        break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (!(event->mask & IN_ISDIR) && event->len > 0)
          names << QString::fromLocal8Bit(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    names.removeDuplicates();
    return names;
  }

 private:
  int m_fd = -1;
  int m_watch = -1;
};
#endif

// A folder with a sub-folder, a file whose type only its content tells, a
// playlist, and a pipe that nobody writes to.
class FolderTree : public ::testing::Test {
 protected:
  void SetUp() override
  {
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "pipes and open watches are Linux's";
#else
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.filePath(u"media"_s);
    ASSERT_TRUE(QDir().mkpath(m_folder + u"/season 1"_s));
    for (const char* name : {"notes", "show.m3u8"}) {
      QFile file(QDir(m_folder).filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("#EXTM3U\n#EXT-X-ENDLIST\n");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(m_folder).filePath(u"pipe"_s)).constData(), 0600), 0);
    m_previousSink = SetMessageSink([this](QWidget*, const QString& text) { m_messages << text; });
#endif
  }
  void TearDown() override
  {
    SetMessageSink(m_previousSink);
  }

  QTemporaryDir m_dir;
  QString m_folder;
  QStringList m_messages;
  MessageSink m_previousSink;
};

QStringList ChildNames(const QAbstractItemModel& model, const QModelIndex& parent)
{
  QStringList names;
  for (int row = 0; row < model.rowCount(parent); ++row)
    names << model.index(row, 0, parent).data().toString();
  return names;
}

// Asks for everything a tree or a completion list shows of each row.
void ReadEveryRow(const QAbstractItemModel& model, const QModelIndex& parent)
{
  for (int row = 0; row < model.rowCount(parent); ++row) {
    for (int column = 0; column < model.columnCount(parent); ++column) {
      const QModelIndex index = model.index(row, column, parent);
      for (int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleTextRole})
        (void)index.data(role);
    }
  }
}

// Types the text at a person's pace: each folder on the way is read while the
// next characters come, as the completion needs. Then retypes the last
// character until the completion offers something (the last folder is read
// in the background).
bool TypeUntilCompleted(QLineEdit* edit, const QString& text)
{
  QTest::keyClicks(edit, text, Qt::NoModifier, 30);
  QCompleter* completer = edit->completer();
  QElapsedTimer clock;
  clock.start();
  while (completer && completer->completionCount() == 0 && clock.elapsed() < 20000) {
    QTest::qWait(300);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text.right(1));
  }
  return completer && completer->completionCount() > 0;
}

// Records the folders a file-system model has finished reading, so that a
// test can wait for the last rows of a folder rather than for a while.
class LoadedFolders {
 public:
  explicit LoadedFolders(QAbstractItemModel* model)
      : m_spy(qobject_cast<QFileSystemModel*>(model), &QFileSystemModel::directoryLoaded)
  {
  }
  bool WaitFor(const QString& folder)
  {
    return tessaly::test::WaitFor([&] {
      for (const QList<QVariant>& args : std::as_const(m_spy)) {
        if (QDir::cleanPath(args.value(0).toString()) == QDir::cleanPath(folder))
          return true;
      }
      return false;
    });
  }

 private:
  QSignalSpy m_spy;
};

}  // namespace

#ifdef Q_OS_LINUX

TEST_F(FolderTree, ExpandingAndTypingListFoldersWithoutOpeningFiles)
{
  OpenWatch watch(m_folder);
  ASSERT_TRUE(watch.IsValid());
  HangGuard guard(120);

  CFolderSelectDlg dialog;
  dialog.SetTitle(u"Add Folder"_s);
  dialog.SetInitialFolder(m_dir.path());
  dialog.SetUp();
  dialog.show();
  QTreeView* tree = dialog.Tree();
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);

  LoadedFolders treeLoaded(model);
  // Expanding the folder in the tree, as a click on its arrow does.
  tree->expand(model->index(m_dir.path()));
  const QModelIndex media = model->index(m_folder);
  ASSERT_TRUE(media.isValid());
  tree->setCurrentIndex(media);
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Right);
  ASSERT_TRUE(WaitFor([&] { return model->rowCount(media) > 0 && !model->canFetchMore(media); }));
  // Rows come in as the background read reports them: wait for the last.
  ASSERT_TRUE(treeLoaded.WaitFor(m_folder));
  ReadEveryRow(*model, media);
  EXPECT_EQ(ChildNames(*model, media), QStringList{u"season 1"_s}) << "folders only";

  // Typing the folder into the path field: the completion lists what is in it.
  QLineEdit* path = dialog.PathEdit();
  path->setFocus();
  path->clear();
  QCompleter* completer = path->completer();
  ASSERT_NE(completer, nullptr);
  LoadedFolders pathLoaded(completer->model());
  ASSERT_TRUE(TypeUntilCompleted(path, QDir::toNativeSeparators(m_folder + u'/')));
  ASSERT_TRUE(pathLoaded.WaitFor(m_folder));
  ReadEveryRow(*completer->completionModel(), {});
  EXPECT_TRUE(completer->currentCompletion().endsWith(u"season 1"_s)) << completer->currentCompletion().toStdString();

  // The same in the destination's folder field.
  CAppSettings settings(m_dir.filePath(u"settings.ini"_s));
  CDestinationGroup destination(settings, false);
  destination.show();
  QLineEdit* edit = destination.Combo()->lineEdit();
  edit->setFocus();
  edit->clear();
  LoadedFolders editLoaded(edit->completer()->model());
  ASSERT_TRUE(TypeUntilCompleted(edit, QDir::toNativeSeparators(m_folder + u"/s"_s)));
  ASSERT_TRUE(editLoaded.WaitFor(m_folder));
  ReadEveryRow(*edit->completer()->completionModel(), {});

  EXPECT_EQ(watch.OpenedFiles(), QStringList()) << "a file was opened to show a folder";
  dialog.reject();
}

TEST_F(FolderTree, PathFieldStartsAtTheLastFolderAndChoosesWhatIsTyped)
{
  HangGuard guard(120);
  CFolderSelectDlg dialog;
  dialog.SetInitialFolder(m_folder);
  dialog.SetFilter(u"*.m3u8"_s);
  dialog.SetUp();
  dialog.show();
  EXPECT_EQ(dialog.PathEdit()->text(), QDir::toNativeSeparators(m_folder));
  EXPECT_EQ(dialog.SelectedPath(), m_folder);
  auto okButton = [](CFolderSelectDlg& owner) {
    return owner.findChild<QDialogButtonBox*>(u"buttons"_s)->button(QDialogButtonBox::Ok);
  };

  // A folder typed in the field is selected in the tree and is the choice.
  const QString season = m_folder + u"/season 1"_s;
  dialog.PathEdit()->setFocus();
  dialog.PathEdit()->selectAll();
  QTest::keyClicks(dialog.PathEdit(), QDir::toNativeSeparators(season));
  EXPECT_EQ(dialog.SelectedPath(), season);
  QTest::mouseClick(okButton(dialog), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenFolder(), season);
  EXPECT_EQ(dialog.Filter(), u"*.m3u8"_s);

  // A folder that is not there keeps the dialog open and says so.
  CFolderSelectDlg typo;
  typo.SetInitialFolder(m_folder);
  typo.SetUp();
  typo.show();
  typo.PathEdit()->setFocus();
  typo.PathEdit()->selectAll();
  QTest::keyClicks(typo.PathEdit(), QDir::toNativeSeparators(m_folder + u"/season 2"_s));
  QTest::mouseClick(okButton(typo), Qt::LeftButton);
  EXPECT_EQ(m_messages, QStringList{u"Folder doesn't exist!"_s});
  EXPECT_TRUE(typo.isVisible());
  EXPECT_TRUE(typo.ChosenFolder().isEmpty());

  // Never used before: the user's video folder, as "Choose..." starts there.
  const QString videos = tessaly::test::IsolatedRoot() + u"/Videos"_s;
  ASSERT_TRUE(QDir().mkpath(videos));
  CFolderSelectDlg first;
  first.SetInitialFolder(QString());
  first.SetUp();
  EXPECT_EQ(first.PathEdit()->text(), QDir::toNativeSeparators(videos));
  EXPECT_EQ(first.SelectedPath(), videos);
}

// "Add Folder" on the page opens where the last one ended, and adds what the folder holds.
TEST_F(FolderTree, AddFolderOnThePageStartsAtTheLastFolder)
{
  HangGuard guard(120);
  const QString settingsPath = m_dir.filePath(u"page.ini"_s);
  {
    QSettings raw(settingsPath, QSettings::IniFormat);
    raw.setValue(u"Settings/Convert/LastInputFolder"_s, m_folder);
    raw.setValue(u"Settings/Convert/LastFileFilter"_s, u"*.m3u8"_s);
  }
  CAppSettings settings(settingsPath);
  settings.Load();
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  CConvertPage page(settings, catalog);
  page.resize(900, 600);
  page.show();

  QString shown;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<CFolderSelectDlg*>(modal))
      shown = dialog->PathEdit()->text();
    if (modal)
      modal->close();
  });
  page.CommandAction(CConvertPage::kCmdAddFolder)->trigger();
  EXPECT_EQ(shown, QDir::toNativeSeparators(m_folder));
}

#endif
