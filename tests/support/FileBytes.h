#pragma once

#include <QByteArray>
#include <QString>

namespace tessaly::test {

// The file's whole content; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Replaces the file's content, making its folder first; a file that cannot be
// written fails the test.
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace tessaly::test
