#pragma once

#include <QString>

class CTessalyApp;

// What one tour pictures and where its pictures go.
struct ScreenshotTourOptions {
  QString folder;            // the pictures
  QString media;             // long/long_stream.m3u8, short/holiday_2024_evening.m3u8, short/clip.mp4
  QString segments;          // .ts segments for the merge page
  QString sampleInput;       // a row's input for its two dialogs
  QString sampleOutput;      // and its converted file
  bool minimumSize = false;  // every window at the smallest size it allows
};

// Takes pictures of the main window (both pages in their main states), the
// main menu, the Settings and About dialogs, the update windows, a row's two
// dialogs and the format dialogs into the folder, then closes the main
// window. Started with files, it takes only the window with those files
// added, then closes it. The options must outlive the tour.
void StartScreenshotTour(CTessalyApp& app, const ScreenshotTourOptions& tour);
