/*
 * Translates the registers the kernel or getcontext saved into the minidump's context record.
 * ContextFlags names the groups that were filled, and fields without a source here, such as SegDs,
 * SegEs and the debug registers, keep the values the caller's record had.
 */
#include "qorcore/foundation/CrashRecords.h"

#include <cstring>

void CrashFillContext(CrashContext& context, const ucontext_t& user)
{
    const greg_t* g = user.uc_mcontext.gregs;
    // Assigned, not added, so flags from an earlier use are dropped: 0x100007 here, 0x10000F once
    // the floating-point state is copied.
    context.ContextFlags = CrashContext::kControl | CrashContext::kInteger | CrashContext::kSegments;
    context.Rax = static_cast<std::uint64_t>(g[REG_RAX]);
    context.Rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    context.Rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    context.Rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    context.Rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    context.Rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    context.Rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    context.Rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    context.R8 = static_cast<std::uint64_t>(g[REG_R8]);
    context.R9 = static_cast<std::uint64_t>(g[REG_R9]);
    context.R10 = static_cast<std::uint64_t>(g[REG_R10]);
    context.R11 = static_cast<std::uint64_t>(g[REG_R11]);
    context.R12 = static_cast<std::uint64_t>(g[REG_R12]);
    context.R13 = static_cast<std::uint64_t>(g[REG_R13]);
    context.R14 = static_cast<std::uint64_t>(g[REG_R14]);
    context.R15 = static_cast<std::uint64_t>(g[REG_R15]);
    context.Rip = static_cast<std::uint64_t>(g[REG_RIP]);
    context.EFlags = static_cast<std::uint32_t>(g[REG_EFL]);
    // cs, gs, fs and (on newer kernels) ss share one slot, 16 bits each; user-mode ss is the flat data selector.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    // A slot of 0x002B000000000033 gives cs 0x33, gs 0, fs 0 and ss 0x2B.
    context.SegCs = static_cast<std::uint16_t>(segments & 0xFFFF);
    context.SegGs = static_cast<std::uint16_t>((segments >> 16) & 0xFFFF);
    context.SegFs = static_cast<std::uint16_t>((segments >> 32) & 0xFFFF);
    context.SegSs = static_cast<std::uint16_t>((segments >> 48) & 0xFFFF);
    if (context.SegSs == 0)
        context.SegSs = 0x2B;
    // This is a pointer, so the memory behind it must still be valid during the call; when null,
    // the floating-point flag stays unset.
    if (user.uc_mcontext.fpregs) {
        static_assert(sizeof(*user.uc_mcontext.fpregs) == sizeof(context.FltSave));
        std::memcpy(context.FltSave, user.uc_mcontext.fpregs, sizeof(context.FltSave));
        context.MxCsr = user.uc_mcontext.fpregs->mxcsr;
        context.ContextFlags |= CrashContext::kFloatingPoint;
    }
}
