#pragma once
// The failed process as the reporter sees it: its threads (stopped while the dump is written, so that the dump
// is consistent), their registers, its memory map and its memory. Reads go through ptrace and process_vm_readv.
#include "qorcore/foundation/CrashRecords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

class TargetProcess
{
public:
    struct Mapping
    {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        QString permissions;   // "rw-p"
        std::uint64_t offset = 0;
        std::uint64_t inode = 0;
        QString path;          // a file, "[stack]", "[heap]", "[vdso]" ..., or empty
    };

    explicit TargetProcess(pid_t processId);
    ~TargetProcess();
    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;

    pid_t ProcessId() const { return m_processId; }
    // True when the process exists and this program may read it.
    bool Open();
    // The executable's file name, or empty when it cannot be determined.
    QString ExecutableBaseName() const;

    // Stops every thread; threads that cannot be stopped are still listed. Threads() lists them in /proc order.
    void StopThreads();
    void ResumeThreads();
    std::vector<pid_t> Threads() const;
    // The registers of a stopped thread.
    bool ReadRegisters(pid_t threadId, CrashContext& context) const;

    std::vector<Mapping> Mappings() const;
    // Reads exactly size bytes; false when any of them cannot be read.
    bool Read(std::uint64_t address, void* buffer, std::size_t size) const;
    // Reads what can be read, page by page, and leaves zeros where nothing can.
    void ReadAvailable(std::uint64_t address, void* buffer, std::size_t size) const;
    // The parts of [start, end) whose pages were ever touched (in memory or swapped out); pages never touched read
    // as zeros and are left out. The whole range when the page map cannot be read.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> TouchedRanges(std::uint64_t start, std::uint64_t end) const;
    // A file of /proc/<pid>/ such as "maps" or "status".
    QByteArray ProcFile(const char* name) const;

private:
    pid_t m_processId;
    std::vector<pid_t> m_stopped;
};
