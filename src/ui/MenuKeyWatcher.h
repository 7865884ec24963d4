#pragma once

#include <QObject>

class QWidget;

// Tells when Alt was pressed and released on its own inside a window, the
// key that opens a window's menu. Any other key or a click in between
// cancels it, so Alt used as a modifier never opens the menu.
class CMenuKeyWatcher final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMenuKeyWatcher)

 public:
  explicit CMenuKeyWatcher(QWidget* window);
  ~CMenuKeyWatcher() override;

 signals:
  void altReleased();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_window;
  bool m_armed = false;
};
