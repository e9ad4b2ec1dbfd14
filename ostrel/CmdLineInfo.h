#pragma once
// What the crash reporter is told by the failed process's crash hooks: its process id, the failing thread's id,
// the address of its exception pointers (in the failed process) and the dump size, plus the "silent" switch.
#include <QString>
#include <QStringList>
#include <cstdint>

class CmdLineInfo
{
public:
    enum DumpSize { Normal = 1, FullMemory = 2 };

    // Reads every argument in order (not the program's own name).
    void ParseCommandLine(const QStringList& arguments);
    // One argument; flag is true for a switch given with a leading "/" or "-", which param no longer carries.
    void ParseParam(const QString& param, bool flag);

    bool valid = false;
    bool processIdPresent = false;
    std::int32_t processId = 0;
    bool threadIdPresent = false;
    std::int32_t threadId = 0;
    bool exceptionPointersPresent = false;
    std::uint64_t exceptionPointers = 0;
    int dumpSize = Normal;
    bool silent = false;
    QString processName;
};
