/*
 * Looks into another process through /proc, ptrace and process_vm_readv. StopThreads attaches to
 * the threads and notes them in m_stopped; ReadRegisters accepts just those, and ResumeThreads,
 * also run by the destructor, detaches them. Mappings yields the address ranges, TouchedRanges
 * narrows one to the pages worth storing, and Read or ReadAvailable fetches the bytes. The memory
 * calls work without a stop, but the contents may then change between them. Linux ties ptrace to
 * the attaching thread, so stopping, reading registers and resuming belong on one thread.
 */
#include "ostrel/TargetProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QString ProcPath(pid_t processId, const char* name)
{
    return QStringLiteral("/proc/%1/%2").arg(processId).arg(QLatin1String(name));
}
} // namespace

TargetProcess::TargetProcess(pid_t processId)
    : m_processId(processId)
{
}

TargetProcess::~TargetProcess()
{
    ResumeThreads();
}

bool TargetProcess::Open()
{
    // Signal 0 delivers nothing and just tests that the process exists and may be signalled. Ids
    // of zero and below are refused because kill takes them as process groups.
    if (m_processId <= 0 || kill(m_processId, 0) != 0)
        return false;
    QFile maps(ProcPath(m_processId, "maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The map is readable only to a process that may also read the memory; an empty one means no access.
    return !maps.read(64).isEmpty();
}

QString TargetProcess::ExecutableBaseName() const
{
    QString target = QFile::symLinkTarget(ProcPath(m_processId, "exe"));
    if (target.isEmpty())
        return {};
    // Linux adds this ending, ten characters long, when the executable's file was removed or
    // replaced while it ran.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}

std::vector<pid_t> TargetProcess::Threads() const
{
    std::vector<pid_t> threads;
    const QStringList entries = QDir(ProcPath(m_processId, "task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int id = entry.toInt(&ok);
        if (ok)
            threads.push_back(static_cast<pid_t>(id));
    }
    // Sorted as numbers: the directory listing is ordered by name, which would put 1000 before
    // 999.
    std::sort(threads.begin(), threads.end());
    return threads;
}

void TargetProcess::StopThreads()
{
    // Threads may start while others are being stopped: look again until a pass finds none new.
    for (int pass = 0; pass < 4; ++pass) {
        bool added = false;
        for (pid_t thread : Threads()) {
            if (std::find(m_stopped.begin(), m_stopped.end(), thread) != m_stopped.end())
                continue;
            // Seizing attaches without stopping; the interrupt below does the stopping. A thread
            // that has just ended or refuses access is passed over.
            if (ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0)
                continue;
            // Noted before the interrupt, so that ResumeThreads detaches the thread even if the
            // interrupt fails.
            m_stopped.push_back(thread);
            added = true;
            if (ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) == 0) {
                int status = 0;
                // The interrupt is only a request; the thread counts as stopped once waitpid
                // reports it. __WALL is there to include threads made by clone, and a wait broken
                // by a signal is repeated.
                while (waitpid(thread, &status, __WALL) < 0 && errno == EINTR) {
                }
            }
        }
        if (!added)
            break;
    }
}

void TargetProcess::ResumeThreads()
{
    for (pid_t thread : m_stopped)
        ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
    m_stopped.clear();
}

bool TargetProcess::ReadRegisters(pid_t threadId, CrashContext& context) const
{
    // ptrace hands out registers only for a thread this program has attached to and stopped.
    if (std::find(m_stopped.begin(), m_stopped.end(), threadId) == m_stopped.end())
        return false;
    user_regs_struct regs {};
    if (ptrace(PTRACE_GETREGS, threadId, nullptr, &regs) != 0)
        return false;
    // The flags tell a reader which parts are filled in; the floating-point flag joins them only
    // if that read succeeds below.
    context.ContextFlags = CrashContext::kControl | CrashContext::kInteger | CrashContext::kSegments;
    context.Rax = regs.rax;
    context.Rcx = regs.rcx;
    context.Rdx = regs.rdx;
    context.Rbx = regs.rbx;
    context.Rsp = regs.rsp;
    context.Rbp = regs.rbp;
    context.Rsi = regs.rsi;
    context.Rdi = regs.rdi;
    context.R8 = regs.r8;
    context.R9 = regs.r9;
    context.R10 = regs.r10;
    context.R11 = regs.r11;
    context.R12 = regs.r12;
    context.R13 = regs.r13;
    context.R14 = regs.r14;
    context.R15 = regs.r15;
    context.Rip = regs.rip;
    context.EFlags = static_cast<std::uint32_t>(regs.eflags);
    context.SegCs = static_cast<std::uint16_t>(regs.cs);
    context.SegSs = static_cast<std::uint16_t>(regs.ss);
    context.SegDs = static_cast<std::uint16_t>(regs.ds);
    context.SegEs = static_cast<std::uint16_t>(regs.es);
    context.SegFs = static_cast<std::uint16_t>(regs.fs);
    context.SegGs = static_cast<std::uint16_t>(regs.gs);
    user_fpregs_struct fp {};
    static_assert(sizeof fp == sizeof context.FltSave);
    if (ptrace(PTRACE_GETFPREGS, threadId, nullptr, &fp) == 0) {
        std::memcpy(context.FltSave, &fp, sizeof fp);
        context.MxCsr = fp.mxcsr;
        context.ContextFlags |= CrashContext::kFloatingPoint;
    }
    return true;
}

std::vector<TargetProcess::Mapping> TargetProcess::Mappings() const
{
    std::vector<Mapping> mappings;
    const QByteArray text = ProcFile("maps");
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        // start-end perms offset dev inode [path]; the path may hold blanks.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Five fields are the least a line has; an anonymous mapping ends there, without a path.
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (range.size() != 2)
            continue;
        Mapping mapping;
        bool ok1 = false, ok2 = false;
        mapping.start = range[0].toULongLong(&ok1, 16);
        mapping.end = range[1].toULongLong(&ok2, 16);
        // Dropping empty and reversed ranges lets callers subtract start from end without wrapping
        // around.
        if (!ok1 || !ok2 || mapping.end <= mapping.start)
            continue;
        mapping.permissions = QString::fromLatin1(fields[1]);
        mapping.offset = fields[2].toULongLong(nullptr, 16);
        mapping.inode = fields[4].toULongLong();
        // The path starts after the fifth field, at its first non-blank character.
        qsizetype at = 0;
        // Works on the raw line, because simplified() would shrink runs of blanks inside a path.
        // Each round skips one field and the blanks after it, so "7f00-7f10 r--p 0 08:01 42
        // /opt/my app" ends at the slash. Without a path, the position is -1 or the line's end.
        for (int field = 0; field < 5 && at >= 0; ++field) {
            at = line.indexOf(' ', at);
            if (at >= 0)
                while (at < line.size() && line[at] == ' ')
                    ++at;
        }
        if (at > 0 && at < line.size())
            mapping.path = QString::fromLocal8Bit(line.mid(at));
        mappings.push_back(mapping);
    }
    return mappings;
}

bool TargetProcess::Read(std::uint64_t address, void* buffer, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        iovec local {static_cast<char*>(buffer) + done, size - done};
        iovec remote {reinterpret_cast<void*>(address + done), size - done};
        // One call may deliver fewer bytes than asked, so the loop goes on from where it stopped.
        // On failure the buffer may be partly filled.
        const ssize_t read = process_vm_readv(m_processId, &local, 1, &remote, 1, 0);
        if (read <= 0)
            return false;
        done += static_cast<std::size_t>(read);
    }
    return true;
}

void TargetProcess::ReadAvailable(std::uint64_t address, void* buffer, std::size_t size) const
{
    if (Read(address, buffer, size))
        return;
    constexpr std::uint64_t kPage = 4096;
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = address + done;
        // The first piece ends at a page boundary, so that one unreadable page costs no readable
        // neighbour: 0x300 bytes at 0x1F00 are read as 0x100 and then 0x200.
        const std::size_t chunk = std::min<std::size_t>(size - done, kPage - at % kPage);
        if (!Read(at, static_cast<char*>(buffer) + done, chunk))
            std::memset(static_cast<char*>(buffer) + done, 0, chunk);
        done += chunk;
    }
}

QByteArray TargetProcess::ProcFile(const char* name) const
{
    QFile file(ProcPath(m_processId, name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> TargetProcess::TouchedRanges(std::uint64_t start,
                                                                                 std::uint64_t end) const
{
    constexpr std::uint64_t kPage = 4096;
    constexpr std::uint64_t kPresent = 1ULL << 63, kSwapped = 1ULL << 62;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    QFile pagemap(ProcPath(m_processId, "pagemap"));
    // The page map holds one 8-byte entry per page, so address 0x3000 is described at offset 24.
    if (!pagemap.open(QIODevice::ReadOnly) || !pagemap.seek(static_cast<qint64>(start / kPage * 8))) {
        ranges.emplace_back(start, end);
        return ranges;
    }
    std::vector<std::uint64_t> entries(4096);
    std::uint64_t at = start;
    while (at < end) {
        // Both bounds must be multiples of the page size, as those of mappings are: a smaller rest
        // counts as zero pages and would not move the loop on. A full batch of 4096 entries covers
        // 16 MB.
        const std::uint64_t pages = std::min<std::uint64_t>(entries.size(), (end - at) / kPage);
        const qint64 wanted = static_cast<qint64>(pages * 8);
        if (pagemap.read(reinterpret_cast<char*>(entries.data()), wanted) != wanted) {
            ranges.emplace_back(at, end);   // what cannot be judged is kept
            break;
        }
        for (std::uint64_t i = 0; i < pages; ++i, at += kPage) {
            if (!(entries[i] & (kPresent | kSwapped)))
                continue;
            // Neighbouring pages are merged: touched pages at 0x1000, 0x2000 and 0x4000 give
            // [0x1000, 0x3000) and [0x4000, 0x5000).
            if (!ranges.empty() && ranges.back().second == at)
                ranges.back().second = at + kPage;
            else
                ranges.emplace_back(at, at + kPage);
        }
    }
    return ranges;
}
