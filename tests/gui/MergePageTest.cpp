/*
 * Drives the merge page as a user would: files are added or dropped, sorted, moved and removed,
 * then merged for real, and the tests read back the list, the proposed name, the status line and
 * the files on disk. A fixture gives each test its own settings file and temporary folder, builds
 * the page on first use and collects the messages the page would show. Merges run on a worker, so
 * a test starts one, waits for the signal or for the worker to go, lets pending events through and
 * only then checks the outcome.
 */
#include "app/MergePageLogic.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MergePage.h"
#include "app/gui/MergeStatusWindow.h"
#include "app/gui/Player.h"
#include "app/gui/SegmentListCtrl.h"
#include "app/gui/SegmentListModel.h"
#include "catalog/MediaFormatCatalog.h"
#include "desktop/UserMessage.h"
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "ui/DesktopLauncher.h"
#include "ui/SystemImageList.h"

#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using tessaly::test::WaitFor;

namespace {

// Members are destroyed in reverse order of declaration, so the temporary folder goes last, after
// the page and the settings that work with files inside it. TearDown drops the page earlier still.
class MergePage : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
    // Messages land in a list in place of a dialog, so tests can compare the exact texts. The list
    // only grows: a test that checks a second step clears it first.
    m_previousSink = SetMessageSink([this](QWidget*, const QString& text) { m_messages << text; });
  }
  void TearDown() override
  {
    // The page goes while the recording sink is still in place, so anything it reports on its way
    // out is caught as well. The sink holds this fixture's pointer and must be put back before the
    // fixture dies.
    m_page.reset();
    SetMessageSink(m_previousSink);
  }

  // Builds the page on the first call and hands out the same one afterwards. A test that needs a
  // setting to be read at construction must therefore change m_settings before its first call.
  CMergePage& Page()
  {
    if (!m_page) {
      m_page = std::make_unique<CMergePage>(*m_settings, m_catalog);
      m_page->resize(900, 560);
    }
    return *m_page;
  }

  // Reads m_page directly and does not create it, so Page() must have been called before.
  QStringList Names() const
  {
    QStringList names;
    for (int i = 0; i < m_page->Model()->Count(); ++i)
      names << m_page->Model()->Name(i);
    return names;
  }

  // Real segments: the fixture's four one-second pieces under new names.
  QStringList CopySegments(const QString& folder, const QStringList& names)
  {
    // QFile::copy does not create folders, so the target folder has to exist first.
    QDir().mkpath(folder);
    const QDir source(tessaly::test::FixturePath(u"hls"_s));
    const QStringList pieces = source.entryList({u"*.ts"_s}, QDir::Files, QDir::Name);
    QStringList paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
      const QString target = QDir(folder).filePath(names[i]);
      // The index wraps round, so more names than pieces still get real content: with four pieces
      // the fifth name receives the first piece again.
      QFile::copy(source.filePath(pieces[i % pieces.size()]), target);
      paths << target;
    }
    return paths;
  }

  // Starts a merge and waits for its end. True means only that the run is over, not that it
  // succeeded; the caller reads the task's result or the messages for that.
  bool RunMerge()
  {
    bool finished = false;
    // Connected before Start, so a signal sent during the call is not missed.
    const auto connection = QObject::connect(&Page(), &CMergePage::mergeFinished, [&] { finished = true; });
    Page().Start();
    // Two ways to be done: the signal, or a page that is idle with no worker left. The second ends
    // the wait for a run that stops without the signal, instead of letting it time out.
    const bool ok = WaitFor([&] { return finished || (!Page().IsRunning() && !Page().Batch().HasWorker()); });
    // The lambda refers to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    // Delivers what the worker has queued for the user-interface thread, so that callers see the
    // widgets in their final state.
    QApplication::processEvents();
    return ok;
  }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CMergePage> m_page;
  QStringList m_messages;
  MessageSink m_previousSink;
};

}  // namespace

TEST_F(MergePage, AddingSortsAndProposesTheName)
{
  // Digits sort by value: seg9 comes before seg10, which a plain text comparison would reverse.
  // The name comes from the first segment after sorting, without its number and the separator
  // before it, so a-1.ts gives "a". A name of digits alone leaves nothing, and the folder's name,
  // "show", is used. No file is created: adding accepts paths that do not exist.
  const struct {
    QString folder;
    QStringList added;
    QStringList order;
    QString name;
  } cases[] = {
      {u"x"_s, {u"seg10.ts"_s, u"seg9.ts"_s, u"seg1.ts"_s}, {u"seg1.ts"_s, u"seg9.ts"_s, u"seg10.ts"_s}, u"seg"_s},
      {u"x"_s, {u"seg1.m4s"_s, u"seg2.m4s"_s, u"init.mp4"_s}, {u"init.mp4"_s, u"seg1.m4s"_s, u"seg2.m4s"_s}, u"init"_s},
      {u"x"_s,
       {u"a-3.ts"_s, u"a-1.ts"_s, u"a-5.ts"_s, u"a-2.ts"_s, u"a-4.ts"_s},
       {u"a-1.ts"_s, u"a-2.ts"_s, u"a-3.ts"_s, u"a-4.ts"_s, u"a-5.ts"_s},
       u"a"_s},
      {u"show"_s, {u"100.ts"_s, u"002.ts"_s, u"001.ts"_s}, {u"001.ts"_s, u"002.ts"_s, u"100.ts"_s}, u"show"_s},
      {u"x"_s, {u"y1.ts"_s, u"x1.ts"_s}, {u"x1.ts"_s, u"y1.ts"_s}, u"x"_s},
  };
  for (const auto& c : cases) {
    CMergePage& page = Page();
    // The page is shared by all cases, so each starts from an empty list. The name proposed for
    // the previous case must go too, or it could pass for the new one.
    page.RemoveAll();
    EXPECT_TRUE(page.NameEdit()->text().isEmpty());
    QStringList paths;
    for (const QString& name : c.added)
      paths << m_dir.filePath(c.folder + u'/' + name);
    page.AddPaths(paths);
    EXPECT_EQ(Names(), c.order);
    EXPECT_EQ(page.NameEdit()->text(), c.name);
    EXPECT_EQ(page.Model()->headerData(CSegmentListModel::kNameColumn, Qt::Horizontal).toString(),
              u"File Name (%1)"_s.arg(c.order.size()));
  }
  Page().RemoveAll();
  // The count in the header disappears with the last row; it does not become "(0)".
  EXPECT_EQ(Page().Model()->headerData(CSegmentListModel::kNameColumn, Qt::Horizontal).toString(), u"File Name"_s);
  EXPECT_FALSE(Page().IsCommandEnabled(CMergePage::kCmdAutoSort));
}

TEST_F(MergePage, SaveAsInputFolderFollowsTheFirstSegment)
{
  // Set before the first Page() call, because the page is to start with the box already ticked.
  m_settings->Merge().SetSameAsInput(true);
  CMergePage& page = Page();
  EXPECT_TRUE(page.Destination()->SameAsInput());
  page.AddPaths({m_dir.filePath(u"in/b2.ts"_s), m_dir.filePath(u"in/b1.ts"_s)});
  EXPECT_EQ(page.Destination()->Text(), QDir::toNativeSeparators(m_dir.filePath(u"in"_s)));
  EXPECT_EQ(page.Destination()->Combo()->itemText(0), QDir::toNativeSeparators(m_dir.filePath(u"in"_s)));
  // Shutting down must leave the choice in the settings, even though the folder shown was taken
  // from the segments.
  page.Shutdown();
  EXPECT_TRUE(m_settings->Merge().SameAsInput());
}

TEST_F(MergePage, MovingRowsKeepsNamesAndIcons)
{
  CMergePage& page = Page();
  page.AddPaths({m_dir.filePath(u"a1.ts"_s), m_dir.filePath(u"a2.mp4"_s), m_dir.filePath(u"a3.m4s"_s)});
  CSegmentListModel& model = *page.Model();
  // True when each row's icon is the one its current name calls for. The three files have
  // different extensions, so an icon left behind by a moved name can show up as a mismatch.
  auto consistent = [&] {
    for (int row = 0; row < model.Count(); ++row) {
      if (model.IconIndex(row) != CSystemImageList::Instance().IconIndex(model.Name(row), false))
        return false;
    }
    return true;
  };
  const QStringList start = Names();
  // Nothing is selected yet, so there is no row to move.
  EXPECT_FALSE(page.IsCommandEnabled(CMergePage::kCmdMoveDown));
  page.List()->SelectRow(0);
  EXPECT_TRUE(page.IsCommandEnabled(CMergePage::kCmdMoveDown));
  page.MoveDown();
  EXPECT_EQ(Names(), (QStringList{start[1], start[0], start[2]}));
  // The selection travels with the moved row; that is why MoveUp can undo the step without
  // selecting again.
  EXPECT_EQ(page.List()->SelectedRows(), QList<int>{1});
  EXPECT_TRUE(consistent());
  page.MoveUp();
  EXPECT_EQ(Names(), start);
  EXPECT_EQ(page.List()->SelectedRows(), QList<int>{0});
  page.MoveUp();  // nothing above the first row
  EXPECT_EQ(Names(), start);

  // Dragging the first row onto the last moves it there, the others shift up.
  EXPECT_EQ(page.List()->DropItem(0, 2), 0);
  EXPECT_EQ(Names(), (QStringList{start[1], start[2], start[0]}));
  EXPECT_TRUE(consistent());
  // Row 1 now holds start[2], because the drop left the order 1, 2, 0. Removing it leaves 1, 0,
  // and RemoveRow(0) below then takes start[1] by its index, whatever is selected.
  page.List()->SelectRow(1);
  page.RemoveSelected();
  EXPECT_EQ(Names(), (QStringList{start[1], start[0]}));
  page.RemoveRow(0);
  EXPECT_EQ(Names(), QStringList{start[0]});
}

TEST_F(MergePage, StartChecksBeforeAnythingRuns)
{
  CMergePage& page = Page();
  page.Start();
  EXPECT_EQ(m_messages, QStringList{u"Please add segment files."_s});
  // The refusal comes before a worker is created, so there is nothing to wait for.
  EXPECT_FALSE(page.Batch().HasWorker());

  m_messages.clear();
  page.Destination()->Combo()->setEditText(QString());
  page.AddPaths(CopySegments(m_dir.filePath(u"in"_s), {u"s1.ts"_s, u"s2.ts"_s, u"s3.ts"_s}));
  page.Start();
  EXPECT_EQ(m_messages, QStringList{u"You must choose a destination folder!"_s});
  EXPECT_FALSE(page.Batch().HasWorker());

  m_messages.clear();
  // s4.ts is never written, while the three before it are real copies, hence 1 of 4 missing.
  page.AddPaths({m_dir.filePath(u"in/s4.ts"_s)});
  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);
  ASSERT_TRUE(RunMerge());
  EXPECT_EQ(m_messages, QStringList{u"1 of 4 segments is missing: s4.ts"_s});
  // The segments s1 to s4 propose the name "s", so s.mp4 is what a merge would have written.
  EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"out/s.mp4"_s)));
  EXPECT_FALSE(page.IsRunning());
}

TEST_F(MergePage, MergesSegmentsAndMovesThemToTheTrash)
{
  CMergePage& page = Page();
  const QStringList segments = CopySegments(m_dir.filePath(u"in"_s), {u"p1.ts"_s, u"p2.ts"_s, u"p3.ts"_s, u"p4.ts"_s});
  int64_t total = 0;
  for (const QString& segment : segments) {
    CMediaInfo info;
    // Measured before the merge, since the sources are gone from their folder afterwards.
    ASSERT_EQ(ProbeMedia(info, segment, nullptr), 0);
    total += info.duration;
  }
  bool pictured = false;
  QObject::connect(&page, &CMergePage::pictureSettled, [&] { pictured = true; });
  // Added out of order on purpose: the picture must come from segments[0], which is first only
  // after sorting.
  page.AddPaths(QStringList{segments[3], segments[1], segments[0], segments[2]});
  EXPECT_EQ(page.NameEdit()->text(), u"p"_s);
  ASSERT_TRUE(WaitFor([&] { return pictured; }));
  EXPECT_TRUE(page.HasPicture());
  EXPECT_EQ(page.PicturePath(), segments[0]);

  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);
  page.show();
  EXPECT_FALSE(page.PlayButton()->isEnabled()) << "nothing merged yet";
  QTest::mouseClick(page.DeleteSourcesCheck(), Qt::LeftButton);
  ASSERT_TRUE(page.DeleteSourcesCheck()->isChecked());
  QTest::mouseClick(page.StartButton(), Qt::LeftButton);
  // While the merge runs, Stop takes the place of Start, and whatever could change the list, the
  // name or the destination is locked.
  EXPECT_TRUE(page.IsRunning());
  EXPECT_TRUE(page.StopButton()->isVisibleTo(&page));
  EXPECT_FALSE(page.StartButton()->isVisibleTo(&page));
  EXPECT_FALSE(page.IsCommandEnabled(CMergePage::kCmdRemoveAll));
  EXPECT_FALSE(page.NameEdit()->isEnabled());
  EXPECT_FALSE(page.PlayButton()->isEnabled());
  EXPECT_FALSE(page.Destination()->SameAsInputCheck()->isEnabled());
  // Waits for the worker itself to go; the events processed next bring its last results to the
  // page.
  ASSERT_TRUE(WaitFor([&] { return !page.Batch().HasWorker(); }));
  QApplication::processEvents();

  ASSERT_NE(page.Task(), nullptr);
  EXPECT_EQ(page.Task()->result.load(), int(kResultCompleted));
  const QString output = m_dir.filePath(u"out/p.mp4"_s);
  CMediaInfo merged;
  ASSERT_EQ(ProbeMedia(merged, output, nullptr), 0);
  // Durations are in microseconds, so the joined file may differ from the sum of its pieces by 0.2
  // seconds.
  EXPECT_NEAR(double(merged.duration), double(total), 200000.0);
  // The line ends with the merge's outcome and what went to the trash.
  EXPECT_EQ(page.Status()->Text(), u"Completed. 4 segment files moved to the trash."_s);
  EXPECT_EQ(page.Status()->Done(), page.Status()->Total());
  // The desktop trash keeps the files themselves in its "files" folder, here looked up below the
  // tests' own root.
  const QString trash = tessaly::test::IsolatedRoot() + u"/data/Trash/files"_s;
  for (const QString& segment : segments) {
    EXPECT_FALSE(QFileInfo::exists(segment)) << segment.toStdString();
    EXPECT_TRUE(QDir(trash).entryList().contains(QFileInfo(segment).fileName()));
  }
  // The trashed rows leave the list; the merged file's name stays and can be played.
  EXPECT_EQ(page.Model()->Count(), 0);
  EXPECT_EQ(page.NameEdit()->text(), u"p.mp4"_s);
  EXPECT_TRUE(page.PlayButton()->isEnabled());
  // The destination becomes a recent folder once the merge has completed; a failed one adds none,
  // as a later test checks.
  EXPECT_EQ(m_settings->RecentFolders().Entry(0), m_dir.filePath(u"out"_s));
  EXPECT_EQ(page.Destination()->OpenTarget(), output);
  EXPECT_FALSE(page.IsRunning());
  EXPECT_TRUE(page.StartButton()->isVisibleTo(&page));
}

// The outcome line says how many segments went to the trash, and when some could not.
TEST(MergePageLogic, TrashedStatusLine)
{
  // The first number is what was moved, the second how many there were. When they are equal the
  // line gives one count, in the singular for 1; 3 of 5 adds that the others stayed.
  EXPECT_EQ(TrashedStatusLine(u"Completed."_s, 1, 1), u"Completed. 1 segment file moved to the trash."_s);
  EXPECT_EQ(TrashedStatusLine(u"Completed."_s, 3, 5),
            u"Completed. 3 of 5 segment files moved to the trash; the others could not be moved."_s);
}

TEST_F(MergePage, NothingIsDeletedUnlessTheMergeCompleted)
{
  CMergePage& page = Page();
  const QStringList segments = CopySegments(m_dir.filePath(u"in"_s), {u"k1.ts"_s, u"k2.ts"_s});
  page.AddPaths(segments);
  page.DeleteSourcesCheck()->setChecked(true);
  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);

  // A name no file system takes: the merge fails.
  page.NameEdit()->setText(QString(300, u'n'));
  ASSERT_TRUE(RunMerge());
  EXPECT_EQ(page.Task()->result.load(), int(kResultFailed));
  for (const QString& segment : segments)
    EXPECT_TRUE(QFileInfo::exists(segment));
  // Without an output there is nothing to open, and the folder is not remembered.
  EXPECT_TRUE(page.Destination()->OpenTarget().isEmpty());
  EXPECT_EQ(m_settings->RecentFolders().Count(), 0);

  // The output exists and the policy cancels: its name goes into the edit.
  QDir().mkpath(m_dir.filePath(u"out"_s));
  QFile existing(m_dir.filePath(u"out/kept.mp4"_s));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  // The policy decides without asking, so the run ends by itself with the existing file in its
  // way.
  m_settings->SetOverwrite(OVERWRITE_ALWAYS_CANCEL);
  page.NameEdit()->setText(u"kept"_s);
  ASSERT_TRUE(RunMerge());
  // Canceled is a different result from failed, but both spare the sources: the delete box is
  // still ticked from the first run.
  EXPECT_EQ(page.Task()->result.load(), int(kResultCanceled));
  EXPECT_EQ(page.NameEdit()->text(), u"kept.mp4"_s);
  EXPECT_EQ(page.Status()->Text(), u"Canceled: file already exists."_s);
  for (const QString& segment : segments)
    EXPECT_TRUE(QFileInfo::exists(segment));
}

// A segment that is not media: the merge is refused, the reason is read whole.
// A merge failed on a segment cut short offers "Merge Anyway", which joins the
// rest and names the cut; a merge that completes offers it no more.
TEST_F(MergePage, ASegmentCutShortOffersMergeAnyway)
{
  CMergePage& page = Page();
  const QStringList segments = CopySegments(m_dir.filePath(u"in"_s), {u"p0.ts"_s, u"p1.ts"_s, u"p2.ts"_s, u"p3.ts"_s});
  {
    // The block closes the file before the merge reads it.
    QFile cut(segments[1]);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    qint64 size = cut.size() * 2 / 5;
    // Transport stream packets are 188 bytes long. A size that falls on a packet boundary loses
    // one more byte, so that the file ends inside a packet: 75200 bytes, exactly 400 packets,
    // would become 75199.
    size -= size % 188 == 0 ? 1 : 0;
    ASSERT_TRUE(cut.resize(size));
  }
  page.AddPaths(segments);
  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);
  // The page is never shown in this test, so isVisible would be false in any case; isHidden reads
  // the button's own state.
  EXPECT_TRUE(page.MergeAnywayButton()->isHidden());
  ASSERT_TRUE(RunMerge());
  EXPECT_EQ(page.Task()->result.load(), int(kResultFailed));
  EXPECT_TRUE(page.Status()->Text().contains(u"p1.ts is cut short: "_s)) << page.Status()->Text().toStdString();
  ASSERT_FALSE(page.MergeAnywayButton()->isHidden());
  EXPECT_EQ(page.MergeAnywayButton()->accessibleName(), u"Merge Anyway"_s);

  bool finished = false;
  // The same wait as in RunMerge, which cannot be used here because it would press Start and not
  // this button.
  const auto connection = QObject::connect(&page, &CMergePage::mergeFinished, [&] { finished = true; });
  page.MergeAnywayButton()->click();
  ASSERT_TRUE(WaitFor([&] { return finished || (!page.IsRunning() && !page.Batch().HasWorker()); }));
  QObject::disconnect(connection);
  QApplication::processEvents();
  EXPECT_EQ(page.Task()->result.load(), int(kResultCompleted));
  EXPECT_TRUE(page.Status()->Text().startsWith(u"Completed with gaps: p1.ts is cut short: "_s))
      << page.Status()->Text().toStdString();
  EXPECT_TRUE(page.MergeAnywayButton()->isHidden());
}

TEST_F(MergePage, ARefusedMergeShowsItsReason)
{
  CMergePage& page = Page();
  QStringList segments = CopySegments(m_dir.filePath(u"in"_s), {u"r1.ts"_s});
  // The name ends in .ts like a real segment, so only the content can give it away.
  const QString notes = m_dir.filePath(u"in/r2.ts"_s);
  QFile file(notes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("notes, not video\n");
  file.close();
  // The operator appends to segments itself, so the loop at the end checks the text file as well
  // as the real segment.
  page.AddPaths(segments << notes);
  // Ticked so that the refusal is shown to spare the sources even when they were to be deleted.
  page.DeleteSourcesCheck()->setChecked(true);
  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);
  ASSERT_TRUE(RunMerge());
  EXPECT_EQ(page.Task()->result.load(), int(kResultFailed));
  EXPECT_EQ(page.Status()->Text(), u"Failed: segment is not media: r2.ts."_s);
  for (const QString& segment : segments)
    EXPECT_TRUE(QFileInfo::exists(segment));

  // Long reasons wrap instead of being cut; the tooltip holds them whole.
  CMergeStatusWindow status;
  const QString reason = u"Failed: segment is encrypted: part0.ts; convert its playlist list.m3u8 instead."_s;
  status.SetText(u"Completed."_s);
  // The height of a short text at this width is the measure: the long reason must need more, but
  // no more than two extra lines.
  const int oneLine = status.heightForWidth(280);
  status.SetText(reason);
  EXPECT_GT(status.heightForWidth(280), oneLine);
  EXPECT_LE(status.heightForWidth(280), oneLine + 2 * status.fontMetrics().lineSpacing());
  EXPECT_EQ(status.toolTip(), reason);
}

// Dropped files are read off the user-interface thread: those that are not
// media leave the list and the notice names them; Remove All clears it.
TEST_F(MergePage, DroppedFilesThatAreNotMediaAreLeftOutAndNamed)
{
  CMergePage& page = Page();
  page.show();
  QStringList dropped = CopySegments(m_dir.filePath(u"in"_s), {u"s1.ts"_s, u"s2.ts"_s});
  // One file of each kind: readable text, no bytes at all under a segment's extension, and 5000
  // equal bytes. An empty file gets a reason of its own.
  const struct {
    QString name;
    QByteArray bytes;
  } others[] = {{u"notes.txt"_s, "notes, not video\n"}, {u"empty.ts"_s, {}}, {u"noise.dat"_s, QByteArray(5000, 'x')}};
  for (const auto& other : others) {
    QFile file(m_dir.filePath(u"in/"_s + other.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(other.bytes);
    dropped << file.fileName();
  }
  bool checked = false;
  QObject::connect(&page, &CMergePage::filesChecked, [&] { checked = true; });
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : dropped)
    urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  const QPoint where(page.width() / 2, page.height() / 2);
  // Qt sends a drag enter before a drop, and the page gets both here in that order. sendEvent
  // returns only after the page has handled the event.
  QDragEnterEvent enter(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&page, &enter);
  QDropEvent drop(where, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&page, &drop);
  // The events do not own the data, so the test frees it. This happens before the check has been
  // waited for, so the page has to take the paths while it handles the drop.
  delete data;
  ASSERT_TRUE(WaitFor([&] { return checked; }));
  EXPECT_EQ(Names(), (QStringList{u"s1.ts"_s, u"s2.ts"_s}));
  // The files left out are listed in the order they were dropped, each with its reason.
  EXPECT_EQ(page.LeftOut(),
            (QStringList{u"notes.txt (not media)"_s, u"empty.ts (is empty)"_s, u"noise.dat (not media)"_s}));
  EXPECT_TRUE(page.LeftOutNotice().startsWith(u"3 files were left out"_s)) << page.LeftOutNotice().toStdString();
  EXPECT_TRUE(page.LeftOutNotice().contains(u"notes.txt (not media)"_s));
  page.RemoveAll();
  EXPECT_EQ(page.LeftOutNotice(), QString());
}

TEST_F(MergePage, PlayNeedsTheMergedFile)
{
  CMergePage& page = Page();
  page.show();
  EXPECT_FALSE(page.PlayButton()->isEnabled());
  // Called directly, since the disabled button would not pass a click on.
  page.Play();
  EXPECT_EQ(m_messages, QStringList{u"File doesn't exist!"_s});

  // A merged file that is there already: Play is offered and plays it.
  page.AddPaths(CopySegments(m_dir.filePath(u"in"_s), {u"v1.ts"_s, u"v2.ts"_s}));
  page.Destination()->SetText(m_dir.filePath(u"out"_s), false);
  // The name and folder are set, but out/v.mp4 is not there yet.
  EXPECT_FALSE(page.PlayButton()->isEnabled());
  QDir().mkpath(m_dir.filePath(u"out"_s));
  QFile merged(m_dir.filePath(u"out/v.mp4"_s));
  ASSERT_TRUE(merged.open(QIODevice::WriteOnly));
  merged.close();
  // The file appeared without the page being told. Typing the name again makes it look, and "v"
  // without an extension has to find v.mp4.
  page.NameEdit()->clear();
  QTest::keyClicks(page.NameEdit(), u"v"_s);
  ASSERT_TRUE(page.PlayButton()->isEnabled());

  QList<QUrl> opened;
  bool handled = true;
  // Records the request instead of opening anything, and answers with a flag the test can flip to
  // play a desktop that has no program for the file.
  const UrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return handled;
  });
  m_messages.clear();
  QTest::mouseClick(page.PlayButton(), Qt::LeftButton);
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(merged.fileName())});
  EXPECT_TRUE(m_messages.isEmpty());

  // Nothing on the desktop opens it and no player is installed: the user hears why.
  handled = false;
  QTest::mouseClick(page.PlayButton(), Qt::LeftButton);
  // Put back before the ASSERT below, which may leave the test early: the opener refers to local
  // variables that would then be gone.
  SetUrlOpener(previous);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_EQ(m_messages[0], NoPlayerMessage(merged.fileName()));
  EXPECT_TRUE(m_messages[0].startsWith(u"No player was found to play \"v.mp4\"."_s)) << m_messages[0].toStdString();
  // The message also names the folder of the player's path.
  EXPECT_TRUE(m_messages[0].contains(QDir::toNativeSeparators(QFileInfo(GetPlayerPath()).absolutePath())));
}

// The empty list says what to do, as the convert page's does.
TEST_F(MergePage, EmptyListSaysWhatToDo)
{
  CMergePage& page = Page();
  page.show();
  QWidget* viewport = page.List()->viewport();
  // Counts the pixels that differ from the background in a band 60 pixels high across the middle
  // half of the list. The background is sampled at (2, 2), near the corner, where the hint does
  // not reach.
  auto inkInTheMiddle = [viewport] {
    const QImage image = viewport->grab().toImage();
    const QRect middle(image.width() / 4, image.height() / 2 - 30, image.width() / 2, 60);
    const QRgb ground = image.pixel(2, 2);
    int ink = 0;
    for (int y = middle.top(); y < middle.bottom(); ++y) {
      for (int x = middle.left(); x < middle.right(); ++x)
        ink += image.pixel(x, y) != ground;
    }
    return ink;
  };
  EXPECT_GT(inkInTheMiddle(), 50) << "no hint on the empty list";
  page.AddPaths({m_dir.filePath(u"h1.ts"_s)});
  // A single row sits at the top, so the middle band must be bare once the hint has gone.
  EXPECT_EQ(inkInTheMiddle(), 0) << "the hint stays over the rows";
}

TEST_F(MergePage, ControlsAreNamed)
{
  CMergePage& page = Page();
  page.show();
  for (QWidget* control : page.findChildren<QWidget*>()) {
    // Only what the user can reach by keyboard needs a name of its own. Menus, scroll bars,
    // viewports and the inner parts of lists and combo boxes are passed over.
    if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(&page) || control->inherits("QMenu") ||
        qobject_cast<QAbstractItemView*>(control->parentWidget()) || control->parentWidget()->inherits("QComboBox") ||
        control->inherits("QScrollBar") || control->objectName() == u"qt_scrollarea_viewport"_s)
      continue;
    EXPECT_FALSE(control->accessibleName().isEmpty())
        << control->metaObject()->className() << " " << control->objectName().toStdString();
  }
  const struct {
    int command;
    QString tip;
  } tips[] = {
      {CMergePage::kCmdAddFiles, u"Add segment files (.ts)"_s},
      {CMergePage::kCmdAddFolder, u"Add segment files (.ts) in a folder"_s},
      {CMergePage::kCmdRemove, u"Remove selected items (Delete)"_s},
      {CMergePage::kCmdRemoveAll, u"Remove all items (Ctrl+Delete)"_s},
      {CMergePage::kCmdAutoSort, u"Sort all items automatically"_s},
      {CMergePage::kCmdMoveUp, u"Move the selected item up"_s},
      {CMergePage::kCmdMoveDown, u"Move the selected item down"_s},
  };
  // The tips are read from the actions, so a shortcut named in one, such as Ctrl+Delete, is
  // checked as part of the text.
  for (const auto& t : tips)
    EXPECT_EQ(page.CommandAction(t.command)->toolTip(), t.tip);
  EXPECT_EQ(page.StartButton()->toolTip(), u"Start merging"_s);
  EXPECT_EQ(page.CloseButton()->toolTip(), u"Stop merging and exit the program"_s);
}
