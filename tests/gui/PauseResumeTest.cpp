// Pause and Resume on both pages: the tools of a paused run stand still
// (stopped by the system, using no processor time), Resume lets the run end
// whole, and Stop ends a paused run.
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/MergePage.h"
#include "app/gui/MergeStatusWindow.h"
#include "app/gui/PauseButton.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/output/OverwritePolicy.h"
#include "engine/process/MediaProbe.h"
#include "engine/task/ConvertTask.h"
#include "media/MediaInfo.h"
#include "settings/AppSettings.h"
#include "support/ChildProcesses.h"
#include "support/FakeEncoder.h"
#include "support/HlsSite.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using tessaly::test::FindChildWithArgument;
using tessaly::test::ProcessStat;
using tessaly::test::ReadProcessStat;
using tessaly::test::WaitFor;

namespace {

// The encoder a run has started: every encoder run reports on its progress pipe.
qint64 WaitForEncoder()
{
  qint64 pid = 0;
  WaitFor([&] { return (pid = FindChildWithArgument("-progress")) != 0; }, 120000);
  return pid;
}

// The state letter of a process, '-' once it has gone.
char StateOf(qint64 pid)
{
  ProcessStat stat;
  return ReadProcessStat(pid, stat) ? stat.state : '-';
}

qint64 CpuOf(qint64 pid)
{
  ProcessStat stat;
  return ReadProcessStat(pid, stat) ? stat.cpuTicks : -1;
}

class PauseResume : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
    m_settings->Load();
    m_settings->SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
    ASSERT_EQ(m_catalog.Load(QString()), 0);
    m_out = m_dir.filePath(u"out"_s);
  }

  // A local playlist of the 20-second test stream, its segments beside it.
  QString LongPlaylist()
  {
    const QString source = tessaly::test::WebSegmentFolder(240);
    EXPECT_FALSE(source.isEmpty());
    const QString folder = m_dir.filePath(u"in"_s);
    QDir().mkpath(folder);
    for (const QString& file : QDir(source).entryList({u"*.ts"_s}, QDir::Files))
      QFile::copy(QDir(source).filePath(file), QDir(folder).filePath(file));
    const QString playlist = QDir(folder).filePath(u"long.m3u8"_s);
    QFile list(playlist);
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(tessaly::test::MediaPlaylist(0, tessaly::test::kWebSegmentCount, true));
    return playlist;
  }

  QTemporaryDir m_dir;
  QString m_out;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
};

}  // namespace

TEST_F(PauseResume, APausedConversionStandsStillAndResumesToAWholeOutput)
{
  CConvertPage page(*m_settings, m_catalog);
  page.resize(1000, 700);
  page.show();
  // Keys reach the page's shortcuts only in the active window.
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  page.Destination()->SetSameAsInput(false);
  page.Destination()->SetText(m_out, false);
  page.AddFile(LongPlaylist());
  ASSERT_TRUE(WaitFor([&] { return page.PendingWork() == 0 && page.Model()->Count() == 1; }));
  // Encoded, never copied, and large: the encoder runs for a while.
  m_settings->SetStreamCopy(false);
  ASSERT_TRUE(page.SelectFormat(u"VF_mp4"_s, u"H.264 - HD 1080p"_s));
  const ConvertRow& row = *page.Model()->Row(0);

  CPauseButton* pause = page.PauseButton();
  EXPECT_FALSE(pause->isVisible()) << "nothing runs";
  QTest::mouseClick(page.StartButton(), Qt::LeftButton);
  EXPECT_TRUE(pause->isVisible());
  EXPECT_EQ(pause->text(), u"Pause"_s);
  EXPECT_EQ(pause->accessibleName(), u"Pause"_s);
  const qint64 encoder = WaitForEncoder();
  ASSERT_NE(encoder, 0);

  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_EQ(pause->text(), u"Resume"_s);
  EXPECT_EQ(pause->accessibleName(), u"Resume"_s);
  ASSERT_TRUE(WaitFor([&] { return StateOf(encoder) == 'T'; })) << StateOf(encoder);
  EXPECT_TRUE(row.view.statusText.startsWith(u"Paused"_s)) << row.view.statusText.toStdString();
  // Stopped by the system, it takes no processor time, however long it waits.
  const qint64 cpu = CpuOf(encoder);
  QSignalSpy progress(page.Model(), &QAbstractItemModel::dataChanged);
  progress.wait(500);
  EXPECT_EQ(CpuOf(encoder), cpu);
  EXPECT_EQ(StateOf(encoder), 'T');
  EXPECT_TRUE(page.IsRunning());

  // The key resumes as the button does.
  QTest::keyClick(&page, CPauseButton::Key()[0].key());
  EXPECT_EQ(pause->text(), u"Pause"_s);
  ASSERT_TRUE(WaitFor([&] { return StateOf(encoder) != 'T'; }));
  ASSERT_TRUE(WaitFor([&] { return !page.IsRunning(); }, 300000));
  EXPECT_EQ(row.view.statusText, u"Completed"_s);
  EXPECT_FALSE(pause->isVisible());
  CMediaInfo output;
  ASSERT_EQ(ProbeMedia(output, QDir(m_out).filePath(u"long.mp4"_s), nullptr), 0);
  EXPECT_NEAR(output.duration / 1e6, double(tessaly::test::kWebSegmentCount), 0.3);
}

TEST_F(PauseResume, AMergePausesResumesAndStopsWhilePaused)
{
  CMergePage page(*m_settings, m_catalog);
  page.resize(900, 560);
  page.show();
  QStringList segments;
  const QString source = tessaly::test::FixturePath(u"hls"_s);
  for (const QString& file : QDir(source).entryList({u"*.ts"_s}, QDir::Files, QDir::Name).mid(0, 2)) {
    segments << m_dir.filePath(file);
    ASSERT_TRUE(QFile::copy(QDir(source).filePath(file), segments.back()));
  }
  page.AddPaths(segments);
  page.Destination()->SetText(m_out, false);
  // Into MP4: the encoder joins them, and this one converts until it is stopped.
  page.NameEdit()->setText(u"joined.mp4"_s);
  tessaly::test::ScopedFakeEncoder fake("slow");
  page.Start();
  CPauseButton* pause = page.PauseButton();
  EXPECT_TRUE(pause->isVisibleTo(&page));
  const qint64 encoder = WaitForEncoder();
  ASSERT_NE(encoder, 0);
  ASSERT_TRUE(WaitFor([&] { return !page.Status()->Text().isEmpty(); }));

  page.TogglePause();
  EXPECT_EQ(pause->text(), u"Resume"_s);
  EXPECT_EQ(page.Status()->Text(), u"Paused"_s);
  ASSERT_TRUE(WaitFor([&] { return StateOf(encoder) == 'T'; })) << StateOf(encoder);
  page.TogglePause();
  EXPECT_EQ(pause->text(), u"Pause"_s);
  EXPECT_NE(page.Status()->Text(), u"Paused"_s);
  ASSERT_TRUE(WaitFor([&] { return StateOf(encoder) != 'T'; }));

  // Stop while paused: the encoder is let go on so that it ends, and the run with it.
  page.TogglePause();
  ASSERT_TRUE(WaitFor([&] { return StateOf(encoder) == 'T'; })) << StateOf(encoder);
  page.Stop();
  ASSERT_TRUE(WaitFor([&] { return !page.IsRunning() && !page.Batch().HasWorker(); }));
  EXPECT_EQ(StateOf(encoder), '-');
  EXPECT_EQ(page.Task()->result.load(), int(kResultCanceled));
  EXPECT_FALSE(pause->isVisibleTo(&page));
  EXPECT_EQ(pause->text(), u"Pause"_s);
  EXPECT_FALSE(QFileInfo::exists(QDir(m_out).filePath(u"joined.mp4"_s)));
}
