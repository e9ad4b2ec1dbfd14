/*
 * Checks that a name always maps to one number from 0xC000 to 0xFFFF, whatever its letter case,
 * that two different names get different numbers, and that a null name gives 0.
 */
#include "platform/RegisteredMessages.h"

#include <gtest/gtest.h>

TEST(RegisteredMessages, OneNumberPerNameInTheRegisteredRange)
{
    const unsigned first = RegisterWindowMessage(QStringLiteral("RegisteredMessagesTest-A"));
    const unsigned second = RegisterWindowMessage(QStringLiteral("RegisteredMessagesTest-B"));
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, RegisterWindowMessage(QStringLiteral("RegisteredMessagesTest-A")));
    EXPECT_EQ(first, RegisterWindowMessage(QStringLiteral("registeredmessagestest-a")));
    EXPECT_EQ(0u, RegisterWindowMessage(QString()));
}
