// Runs the dialog tests in a home folder of their own, made afresh and empty,
// so that whatever the dialogs write there is seen; the locale is the one
// LANG names, as on a desktop in that language.

#include "QtWarnings.h"
#include "TestHooks.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ResetTestHooksAfterEachTest();
    QTemporaryDir home;
    if (!home.isValid()) qFatal("no scratch home folder");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt's settings and caches go to HOME only when these say nothing.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(name);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FailTestsOnQtWarnings();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
