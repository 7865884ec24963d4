// The convert page's batch: starting and stopping it from the page's controls.
#include "ConvertPage.h"

#include "app/ConvertBatch.h"
#include "app/ConvertTaskModel.h"
#include "app/gui/DestinationGroup.h"
#include "app/gui/PauseButton.h"
#include "desktop/UserMessage.h"
#include "engine/task/ConvertTask.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

void CConvertPage::EnterRunningState(bool running)
{
  SetFormatControlsEnabled(!running);
  m_destination->SetRunning(running);
  m_deleteSources->setEnabled(!running);
  m_start->setVisible(!running);
  m_stop->setVisible(running);
  // Stop() disables the button while it works, so a new run sets it explicitly.
  m_stop->setEnabled(true);
  m_pause->SetRunning(running);
  m_start->setDefault(!running);
  m_stop->setDefault(running);
  // The button just hidden may have had the focus, so the one taking its place gets it. A page
  // that is not showing leaves the focus where it is.
  if (isVisible())
    (running ? m_stop : m_start)->setFocus();
  UpdateCommands();
}

void CConvertPage::CommitControls()
{
  m_committed.sameAsInput = m_destination->SameAsInput();
  m_committed.deleteSources = m_deleteSources->isChecked();
  m_committed.destination = m_destination->Text().trimmed();
  m_committed.formatKey = ChosenFormatKey();
  m_committed.presetName = ChosenPresetName();
}

bool CConvertPage::Start()
{
  return StartRun(0);
}

bool CConvertPage::ConvertAnyway()
{
  const ConvertRow* row = m_model->Row(FocusedRow());
  if (!row || row->reading || !row->task->failedOnSegments.load())
    return false;
  // Passes the row's id rather than its number; 0 stands for an ordinary run of all rows.
  return StartRun(row->id);
}

// Checks everything that can be refused before the page changes to its running state. The running
// test comes first because CommitControls overwrites the choices that a batch in progress still
// uses.
bool CConvertPage::StartRun(quint64 anywayId)
{
  if (IsRunning())
    return false;
  CommitControls();
  // Start with nothing to run says what to do instead of doing nothing.
  if (m_model->Count() == 0) {
    ShowMessage(this, QStringLiteral("Please add M3U8 files."));
    return false;
  }
  if (!ChosenFormat()) {
    ShowMessage(this, QStringLiteral("Please choose an output format."));
    return false;
  }
  if (RefuseUnavailablePreset())
    return false;
  // Said before anything runs rather than as each address fails.
  if (m_destination->SameAsInput()) {
    if (const int addresses = m_model->AddressCount(); addresses > 0) {
      ShowMessage(this, CDestinationGroup::AddressesWithoutFolderMessage(addresses));
      m_destination->OfferFolder();
      return false;
    }
  }
  if (m_destination->CheckDestination(this) != 0)
    return false;
  // The page changes over before the batch starts and is put back if the start fails;
  // runningChanged is sent only for a real start.
  m_start->setEnabled(false);
  EnterRunningState(true);
  const bool started = anywayId != 0 ? Batch().StartAllowingGaps(m_committed, anywayId) : Batch().Start(m_committed);
  m_start->setEnabled(true);
  if (!started)
    EnterRunningState(false);
  else
    emit runningChanged(true);
  return started;
}

bool CConvertPage::RefuseUnavailablePreset()
{
  const QString missing = ChosenPresetUnavailable();
  if (missing.isEmpty())
    return false;
  // Both texts go into one arg() call, so a preset name that contains %2 is not filled in a second
  // time.
  ShowMessage(this, QStringLiteral("The preset \"%1\" cannot be used.\n%2\nPlease choose another preset or format.")
                        .arg(ChosenPresetName(), missing));
  return true;
}

void CConvertPage::Stop()
{
  if (!IsRunning())
    return;
  // The disabled buttons and the changed label last for the StopWorker call. Afterwards the pause
  // button follows what IsRunning says then.
  m_stop->setEnabled(false);
  m_pause->setEnabled(false);
  m_stop->setText(QStringLiteral("Stopping"));
  Batch().StopWorker();
  m_stop->setText(QStringLiteral("Stop"));
  m_stop->setEnabled(true);
  m_pause->SetRunning(IsRunning());
}

void CConvertPage::TogglePause()
{
  if (!IsRunning())
    return;
  Batch().SetPaused(!Batch().IsPaused());
}

void CConvertPage::reject()
{
  // Close and Escape close the program's window, which asks first while the
  // batch runs and stops it when it closes.
  if (auto* top = qobject_cast<QDialog*>(window()); top && top != this) {
    top->reject();
    return;
  }
  Batch().StopWorker();
}

// Judged by the choices the batch ran with, not by the controls; a run beside its sources adds no
// recent folder.
void CConvertPage::OnBatchEnded()
{
  if (!m_committed.sameAsInput && !m_committed.destination.isEmpty())
    m_destination->AddToRecent();
}
