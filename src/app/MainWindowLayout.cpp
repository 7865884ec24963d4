/*
 * Works out window geometry from plain values, without touching a window. At start,
 * InitialMainWindowRect gives a rectangle and FitRectIntoArea can bring one inside a screen area;
 * PlacementToStore makes the value that a later start reads back. ComputeMainLayout divides the
 * client area, and FitColumnWidths scales table columns.
 */
#include "MainWindowLayout.h"

#include <algorithm>

QRect InitialMainWindowRect(const MainWindowPlacement& stored, const QRect& screenArea)
{
  if (stored.IsStored())
    return QRect(stored.left, stored.top, stored.width, stored.height);
  QRect rect(QPoint(0, 0), kMainDefaultSize);
  rect.moveCenter(screenArea.center());
  return rect;
}

QRect FitRectIntoArea(const QRect& rect, const QRect& area, const QSize& minimum)
{
  if (!area.isValid())
    return rect;
  QRect fitted = rect;
  // The minimum is applied last, so it wins over an area that is smaller.
  fitted.setWidth(std::max(std::min(rect.width(), area.width()), minimum.width()));
  fitted.setHeight(std::max(std::min(rect.height(), area.height()), minimum.height()));
  // Keep the rectangle's own place when it fits; otherwise the nearest place inside the area.
  if (fitted.right() > area.right())
    fitted.moveRight(area.right());
  // Right and bottom are corrected before left and top: if the minimum makes the rectangle larger
  // than the area, its top-left corner is what stays inside.
  if (fitted.bottom() > area.bottom())
    fitted.moveBottom(area.bottom());
  if (fitted.left() < area.left())
    fitted.moveLeft(area.left());
  if (fitted.top() < area.top())
    fitted.moveTop(area.top());
  return fitted;
}

std::vector<int> FitColumnWidths(const std::vector<int>& widths, int available, int least)
{
  long long total = 0;
  for (const int width : widths)
    total += width;
  // Also keeps a zero total out of the division below.
  if (total <= available || total <= 0)
    return widths;
  std::vector<int> fitted;
  fitted.reserve(widths.size());
  // Widths 300 and 100 into 200 give 150 and 50; with a least of 60 the second becomes 60. The
  // product is taken in 64 bits so that it cannot overflow an int.
  for (const int width : widths)
    fitted.push_back(std::max(least, static_cast<int>(static_cast<long long>(width) * available / total)));
  return fitted;
}

MainWindowPlacement PlacementToStore(const MainWindowPlacement& previous, bool minimized, bool maximized,
                                     const QRect& rect)
{
  // Tested before maximized, so a window that is both keeps its previous placement.
  if (minimized)
    return previous;
  if (maximized)
    return MainWindowPlacement{-1, -1, -1, -1};
  if (rect.width() <= 0 || rect.height() <= 0)
    return previous;
  return MainWindowPlacement{rect.left(), rect.top(), rect.width(), rect.height()};
}

MainLayout ComputeMainLayout(const QSize& client, int tabsWidth, const QSize& toolbarSize)
{
  MainLayout layout;
  layout.band = QRect(0, 0, client.width(), kMainBandHeight);
  layout.tabs = QRect(4, 0, 8 + tabsWidth, kMainBandHeight);
  // QRect::right() is the last column inside, hence the + 1 below: with tabsWidth 200 the tabs
  // cover 4 to 211 and the toolbar starts at 212 or later.
  int toolbarX = client.width() - toolbarSize.width();
  if (toolbarX < layout.tabs.right() + 1)
    toolbarX = layout.tabs.right() + 1;
  layout.toolbar = QRect(QPoint(toolbarX, (kMainBandHeight - toolbarSize.height()) / 2), toolbarSize);
  // A client width of 600 gives pages 639 wide, while 640 is used as it is.
  const int pageWidth = client.width() < kMainPageMinimum.width() ? kMainPageMinimum.width() - 1 : client.width();
  const int below = client.height() - kMainBandHeight;
  const int pageHeight = below < kMainPageMinimum.height() ? kMainPageMinimum.height() - 1 : below;
  layout.pages = QRect(0, kMainBandHeight, pageWidth, pageHeight);
  return layout;
}
