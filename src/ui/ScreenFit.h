#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Windows fit the screen's free area with their frame: a title bar or a
// bottom edge (and the buttons along it) never ends up off the screen, at
// any scale and whatever size was stored.

// The client rectangle of a window whose frame adds `frame`, shrunk so that
// the framed window fits `area` (never below `minimum`), then moved inside
// it; a window that cannot fit keeps its title bar on the screen.
QRect FitClientIntoArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum);

// Fits a shown top-level window into its screen's available area.
void FitWindowIntoScreen(QWidget* window);

// Once per process: every top-level window is fitted when it shows, and
// again when its frame becomes known (a window manager adds the frame after
// the window is mapped).
void InstallScreenFit();
