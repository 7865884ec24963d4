#pragma once

#include <QString>

class CTessalyApp;

// Takes pictures of the main window, the Settings dialog and the About
// dialog into the folder (main-window.png, main-window-merge.png,
// main-menu.png, settings.png, about.png), and of a row's two dialogs when
// sample media are given (conversion-settings.png, media-info.png), then
// closes the program. For documentation and for looking at the program
// without a screen (TESSALY_SCREENSHOT_DIR).
void StartScreenshotTour(CTessalyApp& app, const QString& folder);
