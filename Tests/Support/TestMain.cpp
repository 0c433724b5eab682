// The main of every test program: gives the process its own temporary HOME and XDG folders before anything runs,
// then creates the Qt application object the tests need.
#include "Support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv) {
    vimo::test::TestEnvironment::installPrivateXdgFolders();
    // Test discovery runs the program outside ctest's environment; without a display it must still start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#if VIMO_TEST_APP == 1
    QCoreApplication app(argc, argv);
#elif VIMO_TEST_APP == 2
    QGuiApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    const int rc = RUN_ALL_TESTS();
    vimo::test::TestEnvironment::removePrivateXdgFolders();
    return rc;
}
