#include <gtest/gtest.h>

#include <QByteArray>

#include "Application.h"

// Every GUI test runs on Qt's offscreen platform inside the program's own
// application object, so an exception escaping a handler meets the same
// default error display as in the program.
int main(int argc, char** argv) {
    // ZV_TEST_QPA_PLATFORM runs them on another platform instead, e.g. xcb
    // under a virtual X server with a window manager.
    const QByteArray platform = qgetenv("ZV_TEST_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    zv::app::Application application(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
