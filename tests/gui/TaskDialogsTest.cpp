/*
 * Takes the conversion settings and media info dialogs through a user's steps and checks the task
 * they work on. A probed task supplies the initial values; the settings dialog edits its own copy,
 * and OK writes that back while Cancel drops it. Preview frames are taken in the background and
 * arrive through the event loop, so tests wait for them. The longest test follows the options from
 * the controls into the task, through the encoder arguments and a real conversion, to the
 * properties shown for the finished file.
 */
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/MediaInfoDlg.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "desktop/FramePreview.h"
#include "engine/run/ConvertRunner.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"
#include "settings/AppSettings.h"
#include "support/DryRun.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "ui/CXListCtrl.h"
#include "ui/TimeEdit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>

using tessaly::test::FixturePath;
using tessaly::test::WaitFor;

namespace {

std::unique_ptr<CConvertTask> ProbedTask(const QString& fixture)
{
  auto task = std::make_unique<CConvertTask>();
  // The tests need the probed properties, not the thumbnails, so that extra work is switched off
  // before the input is set.
  task->takeThumbnails = false;
  EXPECT_EQ(task->SetInput(FixturePath(fixture), nullptr), 0);
  return task;
}

// Finds a control by type and object name, so renaming one in a dialog shows up here with the name
// in the message. EXPECT is used because ASSERT returns without a value and cannot stand in a
// function that returns one.
template <typename T>
T* Child(QWidget& dialog, const char* name)
{
  T* child = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

const CMediaFormatCatalog& Catalog()
{
  // Loaded on first use and shared by the later tests. It lives until the program ends, so
  // pointers to its formats stay valid throughout a test.
  static const std::unique_ptr<CMediaFormatCatalog> catalog = [] {
    auto c = std::make_unique<CMediaFormatCatalog>();
    c->Load(QString());
    return c;
  }();
  return *catalog;
}

}  // namespace

TEST(ConvertSettingsDialog, OpensWithTheTasksOptions)
{
  auto task = ProbedTask(QStringLiteral("clip.mp4"));
  // The probe reports microseconds while the cut options and the time fields use milliseconds,
  // hence the division by 1000.
  const int64_t duration = task->inputInfo.duration / 1000;
  task->options.cutStart = 1000;
  task->options.cutEnd = 2500;
  task->options.rotate = 180;
  task->options.volumePercent = 150;
  CConvertSettingsDlg dialog(*task);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Conversion Settings"));
  EXPECT_EQ(Child<QLineEdit>(dialog, "sourcePath")->text(), QDir::toNativeSeparators(task->inputPath));
  EXPECT_TRUE(Child<QGroupBox>(dialog, "cutGroup")->isChecked());
  EXPECT_EQ(Child<CTimeEdit>(dialog, "startTime")->text(), QStringLiteral("00:00:01.000"));
  EXPECT_EQ(Child<CTimeEdit>(dialog, "endTime")->text(), QStringLiteral("00:00:02.500"));
  EXPECT_EQ(Child<QLabel>(dialog, "cutLength")->text(), QStringLiteral("0:00:01.500"));
  EXPECT_TRUE(Child<QCheckBox>(dialog, "rotateCheck")->isChecked());
  EXPECT_TRUE(Child<QComboBox>(dialog, "rotationCombo")->isEnabled());
  EXPECT_EQ(Child<QComboBox>(dialog, "rotationCombo")->currentText(), QStringLiteral("180°"));
  EXPECT_EQ(Child<QSlider>(dialog, "volumeSlider")->value(), 150);
  EXPECT_EQ(Child<QLabel>(dialog, "volumeText")->text(), QStringLiteral("150 %"));
  EXPECT_EQ(Child<QPushButton>(dialog, "resetButton")->toolTip(), QStringLiteral("Reset all options"));

  // Typing an end before the start empties the length; unchecking Cut disables the times.
  Child<CTimeEdit>(dialog, "endTime")->setText(QStringLiteral("00:00:00.500"));
  // The end, 500 ms, now lies before the start, 1000 ms, so there is no length to show; the field
  // is left empty instead of going negative.
  EXPECT_EQ(Child<QLabel>(dialog, "cutLength")->text(), QString());
  Child<QGroupBox>(dialog, "cutGroup")->setChecked(false);
  EXPECT_FALSE(Child<CTimeEdit>(dialog, "startTime")->isEnabled());
  Child<QSlider>(dialog, "volumeSlider")->setValue(0);
  EXPECT_EQ(Child<QLabel>(dialog, "volumeText")->text(), QStringLiteral("0 %"));
  // The box was ticked because the task came with a volume of 150, so this click unticks it and
  // locks the slider.
  Child<QCheckBox>(dialog, "changeVolume")->click();
  EXPECT_FALSE(Child<QSlider>(dialog, "volumeSlider")->isEnabled());

  Child<QPushButton>(dialog, "resetButton")->click();
  EXPECT_EQ(dialog.Values(), dialog.Logic().ResetValues());
  // Reset puts the end at the full length of the source, not at zero.
  EXPECT_EQ(Child<CTimeEdit>(dialog, "endTime")->Value(), duration);
  // The unchanged volume reads "100%", without the space that a value set by the slider has ("150
  // %").
  EXPECT_EQ(Child<QLabel>(dialog, "volumeText")->text(), QStringLiteral("100%"));
  EXPECT_FALSE(Child<QComboBox>(dialog, "rotationCombo")->isEnabled());

  // Cancel leaves the task alone.
  Child<QPushButton>(dialog, "cancelButton")->click();
  EXPECT_EQ(task->options.cutStart, 1000);
  EXPECT_EQ(task->options.rotate, 180);
}

TEST(ConvertSettingsDialog, ShowsTheFrameWhereTheConversionBegins)
{
  auto task = ProbedTask(QStringLiteral("clip.mp4"));
  CConvertSettingsDlg dialog(*task);
  auto* preview = Child<CFramePreview>(dialog, "framePreview");
  // Either outcome ends the wait, so a frame that cannot be taken fails at once on the next line,
  // with the preview's text as the reason, instead of running into the timeout.
  ASSERT_TRUE(WaitFor([preview] { return !preview->Image().isNull() || !preview->Text().isEmpty(); }));
  ASSERT_FALSE(preview->Image().isNull()) << preview->Text().toStdString();
  // The smaller factor decides: 192/320 is 0.6 and 108/240 is 0.45, so 320 x 240 becomes 144 x 108
  // with its proportions kept.
  EXPECT_EQ(preview->Image().size(), QSize(144, 108));  // 320 x 240 fitted into 192 x 108

  // The preview turns with the picture.
  Child<QCheckBox>(dialog, "rotateCheck")->click();
  // Checked without waiting: the frame already taken is turned at once, and no new one has to
  // arrive.
  EXPECT_EQ(preview->Image().size(), QSize(108, 144));

  // A start past the end of the source has no picture.
  Child<QGroupBox>(dialog, "cutGroup")->setChecked(true);
  // Ten minutes is far beyond the clip's four seconds. The text quotes the time asked for, so the
  // user can see which value has no picture.
  Child<CTimeEdit>(dialog, "startTime")->setText(QStringLiteral("00:10:00.000"));
  ASSERT_TRUE(WaitFor([preview] { return !preview->Text().isEmpty(); }));
  EXPECT_EQ(preview->Text(), QStringLiteral("No picture at 00:10:00.000"));
}

TEST(ConvertSettingsDialog, ClosingWhileAFrameIsTakenIsSafe)
{
  auto task = ProbedTask(QStringLiteral("clip.mp4"));
  for (int i = 0; i < 3; ++i) {
    auto dialog = std::make_unique<CConvertSettingsDlg>(*task);
    // Destroyed without returning to the event loop, so the background work may still be going on.
    // Three rounds give it several chances to outlive its dialog.
    dialog.reset();
  }
  // Waiting for the pool first makes sure that the results have been posted; processing events
  // then delivers them, after the dialogs are destroyed.
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();  // the results arrive for dialogs that are gone
}

TEST(ConvertSettingsDialog, SourceWithoutVideoOrRunningTask)
{
  auto task = ProbedTask(QStringLiteral("audio.mp3"));
  task->options.rotate = 90;
  {
    CConvertSettingsDlg dialog(*task);
    EXPECT_FALSE(Child<QGroupBox>(dialog, "videoGroup")->isEnabled());
    EXPECT_TRUE(Child<QGroupBox>(dialog, "audioGroup")->isEnabled());
    EXPECT_EQ(Child<CFramePreview>(dialog, "framePreview")->Text(), QStringLiteral("No video"));
    // The box is ticked before the slider is moved, because a volume counts only while the change
    // is switched on.
    Child<QCheckBox>(dialog, "changeVolume")->click();
    Child<QSlider>(dialog, "volumeSlider")->setValue(50);
    Child<QPushButton>(dialog, "okButton")->click();
  }
  // The task came with a rotation of 90. OK writes 0, since a source without video has nothing to
  // turn, while the volume set for its audio is kept.
  EXPECT_EQ(task->options.rotate, 0);
  EXPECT_EQ(task->options.volumePercent, 50);

  // A task being converted is shown, not changed.
  task->state = kStateRunning;
  CConvertSettingsDlg dialog(*task);
  EXPECT_FALSE(dialog.IsEditable());
  EXPECT_FALSE(Child<QPushButton>(dialog, "okButton")->isEnabled());
  // Called directly because the OK button is disabled. Even so, accept() must not write into a
  // task that is being converted.
  dialog.accept();
  EXPECT_EQ(task->options.volumePercent, 50);
}

// What the user does: opens the dialog on a row, sets a cut and a rotation,
// presses OK; the next run of the row cuts and turns the picture.
TEST(ConvertSettingsDialog, CutAndRotationReachTheConvertedFile)
{
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  auto task = ProbedTask(QStringLiteral("clip.mp4"));
  const CMediaFormat* format = Catalog().FindFormat(QStringLiteral("VF_mp4"));
  ASSERT_NE(format, nullptr);
  // The format's default preset is looked up by its index, so the test does not depend on a preset
  // name.
  const QString preset = format->presets.at(format->defaultPresetIndex)->record.name.str();
  task->options.outputFolder = out;
  task->options.formatKey = format->key;
  task->options.presetKey = preset;
  {
    CConvertSettingsDlg dialog(*task);
    Child<QGroupBox>(dialog, "cutGroup")->setChecked(true);
    Child<CTimeEdit>(dialog, "startTime")->setText(QStringLiteral("00:00:01.000"));
    Child<CTimeEdit>(dialog, "endTime")->setText(QStringLiteral("00:00:03.000"));
    Child<QCheckBox>(dialog, "rotateCheck")->click();
    // The first entry of the combo is 90°, as the task's option shows after OK.
    Child<QComboBox>(dialog, "rotationCombo")->setCurrentIndex(0);
    EXPECT_EQ(Child<QLabel>(dialog, "cutLength")->text(), QStringLiteral("0:00:02.000"));
    Child<QPushButton>(dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(task->options.cutStart, 1000);
  EXPECT_EQ(task->options.cutEnd, 3000);
  EXPECT_EQ(task->options.rotate, 90);
  // OK changes the options the dialog edits and leaves the others, such as the output folder, as
  // they were.
  EXPECT_EQ(task->options.outputFolder, out);

  // The command line equals what the command-line front end builds for the same options.
  {
    // A second task probes the same input and takes over the options, so building the jobs does
    // not touch the state of the task converted below.
    CConvertTask dry;
    ASSERT_EQ(dry.ProbeInput(task->inputPath, nullptr), 0);
    dry.options = task->options;
    std::vector<CEncodeJob> jobs;
    QString failure;
    ASSERT_TRUE(tessaly::test::DryRunJobs(dry, Catalog(), jobs, &failure)) << failure.toStdString();
    ASSERT_FALSE(jobs.empty());
    const CEncodeJob& job = jobs.back();
    QProcess cli;
    // The same options in the tool's own notation: "1-3" is in seconds and matches the 1000 and
    // 3000 milliseconds in the task.
    cli.start(tessaly::test::CliPath(),
              {QStringLiteral("convert"), QStringLiteral("--dry-run"), QStringLiteral("--no-copy"),
               QStringLiteral("--output"), out, QStringLiteral("--preset"), preset, QStringLiteral("--cut"),
               QStringLiteral("1-3"), QStringLiteral("--rotate"), QStringLiteral("90"), task->inputPath});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString line = QString::fromLocal8Bit(cli.readAllStandardOutput()).trimmed();
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // The printed line begins with the encoder program, whose path may differ, so the arguments
    // are compared as the end of the line. The leading space makes the match start at a whole
    // argument.
    EXPECT_TRUE(line.endsWith(QLatin1Char(' ') + BuildEncoderArguments(job).display)) << line.toStdString();
    // In FFmpeg's transpose filter, 1 means a quarter turn clockwise, which is the rotation of 90
    // chosen in the dialog.
    EXPECT_TRUE(line.contains(QStringLiteral("transpose=1"))) << line.toStdString();
  }

  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  // The environment holds plain pointers, so the catalog and the settings have to outlive the
  // runner.
  RunEnvironment environment;
  environment.catalog = &Catalog();
  environment.settings = &settings;
  CConvertRunner runner(*task, nullptr, environment, nullptr);
  ASSERT_EQ(runner.Run(), RunOutcome::Completed) << task->EncoderErrorTail().toStdString();
  // outputInfo is filled by a probe of the written file; the flag shows that this took place
  // before its values are read.
  ASSERT_TRUE(task->probeFlags & kProbedOutput);
  const CMediaStreamInfo* video = task->outputInfo.SelectedVideo();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, 240);  // the 320 x 240 source, turned
  EXPECT_EQ(video->height, 320);
  // The cut from 1 s to 3 s leaves 2 s. The tolerance allows for frames and audio packets that do
  // not end exactly on the cut. The source's own duration, checked next, must stay at 4 s.
  EXPECT_NEAR(task->outputInfo.duration / 1e6, 2.0, 0.1);
  EXPECT_NEAR(task->inputInfo.duration / 1e6, 4.0, 0.1);

  // Media Info shows both files of the row; Copy puts the same on the clipboard.
  CMediaInfoDlg info(*task);
  EXPECT_EQ(info.windowTitle(), QStringLiteral("Media Info"));
  EXPECT_EQ(Child<QLineEdit>(info, "inputPath")->text(), QDir::toNativeSeparators(task->inputPath));
  EXPECT_EQ(Child<QLineEdit>(info, "outputPath")->text(), QDir::toNativeSeparators(task->OutputPath()));
  auto* output = Child<CCXListCtrl>(info, "outputList");
  ASSERT_GT(output->model()->rowCount(), 6);
  EXPECT_EQ(output->model()->index(0, 1).data().toString(), QStringLiteral("clip.mp4"));
  // Row 0 is a heading, recognisable by its bold font, with the file name in the second column.
  // Ordinary rows such as row 1 set no font at all.
  EXPECT_TRUE(output->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(output->model()->index(1, 0).data(Qt::FontRole).isValid());
  EXPECT_TRUE(info.Text().contains(QStringLiteral("Width x Height: 240 x 320")));
  EXPECT_TRUE(info.Text().contains(QStringLiteral("Duration:       0:00:02.0"))) << info.Text().toStdString();
  Child<QPushButton>(info, "copyButton")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), info.Text());
}

TEST(MediaInfoDialog, AnOutputNotYetWrittenShowsItsPathOnly)
{
  auto task = ProbedTask(QStringLiteral("audio.mp3"));
  // The path is set but no conversion has run, so there is a name to show and no properties to go
  // with it.
  task->SetOutputPath(QStringLiteral("/out/audio.m4a"));
  CMediaInfoDlg info(*task);
  EXPECT_GT(Child<CCXListCtrl>(info, "inputList")->model()->rowCount(), 6);
  QAbstractItemModel* output = Child<CCXListCtrl>(info, "outputList")->model();
  ASSERT_EQ(output->rowCount(), 1);
  EXPECT_EQ(output->index(0, 1).data().toString(), QStringLiteral("not converted yet"));
  // Properties the probe could not tell are left out, not shown blank.
  QAbstractItemModel* input = Child<CCXListCtrl>(info, "inputList")->model();
  for (int row = 0; row < input->rowCount(); ++row) {
    // Heading rows are told apart by their bold font and passed over, because the rule about blank
    // values concerns the property rows.
    if (!input->index(row, 0).data(Qt::FontRole).value<QFont>().bold()) {
      EXPECT_FALSE(input->index(row, 1).data().toString().isEmpty())
          << input->index(row, 0).data().toString().toStdString();
    }
  }
  EXPECT_EQ(Child<QLineEdit>(info, "outputPath")->text(), QDir::toNativeSeparators(QStringLiteral("/out/audio.m4a")));
}
