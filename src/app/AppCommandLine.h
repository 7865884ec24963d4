#pragma once

#include <QString>
#include <QStringList>

// What the desktop program was asked to do on its command line.
struct AppCommandLine {
  QStringList files;       // absolute, cleaned
  bool newWindow = false;  // no hand-over to a running window
  bool help = false;
  bool version = false;
  QString error;  // an unknown option; empty when the line is good
};

// Reads the arguments that follow the program name. Relative files are taken
// from `currentFolder`; "--" ends the options.
AppCommandLine ParseAppCommandLine(const QStringList& args, const QString& currentFolder);
// True when the raw arguments ask only for the help or the version, which the
// program answers before it needs a display.
bool WantsHelpOrVersion(const QStringList& args);
QString AppUsageText();
QString AppVersionText();

// Files go to the merge page when every one is a segment (.ts), else to the
// convert page, which reads playlists, lists and media alike.
bool AreAllSegments(const QStringList& files);
