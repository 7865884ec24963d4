// The merge page's run: Start and Stop on the user-interface thread, the
// batch and observer calls on the worker, handed over through the mailbox.
#include "DestinationGroup.h"
#include "FileExistsDlg.h"
#include "MergePage.h"
#include "MergeStatusWindow.h"
#include "Player.h"
#include "SegmentListCtrl.h"
#include "SegmentListModel.h"
#include "app/MergePageLogic.h"
#include "desktop/UserMessage.h"
#include "services/ShellFileOps.h"
#include "settings/AppSettings.h"

#include <utility>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

// Progress from the worker is shown at most this often; the last value always.
constexpr int64_t kProgressPostMs = 40;

int64_t NowMs()
{
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

void CMergePage::PostToPage(std::function<void()> call)
{
  m_mailbox.Post(std::move(call));
}

void CMergePage::ResetProgress()
{
  m_status->SetProgress(0, 100);
}

void CMergePage::SetStatusLine(const QString& text)
{
  m_status->SetText(text);
}

void CMergePage::Start()
{
  if (m_running || HasWorker())
    return;
  SaveData();
  if (m_model->Count() == 0) {
    ShowMessage(this, QStringLiteral("Please add segment files."));
    return;
  }
  if (m_destination->CheckDestination(this) != 0)
    return;

  // The task is filled here from the rows in list order; the worker never reads the list.
  m_task = std::make_unique<CConvertTask>();
  m_task->kind = kTaskMerge;
  m_task->segments = m_model->Paths();
  m_task->options.Reset();
  m_task->options.flags = m_destination->SameAsInput() ? kOptionSameFolder : 0;
  m_task->options.outputFolder = QDir::fromNativeSeparators(m_destination->Text());
  m_task->options.outputName = m_nameEdit->text().trimmed();
  m_expectedDuration = 0;
  m_mergeCompleted = false;
  m_outputPath.clear();
  m_destination->SetOpenTarget(QString());

  ResetProgress();
  m_statusIcon->clear();
  SetStatusLine(QString());
  m_status->SetProgressColor(ProgressModeColor(kProgressConverting));
  SetRunningState(true);
  SetRunEnvironment(MakePageRunEnvironment(this, m_catalog, m_settings));
  if (StartWorker(this) == WorkerStart::Failed)
    SetRunningState(false);
}

void CMergePage::Stop()
{
  if (!HasWorker())
    return;
  m_stop->setEnabled(false);
  m_stop->setText(QStringLiteral("Stopping"));
  StopWorker();
  m_stop->setText(QStringLiteral("Stop"));
  m_stop->setEnabled(true);
}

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
    ShowMessage(this, QStringLiteral("File doesn't exist!"));
    UpdatePlayButton();
    return;
  }
  PlayFiles({output}, this);
}

bool CMergePage::PreRun()
{
  // The list can be old: say which segments are gone before anything runs.
  const QString missing = MissingSegmentsMessage(m_task->segments);
  if (!missing.isEmpty()) {
    PostToPage([this, missing] {
      SetStatusLine(missing);
      ShowMessage(this, missing);
    });
    return false;
  }
  m_task->ResetForRun();
  m_lastProgressPostMs = 0;
  m_taskTaken = false;
  return true;
}

CConvertTask* CMergePage::TakeNextTask(const std::atomic<int>*)
{
  // The page's one task, once per run.
  return std::exchange(m_taskTaken, true) ? nullptr : m_task.get();
}

void CMergePage::OnTaskChanged(CConvertTask& task)
{
  const int stage = task.stage.load();
  const int state = task.state.load();
  const bool existsCanceled = state == kStateFinished && task.result.load() == kResultCanceled &&
                              task.subResult.load() == kSubResultOutputExists;
  const QString output = task.OutputPath();
  const TaskStatus status = task.GetStatus();
  PostToPage([this, stage, state, existsCanceled, output, status] {
    if (state == kStateRunning && (stage == kStagePrepared || stage == kStageConverted || stage == kStageFinished))
      ResetProgress();
    if ((state == kStateRunning && stage == kStagePrepared) || existsCanceled) {
      if (!output.isEmpty())
        m_nameEdit->setText(QFileInfo(output).fileName());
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
  });
}

void CMergePage::OnTaskProgress(CConvertTask& task)
{
  if (task.stage.load() != kStageConverting)
    return;
  const EncoderProgress encoder = task.GetEncoderProgress();
  if (encoder.totalDuration > 0)
    m_expectedDuration = encoder.totalDuration;
  const MergeBarValues bar = MergeProgressValues(task);
  const int64_t now = NowMs();
  if (now - m_lastProgressPostMs < kProgressPostMs && !(bar.changed && bar.done >= bar.total))
    return;
  m_lastProgressPostMs = now;
  const QString line = MergeStatusLine(task.GetProgressText());
  PostToPage([this, line, bar] {
    if (!line.isEmpty())
      SetStatusLine(line);
    if (bar.changed) {
      m_animation->stop();
      m_status->SetProgress(bar.done, bar.total);
    }
  });
}

void CMergePage::OnIndeterminateProgress(CConvertTask&, bool on)
{
  PostToPage([this, on] {
    if (!on) {
      m_animation->stop();
      return;
    }
    m_status->SetProgress(0, 100);
    m_animation->start();
  });
}

void CMergePage::PostRun()
{
  CConvertTask& task = *m_task;
  const bool completed = task.state.load() == kStateFinished && task.result.load() == kResultCompleted;
  const QString output = task.OutputPath();
  PostToPage([this, completed, output] {
    m_animation->stop();
    m_outputPath = output;
    m_mergeCompleted = completed;
    if (!completed)
      return;
    m_destination->AddToRecent();
    m_destination->SetOpenTarget(output);
  });
  if (!completed || !m_deleteSourcesOn.load())
    return;
  // Only a merged file that is there and whole lets the segments go.
  task.AcceptOutputReading(CConvertTask::ReadOutput(output, false, nullptr));
  if (!MergedOutputLooksComplete(output, task.outputInfo.duration, m_expectedDuration.load())) {
    PostToPage([this] {
      SetStatusLine(QStringLiteral("Completed; the merged file could not be checked, so the segments were kept."));
    });
    return;
  }
  const QString result = MergeStatusLine(task.GetStatus());
  const QStringList segments = task.segments;
  const int64_t count = segments.size();
  PostToPage([this, count] {
    SetStatusLine(QStringLiteral("%1.").arg(QStringLiteral("Deleting source segment files...")));
    m_status->SetProgressColor(QColor(255, 192, 96));
    m_status->SetProgress(0, count);
  });
  QStringList trashed;
  int64_t lastPost = NowMs();
  for (int64_t i = 0; i < count; ++i) {
    const QString& segment = segments[qsizetype(i)];
    if (RecycleFile(segment) == 0)
      trashed << segment;
    const int64_t now = NowMs();
    if (i + 1 == count || now - lastPost >= kProgressPostMs) {
      lastPost = now;
      PostToPage([this, done = i + 1, count] { m_status->SetProgress(done, count); });
    }
  }
  // The list names what is left: rows of trashed files go, the line ends with the outcome.
  PostToPage([this, result, trashed, count] {
    RemoveTrashedRows(trashed);
    SetStatusLine(TrashedStatusLine(result, int(trashed.size()), int(count)));
    m_status->SetProgressColor(ProgressModeColor(kProgressConverting));
    m_status->SetProgress(1, 1);
  });
}

void CMergePage::RemoveTrashedRows(const QStringList& trashed)
{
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
  m_keepResult = false;
  RefreshPicture();
}

void CMergePage::OnWorkerEnded()
{
  SetRunningState(false);
  emit mergeFinished();
}
