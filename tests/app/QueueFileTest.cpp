// The queue file: what a row keeps, what it never keeps, and its size.
#include "app/ConvertTaskModel.h"
#include "app/QueueFile.h"
#include "engine/task/ConvertTask.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The row gets a task of its own because the tests set request data, state and result through
// row.task, which would otherwise have nothing to point at. Reading is switched off so the row
// counts as one whose input has been looked at.
ConvertRow RowOf(const QString& input)
{
  ConvertRow row;
  row.path = input;
  row.reading = false;
  row.task = std::make_shared<CConvertTask>();
  row.task->inputPath = input;
  return row;
}

}  // namespace

// Compares the whole contents after writing and reading back. A field that the writer or the
// reader skips shows up only if its value here differs from the default, so a new field of
// QueuedRow needs a distinct value in the first row.
TEST(QueueFile, RowsGoThroughTheFileWhole)
{
  QueuedRow full;
  full.input = u"https://cdn.example/live/master.m3u8?token=1"_s;
  full.options.flags = kOptionSameFolder;
  full.options.outputFolder = u"/home/u/Videos"_s;
  full.options.formatKey = u"VF_mp4"_s;
  full.options.presetKey = u"720p"_s;
  full.options.cutStart = 1000;
  full.options.cutEnd = 65000;
  full.options.rotate = 270;
  full.options.flipHorizontal = 1;
  full.options.grayscale = 1;
  full.options.negate = 1;
  full.options.volumePercent = 0;
  full.variantChoice = 2;
  full.audioChoice = 1;
  full.recordForMs = 3600000;
  full.headerNames = {u"Cookie"_s, u"Referer"_s};
  full.hadCookies = true;
  full.result = QueuedResult::Failed;
  full.statusText = u"Failed to convert: segment 3 of 9 is missing"_s;
  full.statusToolTip = full.statusText + u"\n\nlast lines"_s;
  // Only the input is set, so this row shows that untouched fields come back as defaults and that
  // a path outside ASCII survives.
  QueuedRow plain;
  plain.input = u"/media/ü/playlist.m3u8"_s;
  QueuedRow done;
  done.input = u"/a/b.m3u8"_s;
  done.result = QueuedResult::Completed;
  done.statusText = u"Completed"_s;
  done.statusToolTip = done.statusText;
  done.outputPath = u"/out/b.mp4"_s;

  QueueContents queue;
  queue.convertRows = {full, plain, done};
  // Deliberately not in sorted order: the file has to keep the order of the segments as given.
  queue.mergeSegments = {u"/s/2.ts"_s, u"/s/1.ts"_s};
  QString why;
  const std::optional<QueueContents> back = QueueFromJson(QueueToJson(queue), why);
  // Must stop the test here, since reading an empty optional in the next check would be undefined
  // behaviour.
  ASSERT_TRUE(back) << why.toStdString();
  EXPECT_EQ(*back, queue);
}

TEST(QueueFile, ARowKeepsHowItEndedButNeverItsSecretsOrItsRun)
{
  ConvertRow web = RowOf(u"http://127.0.0.1/v.m3u8"_s);
  web.task->requestHeaders = {{u"Authorization"_s, u"Bearer s3cr3t"_s}};
  web.task->requestCookies = {WebCookie{u"127.0.0.1"_s, false, u"/"_s, false, 0, u"id"_s, u"c00kie"_s}};
  // Of a header only the name is kept, and of the cookies only the fact that there were some.
  const QueuedRow kept = QueuedRowOf(web);
  EXPECT_EQ(kept.headerNames, QStringList{u"Authorization"_s});
  EXPECT_TRUE(kept.hadCookies);
  // The search runs over the raw bytes, so a secret is found under whatever key it might have been
  // written.
  const QByteArray json = QueueToJson({{kept}, {}});
  EXPECT_FALSE(json.contains("s3cr3t"));
  EXPECT_FALSE(json.contains("c00kie"));

  // Running when the program went: it runs again.
  ConvertRow running = RowOf(u"/a.m3u8"_s);
  // Both the task and its view say that it runs; the kept row turns this into Waiting and drops
  // the status text, which would describe a run that no longer exists.
  running.task->state = kStateRunning;
  running.view.running = true;
  running.view.statusText = u"Converting"_s;
  EXPECT_EQ(QueuedRowOf(running).result, QueuedResult::Waiting);
  EXPECT_TRUE(QueuedRowOf(running).statusText.isEmpty());

  ConvertRow completed = RowOf(u"/b.m3u8"_s);
  completed.task->state = kStateFinished;
  completed.task->result = kResultCompleted;
  // The path is set on the task alone, so the kept row has to take it from there and not from the
  // view.
  completed.task->SetOutputPath(u"/out/b.mp4"_s);
  completed.view.statusText = u"Completed"_s;
  EXPECT_EQ(QueuedRowOf(completed).result, QueuedResult::Completed);
  EXPECT_EQ(QueuedRowOf(completed).outputPath, u"/out/b.mp4"_s);

  // Brought back without its cookie, it still says what it needs at the next start.
  ConvertRow needy = RowOf(u"http://127.0.0.1/v.m3u8"_s);
  // The task has no request headers here, so the kept name can come only from missingHeaders.
  needy.missingHeaders = {u"Cookie"_s};
  EXPECT_EQ(QueuedRowOf(needy).headerNames, QStringList{u"Cookie"_s});
}

// The limit of 300 * 1024 = 307200 bytes leaves about 307 bytes for each row, field names and
// paths included. A field written for every row, even when it holds its default, eats into that
// quickly.
TEST(QueueFile, AThousandRowsStaySmall)
{
  QueueContents queue;
  for (int i = 0; i < 1000; ++i) {
    QueuedRow row;
    row.input = u"/home/someone/Videos/Recordings of the week/show %1/playlist.m3u8"_s.arg(i);
    row.options.formatKey = u"VF_mp4"_s;
    row.options.presetKey = u"Same as source"_s;
    row.options.outputFolder = u"/home/someone/Videos/Converted"_s;
    row.result = QueuedResult::Completed;
    row.statusText = u"Completed"_s;
    row.statusToolTip = row.statusText;
    row.outputPath = u"/home/someone/Videos/Converted/show %1.mp4"_s.arg(i);
    queue.convertRows.push_back(row);
  }
  EXPECT_LT(QueueToJson(queue).size(), 300 * 1024);
}

TEST(QueueFile, AFileThatCannotBeReadIsMovedAside)
{
  QTemporaryDir dir;
  // The subfolder q does not exist yet, so the first write below also has to create it.
  const QString path = dir.filePath(u"q/queue.json"_s);
  EXPECT_TRUE(LoadQueueFile(path).problem.isEmpty());  // none yet: an empty list

  // Three kinds of damage: bytes that are no JSON, an object with another version, and valid JSON
  // that is not an object. The explicit length of 9 is needed because the first byte is zero, and
  // without it the array would end there and be empty.
  for (const QByteArray& damaged :
       {QByteArray("\x00\x01garbage", 9), QByteArray("{\"version\":99}"), QByteArray("[1,2,3]")}) {
    QString error;
    ASSERT_TRUE(WriteQueueFile(path, damaged, error)) << error.toStdString();
    const QueueLoad load = LoadQueueFile(path);
    EXPECT_FALSE(load.problem.isEmpty()) << damaged.toStdString();
    EXPECT_TRUE(load.queue.convertRows.empty());
    EXPECT_FALSE(QFile::exists(path));
    // Each round uses the same .bad name, so the second and third have to replace the file set
    // aside by the round before.
    QFile aside(path + u".bad"_s);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
  }
}
