// The merge page's run: Start and Stop, and what the batch signals while it runs.
#include "DestinationGroup.h"
#include "FileExistsDlg.h"
#include "MergePage.h"
#include "MergeStatusWindow.h"
#include "PauseButton.h"
#include "Player.h"
#include "SegmentListCtrl.h"
#include "SegmentListModel.h"
#include "app/MergePageLogic.h"
#include "desktop/UserMessage.h"
#include "settings/AppSettings.h"

#include <utility>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>

// Runs one merge at a time and shows its course. Start fills a task from the list and the controls
// and gives it to m_batch; from then on the batch's signals, wired up in ConnectBatch, drive the
// bar, status line, icon and name until ended makes the page idle again. ConnectBatch therefore
// has to run before the first Start. m_outputPath is emptied at each start and set when the merge
// ends, and Play prefers it to a path worked out from the name and destination.
void CMergePage::ResetProgress()
{
  m_status->SetProgress(0, 100);
}

void CMergePage::SetStatusLine(const QString& text)
{
  m_status->SetText(text);
}

void CMergePage::MergeAnyway()
{
  // Start copies the flag into the task before it returns, so it can be reset right after. The
  // reset also covers a Start that gave up early; the next plain Start would otherwise join cut
  // segments too.
  m_allowGaps = true;
  Start();
  m_allowGaps = false;
}

void CMergePage::Start()
{
  if (m_running || m_batch.HasWorker())
    return;
  // Saved ahead of the checks, so the settings are kept even when the start is refused.
  SaveData();
  if (m_model->Count() == 0) {
    ShowMessage(this, QStringLiteral("Please add segment files."));
    return;
  }
  if (m_destination->CheckDestination(this) != 0)
    return;

  // The task is filled here from the rows in list order; the worker never reads the list.
  auto task = std::make_unique<CConvertTask>();
  task->kind = kTaskMerge;
  task->segments = m_model->Paths();
  task->allowGaps = m_allowGaps;
  task->options.Reset();
  task->options.flags = m_destination->SameAsInput() ? kOptionSameFolder : 0;
  task->options.outputFolder = QDir::fromNativeSeparators(m_destination->Text());
  task->options.outputName = m_nameEdit->text().trimmed();
  // The last result is forgotten here, or PlayTarget would go on giving the earlier merge's file.
  m_mergeCompleted = false;
  m_outputPath.clear();
  m_destination->SetOpenTarget(QString());

  ResetProgress();
  m_statusIcon->clear();
  SetStatusLine(QString());
  m_status->SetProgressColor(ProgressModeColor(kProgressConverting));
  // Set before the batch starts, so that its ended signal, which makes the page idle, cannot come
  // first. A start the batch refuses is undone below.
  SetRunningState(true);
  m_batch.SetRunEnvironment(MakePageRunEnvironment(this, m_catalog, m_settings));
  if (!m_batch.Start(std::move(task)))
    SetRunningState(false);
}

void CMergePage::Stop()
{
  if (!m_batch.HasWorker())
    return;
  // Both buttons are off and Stop reads "Stopping" for as long as StopWorker takes.
  m_stop->setEnabled(false);
  m_pause->setEnabled(false);
  m_stop->setText(QStringLiteral("Stopping"));
  m_batch.StopWorker();
  m_stop->setText(QStringLiteral("Stop"));
  m_stop->setEnabled(true);
  // m_running is read after the stop, because ended may have cleared it by then.
  m_pause->SetRunning(m_running);
}

void CMergePage::TogglePause()
{
  if (!m_batch.HasWorker())
    return;
  // The button and the status line are not touched here; they follow pausedChanged through
  // ShowPaused.
  m_batch.SetPaused(!m_batch.IsPaused());
}

void CMergePage::ShowPaused(bool paused)
{
  m_pause->ShowPaused(paused);
  if (paused) {
    // While paused, new progress lines go into this member instead of the status line. Paused at
    // line A, with B arriving late, the page shows B on resuming.
    m_lineBeforePause = m_status->Text();
    SetStatusLine(QStringLiteral("Paused"));
  } else {
    SetStatusLine(m_lineBeforePause);
  }
}

// Gives the path to play without promising that the file exists, so callers test it. The last
// merge's output wins even when the name field has changed since.
QString CMergePage::PlayTarget() const
{
  if (!m_outputPath.isEmpty())
    return m_outputPath;
  // Before any merge here: the file a merge would write, when it is there already.
  if (m_model->Count() == 0 || m_nameEdit->text().trimmed().isEmpty())
    return {};
  const QString folder =
      m_destination->SameAsInput() ? m_model->Location(0) : QDir::fromNativeSeparators(m_destination->Text());
  if (folder.trimmed().isEmpty())
    return {};
  const QString name = m_nameEdit->text().trimmed();
  // Anything after the last dot counts as an extension: "film.mp4" is taken as it is, and so is
  // "show.part1", while plain "film" is tried with the endings below.
  if (!QFileInfo(name).suffix().isEmpty())
    return QDir(folder).filePath(name);
  // Without an extension the merge picks one: an appended stream keeps ".ts", else ".mp4".
  for (const char* extension : {".mp4", ".ts"}) {
    const QString path = QDir(folder).filePath(name + QLatin1String(extension));
    if (QFileInfo(path).isFile())
      return path;
  }
  return QDir(folder).filePath(name + QStringLiteral(".mp4"));
}

void CMergePage::UpdatePlayButton()
{
  // Play offers only what is there to play.
  m_play->setEnabled(!m_running && QFileInfo(PlayTarget()).isFile());
}

void CMergePage::Play()
{
  const QString output = PlayTarget();
  if (output.isEmpty() || !QFileInfo(output).isFile()) {
    // The file may have gone since the button was enabled, so it is looked for again and the
    // button brought up to date.
    ShowMessage(this, QStringLiteral("File doesn't exist!"));
    UpdatePlayButton();
    return;
  }
  PlayFiles({output}, this);
}

void CMergePage::ConnectBatch()
{
  connect(&m_batch, &CMergeBatch::segmentsMissing, this, [this](const QString& message) {
    SetStatusLine(message);
    ShowMessage(this, message);
  });
  connect(&m_batch, &CMergeBatch::taskChanged, this, &CMergePage::ShowTaskChange);
  connect(&m_batch, &CMergeBatch::pausedChanged, this, &CMergePage::ShowPaused);
  connect(&m_batch, &CMergeBatch::progress, this, [this](const QString& line, const MergeBarValues& bar) {
    // Progress sent just before a pause is shown once the merge resumes.
    if (!line.isEmpty() && m_batch.IsPaused())
      m_lineBeforePause = line;
    else if (!line.isEmpty())
      SetStatusLine(line);
    // A measured value replaces the animation, so the timer stops before the bar is set. An update
    // without one leaves the bar alone, just as an empty line leaves the text.
    if (bar.changed) {
      m_animation->stop();
      m_status->SetProgress(bar.done, bar.total);
    }
  });
  connect(&m_batch, &CMergeBatch::indeterminateProgress, this, [this](bool on) {
    if (!on) {
      m_animation->stop();
      return;
    }
    m_status->SetProgress(0, 100);
    m_animation->start();
  });
  connect(&m_batch, &CMergeBatch::mergeEnded, this, &CMergePage::ShowMergeEnded);
  connect(&m_batch, &CMergeBatch::outputUnchecked, this, [this] {
    SetStatusLine(QStringLiteral("Completed; the merged file could not be checked, so the segments were kept."));
  });
  connect(&m_batch, &CMergeBatch::trashStarted, this, [this](qint64 count) {
    SetStatusLine(QStringLiteral("%1.").arg(QStringLiteral("Deleting source segment files...")));
    m_status->SetProgressColor(QColor(255, 192, 96));
    // The bar now counts segments instead of merge progress; ShowTrashEnded puts its colour back.
    m_status->SetProgress(0, count);
  });
  connect(&m_batch, &CMergeBatch::trashProgress, this,
          [this](qint64 done, qint64 count) { m_status->SetProgress(done, count); });
  connect(&m_batch, &CMergeBatch::trashEnded, this, &CMergePage::ShowTrashEnded);
  connect(&m_batch, &CMergeBatch::ended, this, [this] {
    // Idle comes first, so that whoever receives mergeFinished already finds IsRunning() false.
    SetRunningState(false);
    emit mergeFinished();
  });
}

// Applies one change of the task to the page. Image, progress mode and text are separate: one
// marked unchanged, or an empty text, leaves what is shown. The colour from progressMode is set
// after the one for a finished merge, so it wins when both apply.
void CMergePage::ShowTaskChange(const MergeTaskChange& change)
{
  const int stage = change.stage;
  const int state = change.state;
  const TaskStatus& status = change.status;
  if (state == kStateRunning && (stage == kStagePrepared || stage == kStageConverted || stage == kStageFinished))
    ResetProgress();
  if ((state == kStateRunning && stage == kStagePrepared) || change.existsCanceled) {
    // The field takes the name actually used: with "film" typed and an output of out/film.mp4 it
    // then reads film.mp4.
    if (!change.output.isEmpty())
      m_nameEdit->setText(QFileInfo(change.output).fileName());
  }
  // A finished merge leaves the bar full rather than empty.
  if (state == kStateFinished && status.image == kImageCompleted) {
    m_status->SetProgressColor(ProgressModeColor(kProgressConverting));
    m_status->SetProgress(1, 1);
  }
  if (status.image != kStatusUnchanged)
    m_statusIcon->setPixmap(StatusPicture(status.image));
  if (status.progressMode != kStatusUnchanged)
    m_status->SetProgressColor(ProgressModeColor(status.progressMode));
  if (!status.text.isEmpty())
    SetStatusLine(MergeStatusLine(status));
  // Set both ways, so the offer also disappears once a later merge ends without that failure.
  if (state == kStateFinished)
    m_mergeAnyway->setVisible(change.failedOnSegments);
}

void CMergePage::ShowMergeEnded(bool completed, const QString& output)
{
  m_animation->stop();
  // Stored for an incomplete merge as well, while the recent list and the open target below change
  // only after a completed one.
  m_outputPath = output;
  m_mergeCompleted = completed;
  if (!completed)
    return;
  m_destination->AddToRecent();
  m_destination->SetOpenTarget(output);
}

void CMergePage::ShowTrashEnded(const QString& result, const QStringList& trashed, qint64 count)
{
  // The list names what is left: rows of trashed files go, the line ends with the outcome.
  RemoveTrashedRows(trashed);
  // Written after the rows have gone. With 8 of 10 segments trashed, the line is built from 8 and
  // 10.
  SetStatusLine(TrashedStatusLine(result, int(trashed.size()), int(count)));
  m_status->SetProgressColor(ProgressModeColor(kProgressConverting));
  m_status->SetProgress(1, 1);
}

void CMergePage::RemoveTrashedRows(const QStringList& trashed)
{
  // A set keeps this to one pass over the rows, however many files were trashed.
  const QSet<QString> gone(trashed.cbegin(), trashed.cend());
  QList<int> rows;
  for (int row = 0; row < m_model->Count(); ++row) {
    if (gone.contains(m_model->Path(row)))
      rows << row;
  }
  if (rows.isEmpty())
    return;
  // The merge's name and outcome stay on the page when the list empties this way.
  m_keepResult = true;
  m_model->RemoveRowList(rows);
  // Left set, the flag would make a later RemoveAll keep the old name and status.
  m_keepResult = false;
  // Row 0 may be another segment now. With no rows left this takes the picture away, while the
  // name and outcome stay.
  RefreshPicture();
}
