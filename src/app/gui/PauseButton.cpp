/*
 * A push button that appears and goes with a run, and a window-wide shortcut that clicks it. What
 * a click does is left to whoever connects to it; the button only shows the state it is told.
 */
#include "PauseButton.h"

#include "ui/UiResources.h"

#include <QAction>

CPauseButton::CPauseButton(const QString& what, QWidget* page) : QPushButton(page), m_what(what)
{
  setObjectName(QStringLiteral("pauseButton"));
  setFont(CUiResources::Instance().BoldFont());
  setMinimumSize(96, 30);
  m_key = new QAction(this);
  m_key->setObjectName(QStringLiteral("pauseKey"));
  m_key->setShortcut(Key());
  m_key->setShortcutContext(Qt::WindowShortcut);
  // The action itself stays enabled, so this check is what keeps the key quiet while no run goes.
  // click() sends key and mouse down the same path.
  connect(m_key, &QAction::triggered, this, [this] {
    if (isVisible() && isEnabled())
      click();
  });
  page->addAction(m_key);
  // Needs m_key, whose text it sets, so the action is created first.
  ShowPaused(false);
  SetRunning(false);
}

QKeySequence CPauseButton::Key()
{
  return QKeySequence(Qt::Key_F8);
}

void CPauseButton::SetRunning(bool running)
{
  setVisible(running);
  setEnabled(running);
  if (!running)
    ShowPaused(false);
}

void CPauseButton::ShowPaused(bool paused)
{
  m_paused = paused;
  const QString text = paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
  setText(text);
  setAccessibleName(text);
  setToolTip(QStringLiteral("%1 %2 (%3)")
                 .arg(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"), m_what,
                      Key().toString(QKeySequence::NativeText)));
  m_key->setText(text);
}
