#pragma once

#include "support/FakeEncoder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QStringList>

namespace tessaly::test {

// File names in a folder, sorted; hidden files included.
inline QStringList FolderEntries(const QString& folder)
{
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace tessaly::test
