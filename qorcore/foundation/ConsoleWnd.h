#pragma once
// Writes text to the process's console (standard error stands in for the console window) and optionally to a
// text file. All state is shared by the process and guarded by one lock; the log writer calls Write while holding
// its own lock, so the order is always the log's lock first, then this one.
#include "platform/CObject.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorFormat.h"

#include <QString>

class ConsoleWnd : public CObject
{
    DECLARE_DYNAMIC(ConsoleWnd)

public:
    ConsoleWnd();

    // Each non-empty line of the text goes out with the optional time-stamp prefix and its own line end.
    void Write(const QString& text);
    template <typename... Args>
    void FmtWrite(const QString& format, const Args&... args)
    {
        Write(QorFormat(format, args...));
    }
    static void SetLogFile(const QString& path);
    static void SetShowWindow(int show);
    static void SetAddTimeStamp(int add);
    // Whether a console was taken into use (by the first Write while the window is shown).
    static int HasAllocatedConsole();

    static CriticalSectionWrapper ConsoleLock;

private:
    static int InitConsole();
};
