#pragma once

#include <QString>
#include <QStringList>

// The files a converted source consists of: the playlist itself and the
// segment, key, initialisation and variant files it names that lie in the
// playlist's folder or below it (a variant playlist's own files too). A
// source that is no playlist is the file alone. Files that do not exist are
// left out; remote and out-of-folder references are never included.
QStringList CollectSourceFiles(const QString& inputPath);

// Moves the files to the trash; the names that could not be moved go to `failed`.
// The number moved.
int TrashFiles(const QStringList& files, QStringList* failed = nullptr);
