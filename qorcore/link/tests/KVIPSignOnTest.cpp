/*
 * Checks the host's sign-on packet against bytes written out by hand. The current form is compared
 * when storing and then loaded from the same bytes, so writer and reader are each held to the
 * fixed layout and not merely to one another. A shorter, older form is only loaded, to show which
 * fields stay empty when the stream ends early.
 */
#include "qorcore/link/messages/KVIPSignOn.h"

#include "ArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(KVIPSignOn, StoredFormAtVersion5)
{
    KVIPSignOn message;
    message.instrumentTypeId = 3;
    message.instrumentArrayIndex = 1;
    message.mainWindowHandle = 0x12345678;
    message.collectionName = QStringLiteral("C");
    message.fullName = QStringLiteral("F");
    message.languageFlag = 1;
    message.languageFile = QStringLiteral("a.lan");
    message.languageName = QStringLiteral("L");
    // Version 5, two 16-bit numbers and the 32-bit handle, low byte first, so 0x12345678 becomes
    // 78 56 34 12. Texts are ff fe ff, a length in characters and two bytes per character: "a.lan"
    // has length 5 and takes 10 bytes. The language flag is a single byte.
    const QByteArray expected = QByteArray::fromHex("05"
                                                    "0300"
                                                    "0100"
                                                    "78563412"
                                                    "fffeff01"
                                                    "4300"
                                                    "fffeff01"
                                                    "4600"
                                                    "01"
                                                    "fffeff05"
                                                    "61002e006c0061006e00"
                                                    "fffeff01"
                                                    "4c00");
    EXPECT_EQ(TestBytes::StoreObject(message).toHex(), expected.toHex());

    KVIPSignOn back;
    EXPECT_TRUE(TestBytes::LoadObject(expected, back));
    // The language getters return the loaded flag, file and name.
    EXPECT_EQ(back.GetLanguageKind(), 1);
    EXPECT_EQ(back.GetLanguageFilePath(), QStringLiteral("a.lan"));
    EXPECT_EQ(back.GetStockLanguageFolder(), QStringLiteral("L"));
    EXPECT_EQ(back.mainWindowHandle, 0x12345678);
}

TEST(KVIPSignOn, Version2LeavesNamesAndLanguageEmpty)
{
    KVIPSignOn back;
    // Version 2 ends after the window handle. The reader must go by the version and not look for
    // texts, since no bytes are left.
    EXPECT_TRUE(TestBytes::LoadObject(QByteArray::fromHex("02"
                                                          "0300"
                                                          "0100"
                                                          "78563412"),
                                      back));
    EXPECT_EQ(back.instrumentTypeId, 3);
    EXPECT_EQ(back.mainWindowHandle, 0x12345678);
    EXPECT_TRUE(back.collectionName.isEmpty());
    EXPECT_TRUE(back.fullName.isEmpty());
    EXPECT_EQ(back.languageFlag, 0);
    EXPECT_TRUE(back.languageFile.isEmpty());
}

} // namespace
