#pragma once
// A program's "Generate Crash Dump" command: with the developer switch "-DEV:CRASH_TEST" it makes the calling
// (user-interface) thread fault, which the crash hooks installed at start-up turn into a crash report; without it,
// it only says, in a message box with the program's caption, that the command is not enabled.
#include <QString>

class CrashTest
{
public:
    // crashTestEnabled: the switch "CRASH_TEST" is set (IsDevFlagSet). Returns only when it is not.
    static void GenerateCrashDump(bool crashTestEnabled, const QString& caption);
    static constexpr const char* kNotEnabledText = "Crash dump function is not enabled (-DEV:CRASH_TEST)";
};
