#pragma once

#include "settings/AppSettings.h"

#include <QRect>
#include <QSize>

#include <vector>

// Where the main window goes and how its client area is divided; the
// window only applies these.

inline constexpr int kMainBandHeight = 30;
inline constexpr QSize kMainDefaultSize{960, 540};
inline constexpr QSize kMainPageMinimum{640, 360};

// The window's position (its frame's top-left) and client size at start: the
// stored rectangle, or the default size centred in the screen area when
// nothing is stored.
QRect InitialMainWindowRect(const MainWindowPlacement& stored, const QRect& screenArea);

// A window rectangle moved into the area, then shrunk to it where it is
// still too large (never below `minimum`), so its edges and title bar stay
// on the screen whatever the scale it was stored at.
QRect FitRectIntoArea(const QRect& rect, const QRect& area, const QSize& minimum = QSize(0, 0));

// What to store when the window closes: nothing new while minimised (the
// previous placement stays), "not stored" while maximised so that the next
// start opens at the default size, else the position and size when both
// sides are positive.
MainWindowPlacement PlacementToStore(const MainWindowPlacement& previous, bool minimized, bool maximized,
                                     const QRect& rect);

// Column widths (stored at another scale or on a larger screen) shrunk in
// proportion so that together they fit `available`, none below `least`;
// unchanged when they already fit.
std::vector<int> FitColumnWidths(const std::vector<int>& widths, int available, int least);

struct MainLayout {
  QRect band;
  QRect tabs;
  QRect toolbar;
  QRect pages;
};

// The dark band on top holds the tabs (from x = 4) and the toolbar (at the
// right, or just right of the tabs when the window is narrow); the pages
// take the rest, never smaller than 639 x 359 (they are clipped instead).
MainLayout ComputeMainLayout(const QSize& client, int tabsWidth, const QSize& toolbarSize);
