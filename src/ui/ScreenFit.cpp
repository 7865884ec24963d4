/*
 * Keeps top-level windows, frame included, within their screen's available area. InstallScreenFit
 * puts one event filter on the application, which calls FitWindowIntoScreen when a window shows.
 * That measures the frame, has FitClientIntoArea compute the rectangle, and applies it. If the
 * frame is not known yet, a property on the window marks it for a second fit on a later move or
 * resize.
 */
#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char kFramePending[] = "tessalyFramePending";

QMargins FrameOf(const QWidget* window)
{
  // All four margins are zero while the window has no known frame, which is how the filter tells
  // that one may still come.
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

bool IsFittedWindow(const QWidget* widget)
{
  if (!widget->isWindow())
    return false;
  const Qt::WindowType type = widget->windowType();
  // Popups, tool windows, tool tips and splash screens have other types and are left where they
  // are.
  return type == Qt::Window || type == Qt::Dialog;
}

class CScreenFitFilter final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* object, QEvent* event) override
  {
    const QEvent::Type type = event->type();
    // The filter sees every event of the application's main thread, so the cheap type test comes
    // before any widget query.
    if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !object->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!IsFittedWindow(widget))
      return false;
    if (type == QEvent::Show) {
      FitWindowIntoScreen(widget);
      widget->setProperty(kFramePending, FrameOf(widget).isNull());
    } else if (widget->property(kFramePending).toBool() && widget->isVisible() && !FrameOf(widget).isNull()) {
      // The window manager has framed it: fit once more with the frame.
      widget->setProperty(kFramePending, false);
      // The mark is cleared before this call because resizing and moving can send events that come
      // straight back into the filter.
      FitWindowIntoScreen(widget);
    }
    return false;
  }
};

}  // namespace

QRect FitClientIntoArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum)
{
  if (!area.isValid())
    return client;
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // Take an area of 1000 x 800 at 0,0, margins of 10 with 30 on top, and a client of 1200 x 600 at
  // 500,700. The size becomes 980 x 600 and the framed size 1000 x 640. The frame moves from
  // 490,670 to 0,160, so the client returns at 10,190.
  QSize size = client.size().boundedTo(area.size() - QSize(frameWidth, frameHeight)).expandedTo(minimum);
  QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()), size + QSize(frameWidth, frameHeight));
  // If the minimum size makes the frame larger than the area, the upper limit would drop below the
  // lower one, which std::clamp does not permit. The max turns both into the area's left or top
  // edge.
  outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width() + 1)));
  outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1)));
  return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void FitWindowIntoScreen(QWidget* window)
{
  if (!window || !window->isWindow() || !window->screen() ||
      (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    return;
  const QMargins frame = FrameOf(window);
  const QRect area = window->screen()->availableGeometry();
  const QRect fitted = FitClientIntoArea(window->geometry(), frame, area, window->minimumSize());
  // resize() takes the client size without the frame, unlike move() below.
  if (fitted.size() != window->size())
    window->resize(fitted.size());
  // move() places the frame.
  const QPoint framePos = fitted.topLeft() - QPoint(frame.left(), frame.top());
  if (framePos != window->frameGeometry().topLeft())
    window->move(framePos);
}

void InstallScreenFit()
{
  // The initializer runs once, so the first call must come after the application object exists;
  // later calls do not try again.
  static const bool installed = [] {
    if (qApp)
      qApp->installEventFilter(new CScreenFitFilter(qApp));
    return qApp != nullptr;
  }();
  (void)installed;
}
