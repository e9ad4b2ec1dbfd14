#pragma once
// Caps this process's address space, for the life of the object, at what it maps now plus a headroom. A system
// that overcommits memory would let an oversized allocation succeed (and touch it page by page); under the cap it
// fails at once with std::bad_alloc, so a test can show that a reader never asks for memory the stream did not
// justify. Only the soft limit changes, and it is restored on destruction.
//
// Some containers (Qt's lists among them) take a failed reservation silently; for them, PeakMappedBytes shows
// whether a reader asked for the memory at all.
#include <QtGlobal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

class AddressSpaceCap
{
public:
    explicit AddressSpaceCap(quint64 headroomBytes)
    {
        const quint64 mapped = MappedBytes();
        if (mapped == 0 || getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        const quint64 wanted = mapped + headroomBytes;
        if (m_saved.rlim_max != RLIM_INFINITY && wanted >= m_saved.rlim_max)
            return;
        rlimit capped = m_saved;
        capped.rlim_cur = rlim_t(wanted);
        m_active = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

    // False when the cap could not be set (the test then proves less, but still runs).
    bool active() const { return m_active; }

private:
    // The first field of /proc/self/statm: the pages mapped now.
    static quint64 MappedBytes()
    {
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm)
            return 0;
        unsigned long long pages = 0;
        const int fields = std::fscanf(statm, "%llu", &pages);
        std::fclose(statm);
        return fields == 1 ? quint64(pages) * quint64(sysconf(_SC_PAGESIZE)) : 0;
    }

    rlimit m_saved{};
    bool m_active = false;
};

// The most this process has ever had mapped (VmPeak), or 0 when it cannot be read.
inline quint64 PeakMappedBytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmPeak: %llu kB", &kib) == 1)
            break;
    std::fclose(status);
    return quint64(kib) * 1024;
}
