#pragma once

#include <QString>
#include <QStringList>

// The sibling player in the program folder: the stored "AppFolder", else the
// executable's folder.
QString GetPlayerPath();
class QWidget;

// Plays the files in that player, else in the desktop's default application.
// When neither can start, a message over the parent says so and where a
// player is set. False then.
bool PlayFiles(const QStringList& paths, QWidget* parent);
// The text of that message.
QString NoPlayerMessage(const QString& file);
