#pragma once

#include <QString>
#include <QStringList>

// The sibling player in the program folder: the stored "AppFolder", else the
// executable's folder.
QString GetPlayerPath();
// Plays the files in that player, else in the desktop's default application.
void PlayFiles(const QStringList& paths);
