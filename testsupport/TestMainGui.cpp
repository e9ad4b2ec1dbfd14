#include <QApplication>
#include <gtest/gtest.h>

#include "testsupport/PrivateConfig.h"

// Widget tests run on the offscreen platform unless a display was asked for explicitly.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    PrivateConfig config;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
