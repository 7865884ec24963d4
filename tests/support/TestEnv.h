#pragma once

#include <QString>
#include <QTemporaryDir>

#include "QtPrinters.h"

namespace tessaly::test {

// Folder of the generated media fixtures (hls/playlist.m3u8, clip.mp4, ...).
QString FixturePath(const QString& name);
// A built helper program of tests/tools (fake_encoder, ...).
QString TestToolPath(const QString& name);
// Path of the built command-line front end.
QString CliPath();
// Path of the built-in copy's helper program.
QString RemuxPath();

// Redirects every per-user folder (settings, data, cache, temp) into a private
// temporary folder so that no test can touch the user's real files. Called by
// each test entry point before the application object exists.
void IsolateUserFolders();
// The private root made by IsolateUserFolders.
QString IsolatedRoot();

}  // namespace tessaly::test
