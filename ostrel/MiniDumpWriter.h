#pragma once
// Writes a dump of a process in the standard minidump layout: the header, the stream directory, the thread list
// (each thread's registers and stack), the module list, the exception stream, system information, the process id,
// the process's status and memory map, and memory: the threads' stacks for a normal dump, every private or
// writable mapping for a full-memory dump.
#include "ostrel/TargetProcess.h"

#include <cstdint>

class MiniDumpWriter
{
public:
    enum StreamType : std::uint32_t {
        ThreadListStream = 3, ModuleListStream = 4, MemoryListStream = 5, ExceptionStream = 6,
        SystemInfoStream = 7, Memory64ListStream = 9, MiscInfoStream = 15,
        LinuxProcStatusStream = 0x47670003, LinuxMapsStream = 0x47670009,
    };
    static constexpr std::uint32_t kSignature = 0x504D444D;   // "MDMP"
    static constexpr std::uint32_t kVersion = 0xA793;
    static constexpr std::uint64_t kWithFullMemory = 0x2;

    // exceptionPointers: the address, in the process, of its pair of pointers to exception record and context.
    MiniDumpWriter(TargetProcess& process, pid_t threadId, std::uint64_t exceptionPointers, bool fullMemory);

    // Writes the dump to the open file descriptor; false when the file could not be written. The process's
    // threads are stopped while it is read and resumed before this returns.
    bool Write(int file);

private:
    TargetProcess& m_process;
    pid_t m_threadId;
    std::uint64_t m_exceptionPointers;
    bool m_fullMemory;
};
