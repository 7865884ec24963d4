#pragma once

#include <QString>

class CTessalyApp;

// Takes pictures of the main window (both pages in their main states), the
// main menu, the Settings and About dialogs, the update windows, a row's two
// dialogs and the format dialogs into the folder, then
// closes the program. Started with files, it takes only the window with those
// files added, then closes. For documentation and for looking at the program
// without a screen (TESSALY_SCREENSHOT_DIR).
void StartScreenshotTour(CTessalyApp& app, const QString& folder);
