#include <QApplication>
#include <gtest/gtest.h>

#include "testsupport/PrivateConfig.h"

// Widget tests run on the offscreen platform unless a display was asked for explicitly.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // The tests run as root in containers, where Chromium's sandbox cannot start; they load only pages they serve
    // themselves.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser's engine shares its OpenGL contexts with the application's, which Qt can set up only before the
    // application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrivateConfig config;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
