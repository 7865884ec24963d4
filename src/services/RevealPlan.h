#pragma once

#include <QString>

// What "Open Source Folder" and "Open Destination Folder" do for a row,
// decided from the row's paths before anything is launched.
struct RevealPlan {
  enum Kind { kShowFile, kOpenFolder, kMissing };
  Kind kind = kMissing;
  QString path;  // the file to select or the folder to open
};

// The source file when it exists, else its folder when that exists.
RevealPlan PlanRevealSource(const QString& sourcePath);

// The output file when it exists; else the folder the output goes to: the
// output path's folder when there is one, else the source's folder when the
// output is written next to the input, else the chosen destination folder.
RevealPlan PlanRevealDestination(const QString& outputPath, const QString& sourcePath, bool sameFolderAsInput,
                                 const QString& destinationFolder);
