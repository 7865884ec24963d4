/*
 * Shows a running update check and turns its result into a dialog result. The constructor builds
 * the widgets, starts the sweep timer and starts the worker, whose finished signal leads to
 * OnFinished. From there the dialog either closes by itself, when cancelled or when a newer
 * version exists, or stays open with a message and an OK button. One button serves as Cancel and
 * later as OK, and the worker's running state decides which it means. Both the closing and the
 * result handling take the check box's current value into m_info.
 */
#include "UpdateProgressDlg.h"

#include "app/AppInfo.h"
#include "ui/UiResources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CUpdateProgressDlg::CUpdateProgressDlg(const CUpdateInfo& info, QWidget* parent, CUpdateWorker::CheckFunction check)
    : CCXDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_info(info),
      m_worker(new CUpdateWorker(this)),
      m_sweep(new QTimer(this))
{
  setObjectName(QStringLiteral("updateProgressDialog"));
  setWindowTitle(AppTitle());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 14);
  layout->setSpacing(8);
  m_status = new QLabel(QStringLiteral("Checking..."), this);
  m_status->setObjectName(QStringLiteral("updateStatusLabel"));
  m_status->setFont(CUiResources::Instance().BoldFont());
  layout->addWidget(m_status);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("updateProgress"));
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setAccessibleName(QStringLiteral("Checking for updates"));
  layout->addWidget(m_progress);
  m_hint = new QLabel(this);
  m_hint->setObjectName(QStringLiteral("updateHintLabel"));
  layout->addWidget(m_hint);
  // Keeps the texts at the top once the bar is hidden.
  layout->addStretch(1);
  layout->addSpacing(6);

  auto* bottom = new QHBoxLayout;
  m_autoCheck = new QCheckBox(QStringLiteral("Auto check for updates"), this);
  m_autoCheck->setObjectName(QStringLiteral("autoCheckBox"));
  m_autoCheck->setAccessibleName(m_autoCheck->text());
  m_autoCheck->setChecked(m_info.autoCheck);
  bottom->addWidget(m_autoCheck);
  bottom->addStretch(1);
  m_button = new QPushButton(QStringLiteral("Cancel"), this);
  m_button->setObjectName(QStringLiteral("cancelButton"));
  m_button->setAccessibleName(m_button->text());
  // Keeps the Enter key from picking Cancel as the dialog's automatic default while the check
  // runs.
  m_button->setAutoDefault(false);
  m_button->setMinimumWidth(84);
  bottom->addWidget(m_button);
  layout->addLayout(bottom);
  setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

  // An endless sweep: the fetch reports no measure of its progress.
  m_sweep->setInterval(100);
  connect(m_sweep, &QTimer::timeout, this, [this] {
    // Steps by 2 every 100 ms: 98 goes to 100, then 102 is over the range and the bar restarts at
    // 0, a round of about five seconds.
    const int next = m_progress->value() + 2;
    m_progress->setValue(next > 100 ? 0 : next);
  });
  connect(m_button, &QPushButton::clicked, this, &CUpdateProgressDlg::OnButton);
  connect(m_worker, &CUpdateWorker::finished, this, &CUpdateProgressDlg::OnFinished);
  m_sweep->start();
  // Started last, when the finished signal is connected and every widget that OnFinished touches
  // exists.
  m_worker->Start(m_info, std::move(check));
}

CUpdateProgressDlg::~CUpdateProgressDlg() = default;

void CUpdateProgressDlg::OnButton()
{
  if (m_worker->IsRunning())
    reject();
  else
    accept();
}

void CUpdateProgressDlg::reject()
{
  if (m_worker->IsRunning()) {
    m_worker->Cancel();
    m_sweep->stop();
    // Cancelling is only a request, so the dialog stays open until OnFinished runs; the disabled
    // button shows that the request was taken.
    m_button->setEnabled(false);
    return;
  }
  CCXDialog::reject();
}

void CUpdateProgressDlg::done(int result)
{
  // QDialog's accept and reject both end in done, so Info() holds the box as the user left it,
  // whichever way the dialog closed.
  m_info.autoCheck = m_autoCheck->isChecked();
  CCXDialog::done(result);
}

void CUpdateProgressDlg::OnFinished(const CUpdateInfo& info)
{
  m_sweep->stop();
  // The user may have changed the box during the fetch; the record that comes back must not
  // overwrite that.
  const bool autoCheck = m_autoCheck->isChecked();
  m_info = info;
  m_info.autoCheck = autoCheck;
  // A cancelled check is rejected whatever it brought back, even a newer version. Calling done
  // directly passes by the running test in reject.
  if (m_worker->IsCancelled()) {
    done(QDialog::Rejected);
    return;
  }
  m_progress->hide();
  m_button->setText(QStringLiteral("OK"));
  m_button->setObjectName(QStringLiteral("okButton"));
  m_button->setAccessibleName(m_button->text());
  m_button->setEnabled(true);
  m_button->setDefault(true);
  m_button->setFocus();
  if (m_info.error != 0 && m_info.untrustedCertificate) {
    // Retrying later will not help: say what is wrong.
    m_status->setText(QStringLiteral("Error: the update site's certificate is not trusted!"));
    m_hint->setText(QStringLiteral("Please check the computer's clock and certificates."));
  } else if (m_info.error != 0) {
    m_status->setText(QStringLiteral("Error: failed to get update information!"));
    m_hint->setText(QStringLiteral("Please try again later."));
  } else if (m_info.result == CUpdateInfo::kNewerVersion) {
    // done does not leave this method: the resize below still runs, so a handler of the finished
    // signal must delete the dialog with deleteLater, not at once.
    done(QDialog::Accepted);
  } else {
    m_status->setText(QStringLiteral("You already have the newest version."));
    m_hint->setText(QStringLiteral("Please check again in future."));
  }
  // A longer message widens the window rather than being cut off.
  setFixedSize(sizeHint().expandedTo(size()));
}
