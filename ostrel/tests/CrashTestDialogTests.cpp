// The crash test dialog: which failure and which thread the user picked.
#include "qorcore/ui/DCrashTest.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

TEST(DCrashTestDialog, AButtonKeepsItsTypeAndTheSelectedThreadMode)
{
    DCrashTest dialog;
    dialog.show();   // opening: no mode yet means the main thread
    EXPECT_EQ(dialog.m_threadMode, DCrashTest::MainThread);
    EXPECT_EQ(dialog.m_crashType, DCrashTest::None);
    auto* main = dialog.findChild<QRadioButton*>(QStringLiteral("8217"));
    auto* worker = dialog.findChild<QRadioButton*>(QStringLiteral("8218"));
    ASSERT_TRUE(main && worker);
    EXPECT_TRUE(main->isChecked());

    // The radio button is switched in code, so what is tested is the state after the abort click:
    // type and mode must both be right once the dialog has closed as accepted.
    worker->setChecked(true);
    auto* abortButton = dialog.findChild<QPushButton*>(QStringLiteral("8209"));
    ASSERT_NE(abortButton, nullptr);
    EXPECT_EQ(abortButton->text(), QStringLiteral("SIGABRT"));
    abortButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_crashType, DCrashTest::SigAbrt);
    EXPECT_EQ(dialog.m_threadMode, DCrashTest::WorkerThread);

    // Opened again, it shows the mode chosen last and no type.
    dialog.show();
    // The same dialog object is shown twice. The radio button's state has to survive closing,
    // while the type goes back to None so that an old choice cannot pass for a new one.
    EXPECT_TRUE(worker->isChecked());
    EXPECT_EQ(dialog.m_crashType, DCrashTest::None);
}

TEST(DCrashTestDialog, FourteenButtonsInOrder)
{
    DCrashTest dialog;
    // The position in this list decides which button a text is compared with, so a new entry
    // belongs at its button's place and the loop bound must follow.
    const char* texts[] = {"SEH exception", "terminate", "unexpected", "pure virtual method call", "invalid parameter",
                           "new operator fault", "SIGABRT", "SIGFPE", "SIGILL", "SIGINT", "SIGSEGV", "SIGTERM",
                           "RaiseException", "CPP typed exception"};
    for (int i = 0; i < 14; ++i) {
        // Object names are consecutive numbers: i = 0 looks up "8203", i = 6 gives "8209", the
        // SIGABRT button clicked above, and i = 13 gives "8216", just before the radio button
        // "8217".
        auto* button = dialog.findChild<QPushButton*>(QString::number(8203 + i));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->text(), QLatin1String(texts[i]));
    }
}

} // namespace
