#include <QCoreApplication>
#include <gtest/gtest.h>

#include "testsupport/PrivateConfig.h"

// Every test program runs inside a Qt application so that event loops, timers and sockets work.
int main(int argc, char** argv)
{
    PrivateConfig config;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
