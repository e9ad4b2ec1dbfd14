#pragma once
// The main dialog's "Generate Crash Dump" command: with the developer switch "-DEV:CRASH_TEST" it makes the
// calling (user-interface) thread fault, which the crash hooks installed at start-up turn into a crash report;
// without it, it only says that the command is not enabled.
class CrashTest
{
public:
    // crashTestEnabled: the switch "CRASH_TEST" is set (IsDevFlagSet). Returns only when it is not.
    static void GenerateCrashDump(bool crashTestEnabled);
    static constexpr const char* kNotEnabledText = "Crash dump function is not enabled (-DEV:CRASH_TEST)";
};
