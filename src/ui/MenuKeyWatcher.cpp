#include "MenuKeyWatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

CMenuKeyWatcher::CMenuKeyWatcher(QWidget* window) : QObject(window), m_window(window)
{
  // Key events go to the focused control, so the watch is application-wide
  // and keeps only the events of this window.
  qApp->installEventFilter(this);
}

CMenuKeyWatcher::~CMenuKeyWatcher()
{
  qApp->removeEventFilter(this);
}

bool CMenuKeyWatcher::eventFilter(QObject* watched, QEvent* event)
{
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      const bool ours = widget && widget->window() == m_window;
      // Platforms differ in whether Alt's own press carries the Alt modifier.
      const bool altAlone = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == 0;
      if (!key->isAutoRepeat())
        m_armed = ours && altAlone;
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Alt && !key->isAutoRepeat() && m_armed) {
        auto* widget = qobject_cast<QWidget*>(watched);
        m_armed = false;
        if (widget && widget->window() == m_window)
          emit altReleased();
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
    case QEvent::Wheel:
      m_armed = false;
      break;
    default:
      break;
  }
  return false;
}
