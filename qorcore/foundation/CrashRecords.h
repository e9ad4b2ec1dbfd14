#pragma once
// The records a failed process hands to the crash reporter: an exception record and a processor context, laid
// out exactly as the minidump format stores them (little-endian, x86-64), so that the reporter copies them into
// the dump as they are. The pair of pointers to them lives in the failed process; the reporter reads it, and
// then the two records, from that process's memory.
#include <cstddef>
#include <cstdint>

#include <sys/ucontext.h>

// The exception record of a minidump's exception stream (152 bytes). On Linux the code is the signal number
// (0 for a failure that raised no signal), the flags the signal's si_code and the address the faulting address.
struct CrashExceptionRecord
{
    std::uint32_t ExceptionCode = 0;
    std::uint32_t ExceptionFlags = 0;
    std::uint64_t ExceptionRecord = 0;
    std::uint64_t ExceptionAddress = 0;
    std::uint32_t NumberParameters = 0;
    std::uint32_t unusedAlignment = 0;
    std::uint64_t ExceptionInformation[15] = {};
};
static_assert(sizeof(CrashExceptionRecord) == 152);

// The x86-64 processor context of a minidump (1232 bytes), registers in the order the format stores them.
struct CrashContext
{
    enum Flags : std::uint32_t {
        kAmd64 = 0x00100000, kControl = kAmd64 | 0x1, kInteger = kAmd64 | 0x2, kSegments = kAmd64 | 0x4,
        kFloatingPoint = kAmd64 | 0x8, kFull = kControl | kInteger | kSegments | kFloatingPoint,
    };

    std::uint64_t P1Home = 0, P2Home = 0, P3Home = 0, P4Home = 0, P5Home = 0, P6Home = 0;
    std::uint32_t ContextFlags = 0;
    std::uint32_t MxCsr = 0;
    std::uint16_t SegCs = 0, SegDs = 0, SegEs = 0, SegFs = 0, SegGs = 0, SegSs = 0;
    std::uint32_t EFlags = 0;
    std::uint64_t Dr0 = 0, Dr1 = 0, Dr2 = 0, Dr3 = 0, Dr6 = 0, Dr7 = 0;
    std::uint64_t Rax = 0, Rcx = 0, Rdx = 0, Rbx = 0, Rsp = 0, Rbp = 0, Rsi = 0, Rdi = 0;
    std::uint64_t R8 = 0, R9 = 0, R10 = 0, R11 = 0, R12 = 0, R13 = 0, R14 = 0, R15 = 0;
    std::uint64_t Rip = 0;
    std::uint8_t FltSave[512] = {};          // the FXSAVE image: x87, MXCSR and XMM0-XMM15
    std::uint8_t VectorRegister[26 * 16] = {};
    std::uint64_t VectorControl = 0;
    std::uint64_t DebugControl = 0, LastBranchToRip = 0, LastBranchFromRip = 0;
    std::uint64_t LastExceptionToRip = 0, LastExceptionFromRip = 0;
};
static_assert(sizeof(CrashContext) == 1232);
static_assert(offsetof(CrashContext, Rax) == 0x78 && offsetof(CrashContext, Rip) == 0xF8);
static_assert(offsetof(CrashContext, FltSave) == 0x100 && offsetof(CrashContext, VectorControl) == 0x4A0);

// The pair whose address the failed process passes to the reporter.
struct CrashExceptionPointers
{
    CrashExceptionRecord* ExceptionRecord = nullptr;
    CrashContext* ContextRecord = nullptr;
};

// Fills a context from a signal's or getcontext's user context. Only copies memory: safe inside a signal handler.
void CrashFillContext(CrashContext& context, const ucontext_t& user);
