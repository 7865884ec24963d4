#pragma once

#include <QString>

class CTessalyApp;

// Takes pictures of the main window, the Settings dialog, the About
// dialog and the update windows into the folder (main-window.png,
// main-window-merge.png, main-menu.png, settings.png, about.png,
// update-checking.png, update-newest.png, update-new-version.png), then
// closes the program. For documentation and for looking at the program
// without a screen (TESSALY_SCREENSHOT_DIR).
void StartScreenshotTour(CTessalyApp& app, const QString& folder);
