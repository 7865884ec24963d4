#pragma once

#include "ui/CXDialog.h"
#include "update/UpdateWorker.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of a check started from the menu: a sweeping bar
// while the document is fetched, then either the outcome ("newest version",
// "failed") with an OK button, or, when a newer version exists, it accepts
// on its own so that the new-version window can follow. Cancel stops the
// fetch and rejects once the worker has returned.
class CUpdateProgressDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CUpdateProgressDlg)

 public:
  // Starts the check at once on its own worker; check replaces the fetch
  // (tests, the screenshot tour).
  explicit CUpdateProgressDlg(const CUpdateInfo& info, QWidget* parent = nullptr,
                              CUpdateWorker::CheckFunction check = {});
  ~CUpdateProgressDlg() override;

  // The record with the outcome and the check box's value once the dialog
  // has ended.
  const CUpdateInfo& Info() const { return m_info; }
  bool IsChecking() const { return m_worker->IsRunning(); }
  bool IsCancelled() const { return m_worker->IsCancelled(); }

 public slots:
  // While the check runs: cancels it; the dialog ends when the worker returns.
  void reject() override;
  void done(int result) override;

 private:
  void OnFinished(const CUpdateInfo& info);
  void OnButton();

  CUpdateInfo m_info;
  CUpdateWorker* m_worker;
  QLabel* m_status;
  QProgressBar* m_progress;
  QLabel* m_hint;
  QCheckBox* m_autoCheck;
  QPushButton* m_button;
  QTimer* m_sweep;
};
