#include "qorcore/ui/CrashTest.h"

#include "platform/Prompts.h"

void CrashTest::GenerateCrashDump(bool crashTestEnabled, const QString& caption)
{
    if (!crashTestEnabled) {
        QorPrompts::Instance().MessageBox(QString::fromLatin1(kNotEnabledText), caption, Prompt::MB_OK);
        return;
    }
    // An access violation on purpose: a write through a null pointer the compiler cannot see through.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
}
