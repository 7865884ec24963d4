/*
 * Asks what to do about an output file that already exists, and carries that question from a batch
 * worker to the user-interface thread. A prompt call builds the dialog, runs it modally and hands
 * back its answer. The countdown of the base class ends in the same accept() as the OK button, so
 * an unattended batch goes on with the choice then set. Answers and cancels meet in done(), which
 * stores the auto-close setting before the dialog ends.
 */
#include "FileExistsDlg.h"

#include "settings/AppSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Read once when a dialog is built, so a change leaves dialogs already open as they are.
std::atomic<int> g_tickMs{CAutoCloseDlg::kDefaultTickMs};

}  // namespace

CAutoCloseDlg::CAutoCloseDlg(QWidget* parent) : QDialog(parent)
{
  // The 0:20 is plain text that has to match kDefaultSeconds; Tick() replaces it from the first
  // step on.
  m_autoCloseCheck = new QCheckBox(QStringLiteral("Automatically close in 0:20"), this);
  m_autoCloseCheck->setObjectName(QStringLiteral("autoCloseCheck"));
  m_autoCloseCheck->setAccessibleName(QStringLiteral("Automatically close"));
  m_timer = new QTimer(this);
  m_timer->setInterval(TickPeriodMs());
  connect(m_timer, &QTimer::timeout, this, &CAutoCloseDlg::Tick);
  // Only a click pauses or continues; the seconds left are never reset.
  connect(m_autoCloseCheck, &QCheckBox::toggled, this, [this](bool on) {
    // At zero, checking the box must not start the timer: one more tick would run
    // OnCountdownEnded() again. start() begins a whole interval, so the part of a second before a
    // pause is counted anew.
    if (on && m_secondsLeft > 0)
      m_timer->start();
    else
      m_timer->stop();
  });
}

CAutoCloseDlg::~CAutoCloseDlg()
{
  m_timer->stop();
}

int CAutoCloseDlg::SetTickPeriodMs(int ms)
{
  // Swaps in one atomic step, so the caller gets exactly the value it replaced and can put it back
  // later.
  return g_tickMs.exchange(ms > 0 ? ms : kDefaultTickMs);
}

int CAutoCloseDlg::TickPeriodMs()
{
  return g_tickMs.load();
}

bool CAutoCloseDlg::IsCountingDown() const
{
  return m_timer->isActive();
}

void CAutoCloseDlg::StartCountdown(bool autoClose)
{
  m_secondsLeft = kDefaultSeconds;
  // Blocked signals keep setChecked() from reaching the toggled handler, so the timer is started
  // only by the line below. With autoClose false the box stays clear, and checking it later counts
  // from 20.
  const QSignalBlocker blocker(m_autoCloseCheck);
  m_autoCloseCheck->setChecked(autoClose);
  if (autoClose)
    m_timer->start();
}

void CAutoCloseDlg::Tick()
{
  // Counts first, then shows: the first tick makes 19 of 20 and writes 00:19, and 9 is padded to
  // 00:09.
  --m_secondsLeft;
  m_autoCloseCheck->setText(QStringLiteral("Auto close in 00:%1").arg(qMax(m_secondsLeft, 0), 2, 10, QLatin1Char('0')));
  if (m_secondsLeft <= 0) {
    // Stopped before the virtual call, so an override that runs its own event loop gets no further
    // ticks.
    m_timer->stop();
    OnCountdownEnded();
  }
}

// Keeps a reference to the settings, which must outlive the dialog. The countdown is started in
// here, but its ticks need an event loop and so wait for exec().
CFileExistsDlg::CFileExistsDlg(const FileExistsQuestion& question, CAppSettings& settings, QWidget* parent)
    : CAutoCloseDlg(parent), m_settings(settings), m_question(question)
{
  setObjectName(QStringLiteral("fileExistsDialog"));
  setWindowTitle(QStringLiteral("File already exists"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  m_icon = new QLabel(this);
  m_icon->setObjectName(QStringLiteral("warningIcon"));
  m_icon->setAccessibleName(QStringLiteral("Warning"));
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
  m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* existsLabel = new QLabel(QStringLiteral("The file already exists in the destination folder:"), this);
  existsLabel->setObjectName(QStringLiteral("existsLabel"));
  m_pathEdit = new QLineEdit(this);
  m_pathEdit->setObjectName(QStringLiteral("existingPathEdit"));
  m_pathEdit->setAccessibleName(QStringLiteral("The file already exists in the destination folder:"));
  m_pathEdit->setReadOnly(true);
  auto* chooseLabel = new QLabel(QStringLiteral("Please choose an action:"), this);
  chooseLabel->setObjectName(QStringLiteral("chooseActionLabel"));
  m_newNameRadio = new QRadioButton(QStringLiteral("Save with new name:"), this);
  m_newNameRadio->setObjectName(QStringLiteral("newNameRadio"));
  m_newNameRadio->setAccessibleName(QStringLiteral("Save with new name:"));
  m_newTitleEdit = new QLineEdit(this);
  m_newTitleEdit->setObjectName(QStringLiteral("newTitleEdit"));
  m_newTitleEdit->setAccessibleName(QStringLiteral("New name"));
  m_overwriteRadio = new QRadioButton(QStringLiteral("Overwrite the existing file"), this);
  m_overwriteRadio->setObjectName(QStringLiteral("overwriteRadio"));
  m_overwriteRadio->setAccessibleName(QStringLiteral("Overwrite the existing file"));
  m_alwaysCheck = new QCheckBox(QStringLiteral("Always use this action"), this);
  m_alwaysCheck->setObjectName(QStringLiteral("alwaysCheck"));
  m_alwaysCheck->setAccessibleName(QStringLiteral("Always use this action"));
  m_alwaysCheck->setToolTip(QStringLiteral("Always use this action if file already exists"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CFileExistsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CFileExistsDlg::reject);

  auto* content = new QVBoxLayout;
  content->setSpacing(6);
  content->addWidget(existsLabel);
  content->addWidget(m_pathEdit);
  content->addSpacing(6);
  content->addWidget(chooseLabel);
  auto* newNameRow = new QHBoxLayout;
  newNameRow->addWidget(m_newNameRadio);
  newNameRow->addWidget(m_newTitleEdit, 1);
  content->addLayout(newNameRow);
  content->addWidget(m_overwriteRadio);
  content->addSpacing(6);
  content->addWidget(m_alwaysCheck);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(m_icon, 0, Qt::AlignTop);
  top->addLayout(content, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(AutoCloseCheck());
  bottom->addStretch(1);
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->addLayout(top);
  layout->addSpacing(10);
  layout->addLayout(bottom);
  setMinimumWidth(460);

  StartCountdown(settings.AutoCloseOverwriteDlg());
  m_pathEdit->setText(QDir::toNativeSeparators(question.ExistingPath()));
  // setText() leaves the cursor at the end; moved to the front, a long path shows its beginning.
  m_pathEdit->setCursorPosition(0);
  const QString proposed = question.proposedTitle.isEmpty()
                               ? MakeUniqueTitle(question.folder, question.title, question.extension)
                               : question.proposedTitle;
  m_newTitleEdit->setText(proposed);
  // The appended " (n)" is selected, ready to be typed over.
  const int start = int(qMin(question.title.size(), proposed.size()));
  // For the title "clip" and the proposal "clip (1)", start is 4 and the last 4 characters are
  // selected. The qMin() keeps start inside a proposal shorter than the title.
  m_newTitleEdit->setSelection(start, int(proposed.size()) - start);
  m_newNameRadio->setChecked(true);
  connect(m_newNameRadio, &QRadioButton::toggled, this, &CFileExistsDlg::UpdateTitleEdit);
  connect(m_overwriteRadio, &QRadioButton::toggled, this, &CFileExistsDlg::UpdateTitleEdit);
  // The radio was checked before its signal was connected, so the field's state is set by hand,
  // and before setFocus(), which a disabled field would ignore.
  UpdateTitleEdit();
  m_newTitleEdit->setFocus();
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

void CFileExistsDlg::UpdateTitleEdit()
{
  m_newTitleEdit->setEnabled(m_newNameRadio->isChecked());
}

void CFileExistsDlg::accept()
{
  const int radio = m_overwriteRadio->isChecked() ? 1 : 0;
  // New name gives 0 + 1 = 1, overwrite 1 + 1 = 2, and "Always" adds 10 for 11 or 12. The code is
  // never 0, which done() takes for a cancel.
  const int code = radio + 1 + (m_alwaysCheck->isChecked() ? 10 : 0);
  m_answer.action = code;
  m_answer.newTitle = radio == 0 ? m_newTitleEdit->text() : QString();
  done(code);
}

void CFileExistsDlg::reject()
{
  m_answer = FileExistsAnswer{OVERWRITE_CANCEL, {}};
  done(OVERWRITE_CANCEL);
}

void CFileExistsDlg::done(int result)
{
  // Closing by the window's own button or Escape is a cancel.
  if (result == QDialog::Rejected) {
    // Rejected is 0 and no overwrite answer. reject() sets the cancel answer and calls done()
    // again with OVERWRITE_CANCEL, which is not 0, so this detour is taken once.
    reject();
    return;
  }
  m_settings.SetAutoCloseOverwriteDlg(AutoCloseCheck()->isChecked());
  CAutoCloseDlg::done(result);
}

PromptFileExists MakeGuiFileExistsPrompt(QObject* uiObject, CAppSettings& settings)
{
  // Becomes null when the object is destroyed; a call after that answers with a cancel and shows
  // nothing.
  QPointer<QObject> target(uiObject);
  return [target, &settings](const FileExistsQuestion& question) -> FileExistsAnswer {
    FileExistsAnswer answer{OVERWRITE_CANCEL, {}};
    // Writes to the caller's local answer by reference, which holds because the caller waits for
    // it on both paths below.
    auto show = [&] {
      QWidget* owner = nullptr;
      if (auto* widget = qobject_cast<QWidget*>(target.data()))
        owner = widget->window();
      CFileExistsDlg dialog(question, settings, owner);
      dialog.exec();
      answer = dialog.Answer();
    };
    QObject* object = target.data();
    if (!object)
      return answer;
    // A blocking queued call to the current thread would wait for itself forever, so that case
    // runs the dialog directly.
    if (QThread::currentThread() == object->thread())
      show();
    else
      QMetaObject::invokeMethod(object, show, Qt::BlockingQueuedConnection);
    return answer;
  };
}

RunEnvironment MakePageRunEnvironment(QObject* uiObject, const CMediaFormatCatalog& catalog, CAppSettings& settings)
{
  RunEnvironment environment;
  // The environment holds addresses, not copies: catalogue and settings must outlive the runs that
  // use it.
  environment.catalog = &catalog;
  environment.settings = &settings;
  environment.prompt = MakeGuiFileExistsPrompt(uiObject, settings);
  environment.probeOutput = false;
  // Passed as a function, so the setting is read at the time of each call.
  environment.builtInCopy = [&settings] { return settings.BuiltInCopy(); };
  return environment;
}
