#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv)
{
  tessaly::test::IsolateUserFolders();
  // Widget tests never need a display, also when listed at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Brindlow"));
  QApplication::setApplicationName(QStringLiteral("Tessaly"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
