#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts a program with an argument list and does not wait; true when it started.
using PlayerLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
// Install a replacement (tests); an empty function restores the real launch. Returns the previous one.
PlayerLauncher SetPlayerLauncher(PlayerLauncher launcher);

// The sibling player: "Pavanne" (".exe" on Windows) in a program folder
// (empty: the executable's folder).
QString GetPlayerPathIn(const QString& programFolder);

// Told when the player could not start, or ended soon with an error: what
// to show the user (its exit code and the end of what it wrote).
using PlayerFailure = std::function<void(const QString& message)>;

// Plays the files: that player with the paths as its arguments when it
// exists, else each file in the desktop's default application. Nothing for
// an empty list. False when nothing could be started for some file (no
// player and no application that opens it). The player runs on its own
// (it outlives the program); `onFailure` hears from it later, on this thread.
bool PlayFilesWith(const QString& playerPath, const QStringList& paths, PlayerFailure onFailure = {});

// The message for a player that ended with `exitCode` (or crashed) having
// written `errorTail`.
QString PlayerFailureMessage(const QString& file, int exitCode, bool crashed, const QString& errorTail);
