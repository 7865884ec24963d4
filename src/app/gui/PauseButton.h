#pragma once

#include <QPushButton>

class QAction;

// A page's Pause button beside its Stop: shown while a run goes, "Resume"
// while the run is paused. Its key (F8) answers anywhere in the window
// while the page shows; it stays taken when idle, so that no other command
// can take it.
class CPauseButton final : public QPushButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CPauseButton)

 public:
  // `what`: the page's work, as its tooltips say it ("converting").
  CPauseButton(const QString& what, QWidget* page);

  static QKeySequence Key();
  // Shown while running; the end of a run takes it away, unpaused.
  void SetRunning(bool running);
  void ShowPaused(bool paused);
  bool ShowsPaused() const { return m_paused; }
  QAction* KeyAction() const { return m_key; }

 private:
  QString m_what;
  QAction* m_key = nullptr;
  bool m_paused = false;
};
