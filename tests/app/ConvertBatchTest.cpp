/*
 * Converts three copies of one clip with a single worker while the middle row is still marked as
 * being read. Signal handlers record which rows start and finish, and the test compares those
 * lists before and after the middle row is released. It runs real conversions, hence the long time
 * limits.
 */
#include "app/ConvertBatch.h"
#include "app/ConvertTaskModel.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/task/ConvertTask.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using tessaly::test::FixturePath;
using tessaly::test::WaitFor;

// The batch takes the rows in list order: a row still being read holds the
// rows below it back instead of being skipped, and each row is handed back
// showing its result.
TEST(ConvertBatch, ARowStillBeingReadHoldsTheRowsBelowIt)
{
  // Declared first and so destroyed last, after the batch and settings that use paths inside it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  settings.Load();
  settings.SetOverwrite(OVERWRITE_ALWAYS_NEW_NAME);
  // One conversion at a time fixes the order of the signals, which the exact list comparisons
  // below rely on.
  settings.SetSimultaneousConversions(1);
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);

  QStringList inputs;
  std::vector<std::shared_ptr<CConvertTask>> tasks;
  QDir().mkpath(dir.filePath(QStringLiteral("in")));
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
    const QString input = dir.filePath(QStringLiteral("in/") + QLatin1String(name));
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("clip.mp4")), input));
    auto task = std::make_shared<CConvertTask>();
    ASSERT_EQ(task->SetInput(input, nullptr), 0);
    inputs << input;
    tasks.push_back(task);
  }
  CConvertTaskModel model;
  // FinishReading and rowFinished identify a row by these ids, while rowStarted and Row use its
  // position in the list.
  const std::vector<quint64> ids = model.AppendReadingRows(inputs, tasks);
  ASSERT_EQ(ids.size(), 3u);
  model.FinishReading(ids[0]);
  model.FinishReading(ids[2]);  // the middle row is still "Reading..."

  QList<int> started;
  QList<quint64> finished;
  bool ended = false;
  // Declared after the lists its handlers capture by reference, so it is destroyed before them.
  CConvertBatch batch(model, settings, catalog);
  RunEnvironment environment;
  environment.catalog = &catalog;
  environment.settings = &settings;
  batch.SetRunEnvironment(environment);
  QObject::connect(&batch, &CConvertBatch::rowStarted, [&](int row) { started << row; });
  QObject::connect(&batch, &CConvertBatch::rowFinished, [&](quint64 id) { finished << id; });
  QObject::connect(&batch, &CConvertBatch::ended, [&] { ended = true; });

  ConvertChoices choices;
  choices.destination = dir.filePath(QStringLiteral("out"));
  choices.formatKey = QStringLiteral("AF_mp3");
  QDir().mkpath(choices.destination);
  ASSERT_TRUE(batch.Start(choices));
  // Once row 0 is done the worker is free, and would take row 2 if it skipped the row being read.
  ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }, 120000));
  // The worker asks for its next row again and again meanwhile.
  WaitFor([] { return false; }, 1000);
  // Skipping would have made this 0, 2. The worker must also still be there: a held row pauses the
  // batch and does not end it.
  EXPECT_EQ(started, QList<int>{0});
  EXPECT_TRUE(batch.HasWorker());

  // Releasing the row is enough for the batch to go on; there is no second Start.
  model.FinishReading(ids[1]);
  ASSERT_TRUE(WaitFor([&] { return ended; }, 120000));
  EXPECT_FALSE(batch.HasWorker());
  EXPECT_EQ(started, (QList<int>{0, 1, 2}));
  EXPECT_EQ(finished, (QList<quint64>{ids[0], ids[1], ids[2]}));
  for (int row = 0; row < 3; ++row) {
    const TaskRowView& view = model.Row(row)->view;
    EXPECT_FALSE(view.running) << row;
    EXPECT_TRUE(view.completed) << row;
    EXPECT_EQ(view.statusText, QStringLiteral("Completed")) << row;
  }
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    EXPECT_TRUE(QFileInfo::exists(QDir(choices.destination).filePath(QLatin1String(name)))) << name;
}
