// Runs the tests inside a QApplication on the platform the environment names
// (offscreen under CTest).

#include "QtWarnings.h"
#include "TestHooks.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ResetTestHooksAfterEachTest();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The developer's own settings files are no test's: the program looks
    // for them under these folders.
    qputenv("XDG_CONFIG_HOME", "/nonexistent/vellamora-tests/config");
    qputenv("XDG_CONFIG_DIRS", "/nonexistent/vellamora-tests/xdg");
    FailTestsOnQtWarnings();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
