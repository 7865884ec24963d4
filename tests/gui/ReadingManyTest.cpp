// Many playlists added at once: the notice counts the reading, Cancel takes
// back the rows not read yet, and every row read shows its values and then
// its picture.
#include "app/ConvertTaskModel.h"
#include "app/gui/ConvertPage.h"
#include "catalog/MediaFormatCatalog.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using tessaly::test::FixturePath;
using tessaly::test::WaitFor;

class ReadingMany : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_dir.isValid());
    m_settings = std::make_unique<CAppSettings>(m_dir.filePath(u"settings.ini"_s));
    ASSERT_EQ(m_catalog.Load(QString()), 0);
    m_page = std::make_unique<CConvertPage>(*m_settings, m_catalog);
    m_page->resize(1000, 700);
    m_page->show();
  }

  // Copies of the fixture playlist, all naming the fixture's segments.
  QStringList Playlists(int count)
  {
    QFile source(FixturePath(u"hls/playlist.m3u8"_s));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    const QByteArray folder = FixturePath(u"hls/"_s).toUtf8();
    QByteArray absolute;
    for (const QByteArray& line : text.split('\n'))
      absolute += (line.endsWith(".ts") && !line.startsWith('#') ? folder + line : line) + '\n';
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      QFile copy(m_dir.filePath(u"list%1.m3u8"_s.arg(i, 3, 10, QLatin1Char('0'))));
      EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
      copy.write(absolute);
      paths << copy.fileName();
    }
    return paths;
  }
  QToolButton* CancelLink() const { return m_page->findChild<QToolButton*>(u"cancelReading"_s); }

  QTemporaryDir m_dir;
  std::unique_ptr<CAppSettings> m_settings;
  CMediaFormatCatalog m_catalog;
  std::unique_ptr<CConvertPage> m_page;
};

}  // namespace

TEST_F(ReadingMany, TheNoticeCountsTheReadingAndEveryRowEndsWithItsPicture)
{
  const QStringList paths = Playlists(12);
  m_page->AddFiles(paths);
  const QRegularExpression counting(u"^Reading (\\d+) of 12\\.\\.\\."_s);
  ASSERT_TRUE(counting.match(m_page->LeftOutNotice()).hasMatch()) << m_page->LeftOutNotice().toStdString();
  ASSERT_TRUE(CancelLink()->isVisible());
  EXPECT_EQ(CancelLink()->accessibleName(), u"Cancel reading"_s);

  // The count only grows while rows are read.
  int last = 0;
  ASSERT_TRUE(WaitFor([&] {
    const QRegularExpressionMatch match = counting.match(m_page->LeftOutNotice());
    if (match.hasMatch()) {
      EXPECT_GE(match.captured(1).toInt(), last);
      last = match.captured(1).toInt();
    }
    return m_page->PendingWork() == 0;
  }));
  EXPECT_TRUE(m_page->LeftOutNotice().isEmpty()) << m_page->LeftOutNotice().toStdString();
  EXPECT_FALSE(CancelLink()->isVisible());
  ASSERT_EQ(m_page->Model()->Count(), 12);
  for (int row = 0; row < 12; ++row) {
    const ConvertRow& entry = *m_page->Model()->Row(row);
    EXPECT_EQ(entry.path, paths[row]);
    EXPECT_FALSE(entry.view.inputDuration.isEmpty()) << row;
    EXPECT_FALSE(entry.view.inputThumbnail.isNull()) << row;
  }
}

TEST_F(ReadingMany, CancelTakesBackTheRowsNotReadYet)
{
  m_page->AddFiles(Playlists(40));
  ASSERT_EQ(m_page->Model()->Count(), 40);
  QTest::mouseClick(CancelLink(), Qt::LeftButton);
  const int kept = m_page->Model()->Count();
  EXPECT_LT(kept, 40);
  EXPECT_EQ(m_page->Model()->ReadingCount(), 0);
  EXPECT_FALSE(m_page->LeftOutNotice().startsWith(u"Reading"_s));
  // Reads under way when Cancel came end without bringing their rows back.
  ASSERT_TRUE(WaitFor([this] { return m_page->PendingWork() == 0; }));
  EXPECT_EQ(m_page->Model()->Count(), kept);
  EXPECT_TRUE(m_page->AllLeftOut().isEmpty());
}

TEST_F(ReadingMany, RowsGoInASliceAtATimeInTheOrderAdded)
{
  // More than two slices, then a second add while the first is still going in.
  const QStringList paths = Playlists(450);
  m_page->AddFiles(paths.mid(0, 430));
  EXPECT_TRUE(m_page->LeftOutNotice().startsWith(u"Reading 1 of 430..."_s)) << m_page->LeftOutNotice().toStdString();
  // The one added again is known as listed though its row is not in yet.
  m_page->AddFiles(paths.mid(430) << paths[429]);
  EXPECT_TRUE(m_page->LeftOutNotice().contains(u"of 450..."_s)) << m_page->LeftOutNotice().toStdString();
  ASSERT_TRUE(WaitFor([this] { return m_page->Model()->Count() == 450; }));
  for (int row = 0; row < 450; ++row)
    ASSERT_EQ(m_page->Model()->Row(row)->path, paths[row]) << row;
  QTest::mouseClick(CancelLink(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return m_page->PendingWork() == 0; }));
  EXPECT_LT(m_page->Model()->Count(), 450);
}
