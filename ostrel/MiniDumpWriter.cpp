/*
 * Writes a minidump of a Linux process to an open file. Write stops the threads, collects
 * registers, stacks, modules and /proc texts, and then lays out the dump in a Front buffer. What a
 * record refers to is appended before the record, because its RVA must be known by then; the
 * stream directory is reserved at the start and filled in at the end. The bytes of a full-memory
 * dump do not pass through the buffer but are copied in chunks behind it. The threads resume after
 * the last byte has been copied.
 */
#include "ostrel/MiniDumpWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cpuid.h>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kRedZone = 128;                    // bytes below the stack pointer a function may use
constexpr std::uint64_t kMaxStack = 4 * 1024 * 1024;       // stack bytes kept per thread
constexpr std::uint32_t kElfBuildIdSignature = 0x4270454C; // "BpEL": a code-view record holding an ELF build id

// Size and offset of a piece of the dump, in the order they are written. Both zero stands for a
// piece that is absent.
struct Location
{
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

// The part of the dump that precedes the full-memory data; an RVA is an offset into it.
class Front
{
public:
    // Offsets are 32 bits wide, so the front has to stay below 4 GiB.
    std::uint32_t Rva() const { return static_cast<std::uint32_t>(m_data.size()); }
    // Pads with zeros to the next multiple of 8: 13 becomes 16, 16 stays. Call it before taking an
    // RVA, or the RVA would point at the padding.
    void Align()
    {
        while (m_data.size() % 8)
            m_data.append('\0');
    }
    Location Bytes(const void* data, std::size_t size)
    {
        // The offset is taken before the append, so it marks the first byte. Nothing is aligned
        // here; that is left to the caller.
        const Location location{ static_cast<std::uint32_t>(size), Rva() };
        m_data.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return location;
    }
    // Writes the value's bytes as they lie in memory, so the argument's type sets the width of the
    // field. Callers cast for that reason: a wrong type would shift everything behind it.
    template <typename T>
    void Put(T value)
    {
        m_data.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Put(Location location)
    {
        Put(location.size);
        Put(location.rva);
    }
    // A length-prefixed UTF-16 string with a terminating zero; returns its RVA.
    std::uint32_t String(const QString& text)
    {
        Align();
        const std::uint32_t rva = Rva();
        // The length is in bytes and leaves out the terminator: "ab" has length 4 but takes 6
        // bytes after the length.
        Put(static_cast<std::uint32_t>(text.size() * 2));
        for (QChar c : text)
            Put(static_cast<std::uint16_t>(c.unicode()));
        Put(static_cast<std::uint16_t>(0));
        return rva;
    }
    const QByteArray& Data() const { return m_data; }

private:
    QByteArray m_data;
};

// What is known of one thread. The two locations stay empty until Write has put the context and
// stack into the front.
struct ThreadRecord
{
    pid_t id = 0;
    CrashContext context;
    std::uint64_t stackStart = 0;
    QByteArray stack;
    Location contextLocation;
    Location stackLocation;
};

// One loaded ELF image. buildId is empty if none was found, and the dump then has no code-view
// record for it.
struct Module
{
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    QString path;
    QByteArray buildId;
};

// The end of a mapping is exclusive. The result points into the given vector and is null if no
// mapping holds the address.
const TargetProcess::Mapping* MappingAt(const std::vector<TargetProcess::Mapping>& mappings, std::uint64_t address)
{
    for (const auto& mapping : mappings)
        if (address >= mapping.start && address < mapping.end)
            return &mapping;
    return nullptr;
}

// The GNU build id from the notes of an ELF image loaded at base, or empty.
QByteArray BuildId(const TargetProcess& process, std::uint64_t base)
{
    Elf64_Ehdr header{};
    // The header is checked before its numbers are used: a 64-bit ELF image, program headers of
    // the expected size, and between 1 and 128 of them.
    if (!process.Read(base, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0
        || header.e_phnum > 128)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!process.Read(base + header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return {};
    std::uint64_t bias = base;
    for (const auto& segment : segments)
        if (segment.p_type == PT_LOAD) {
            // The difference between addresses in the file and in memory. base is where file
            // offset 0 lies, so a first segment with address 0x400000 and offset 0, loaded at
            // 0x400000, gives 0; one with address 0 gives base.
            bias = base - (segment.p_vaddr - segment.p_offset);
            break;
        }
    for (const auto& segment : segments) {
        if (segment.p_type != PT_NOTE)
            continue;
        // The cap keeps a damaged segment size from causing a huge allocation.
        QByteArray notes(static_cast<qsizetype>(std::min<std::uint64_t>(segment.p_memsz, 8192)), '\0');
        if (!process.Read(bias + segment.p_vaddr, notes.data(), static_cast<std::size_t>(notes.size())))
            continue;
        qsizetype at = 0;
        while (at + static_cast<qsizetype>(sizeof(Elf64_Nhdr)) <= notes.size()) {
            Elf64_Nhdr note{};
            std::memcpy(&note, notes.constData() + at, sizeof note);
            at += sizeof note;
            const qsizetype name = at;
            // Name and description are each padded to a multiple of 4: a length of 5 takes 8
            // bytes, 20 takes 20.
            at += (note.n_namesz + 3) & ~3U;
            const qsizetype desc = at;
            at += (note.n_descsz + 3) & ~3U;
            // A note that runs past the bytes read ends this segment; the next note segment is
            // still tried.
            if (at > notes.size())
                break;
            // Note types are numbered per owner, so the type counts only together with the name
            // "GNU", four bytes with its terminating zero.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4
                && std::memcmp(notes.constData() + name, "GNU", 4) == 0)
                return notes.mid(desc, note.n_descsz);
        }
    }
    return {};
}

std::vector<Module> ListModules(const TargetProcess& process, const std::vector<TargetProcess::Mapping>& mappings)
{
    std::vector<Module> modules;
    for (const auto& mapping : mappings) {
        // The ELF header is at file offset 0, so the mapping with that offset marks where an image
        // starts.
        if (mapping.offset != 0 || !mapping.path.startsWith(QLatin1Char('/')) || !mapping.permissions.startsWith('r'))
            continue;
        // Skips a mapping that lies inside a module already listed. The same file loaded again at
        // a distant address becomes a module of its own.
        const bool seen = std::any_of(modules.begin(), modules.end(), [&](const Module& m) {
            return m.path == mapping.path && m.base <= mapping.start && mapping.start < m.base + m.size;
        });
        char magic[SELFMAG];
        if (seen || !process.Read(mapping.start, magic, SELFMAG) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
            continue;
        Module module;
        module.base = mapping.start;
        module.path = mapping.path;
        // Grows with each segment accepted below, so the gap is measured from the last one. An
        // image at 0x1000-0x3000 with a segment at 0x3000-0x8000 ends at 0x8000 and has size
        // 0x7000. The 16 MiB limit keeps a distant second load of the file out.
        std::uint64_t end = mapping.end;
        // The image's later segments follow it, mapped from the same file.
        for (const auto& other : mappings)
            if (other.path == mapping.path && other.inode == mapping.inode && other.start >= mapping.start
                && other.offset > 0 && other.start - end < 16ULL * 1024 * 1024)
                end = std::max(end, other.end);
        module.size = end - mapping.start;
        module.buildId = BuildId(process, mapping.start);
        modules.push_back(module);
    }
    return modules;
}

// Decides which mappings a full dump holds. Anonymous memory and the heap are kept, and so is a
// library's "rw-p" data; its "r-xp" code is not.
bool IsInFullDump(const TargetProcess::Mapping& mapping)
{
    if (!mapping.permissions.startsWith('r'))
        return false;
    // Kernel-provided pages and device mappings are left out, and with the "/dev/" prefix also
    // shared memory under /dev/shm.
    if (mapping.path == QLatin1String("[vvar]") || mapping.path == QLatin1String("[vsyscall]")
        || mapping.path.startsWith(QLatin1String("[vvar")) || mapping.path.startsWith(QLatin1String("/dev/")))
        return false;
    // Unchanged read-only file contents (code and constants) are in the module files the dump names.
    const bool fileBacked = mapping.path.startsWith(QLatin1Char('/'));
    return !fileBacked || mapping.permissions.at(1) == QLatin1Char('w');
}

// write() may take fewer bytes than offered, so the loop goes on behind those written and repeats
// a call interrupted by a signal. On another error it returns false, and the part already written
// stays in the file.
bool WriteAll(int file, const char* data, std::size_t size)
{
    while (size) {
        const ssize_t written = ::write(file, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void PutSystemInfo(Front& front, Location& location)
{
    utsname system{};
    uname(&system);
    // Parts that cannot be read from the release stay 0. "6.8.0-45-generic" gives 6, 8 and 0.
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(system.release, "%u.%u.%u", &major, &minor, &build);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(0, &eax, &ebx, &ecx, &edx);
    // The processor spells its vendor name in the order ebx, edx, ecx. It is copied here because
    // the next query reuses ebx and ecx.
    const std::uint32_t vendor[3] = { ebx, edx, ecx };
    unsigned version = 0, features = 0;
    __get_cpuid(1, &version, &ebx, &ecx, &features);
    const QString description =
        QStringLiteral("%1 %2 %3 %4")
            .arg(QString::fromLocal8Bit(system.sysname), QString::fromLocal8Bit(system.release),
                 QString::fromLocal8Bit(system.version), QString::fromLocal8Bit(system.machine));
    // Written before the record, which must be contiguous and holds the string's RVA.
    const std::uint32_t csdVersion = front.String(description);
    front.Align();
    location.rva = front.Rva();
    front.Put(static_cast<std::uint16_t>(9)); // processor architecture: AMD64
    front.Put(static_cast<std::uint16_t>((version >> 8) & 0xF));
    // Model in the high byte, stepping in the low one. A version of 0x906EA gives family 6 above
    // and 0x0E0A here.
    front.Put(static_cast<std::uint16_t>(((version >> 4) & 0xF) << 8 | (version & 0xF)));
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // The field is one byte: 300 processors are stored as 255, and a failed query, -1, as 1.
    front.Put(static_cast<std::uint8_t>(std::clamp(processors, 1L, 255L)));
    front.Put(static_cast<std::uint8_t>(1)); // product type: workstation
    front.Put(static_cast<std::uint32_t>(major));
    front.Put(static_cast<std::uint32_t>(minor));
    front.Put(static_cast<std::uint32_t>(build));
    front.Put(static_cast<std::uint32_t>(0x8201)); // platform: Linux
    front.Put(csdVersion);
    front.Put(static_cast<std::uint16_t>(0));
    front.Put(static_cast<std::uint16_t>(0));
    for (std::uint32_t part : vendor)
        front.Put(part);
    front.Put(static_cast<std::uint32_t>(version));
    front.Put(static_cast<std::uint32_t>(features));
    front.Put(static_cast<std::uint32_t>(0));
    location.size = front.Rva() - location.rva;
}

} // namespace

MiniDumpWriter::MiniDumpWriter(TargetProcess& process, pid_t threadId, std::uint64_t exceptionPointers, bool fullMemory)
    : m_process(process), m_threadId(threadId), m_exceptionPointers(exceptionPointers), m_fullMemory(fullMemory)
{}

// Returns false only if writing to the file fails. Data that cannot be read from the process
// leaves the dump poorer but does not stop it. There is one way out, so ResumeThreads is reached
// after a failed write too.
bool MiniDumpWriter::Write(int file)
{
    // Comes before anything is read, so that mappings, registers and stacks fit together.
    m_process.StopThreads();
    const std::vector<TargetProcess::Mapping> mappings = m_process.Mappings();

    // The exception record and context, read through the pair of pointers in the failed process.
    CrashExceptionRecord record;
    CrashContext exceptionContext;
    std::uint64_t pair[2] = { 0, 0 };
    // The first pointer leads to the record, the second to the context, so the pair has to be read
    // first. If one of the reads fails, the dump has no exception stream.
    const bool haveException = m_exceptionPointers && m_process.Read(m_exceptionPointers, pair, sizeof pair)
                               && m_process.Read(pair[0], &record, sizeof record)
                               && m_process.Read(pair[1], &exceptionContext, sizeof exceptionContext);

    std::vector<ThreadRecord> threads;
    for (pid_t id : m_process.Threads()) {
        ThreadRecord thread;
        thread.id = id;
        // The failing thread gets the context saved with the exception, which shows the fault
        // itself rather than where the thread stands now.
        if (haveException && id == m_threadId)
            thread.context = exceptionContext;
        else if (!m_process.ReadRegisters(id, thread.context))
            thread.context.ContextFlags = CrashContext::kAmd64;
        const std::uint64_t sp = thread.context.Rsp;
        if (const auto* mapping = sp ? MappingAt(mappings, sp) : nullptr) {
            // Starts 128 bytes below the stack pointer but not below the mapping: 0x7FFC1000 gives
            // 0x7FFC0F80. The comparison prevents a wrap below zero for tiny values.
            thread.stackStart = std::max(mapping->start, sp > kRedZone ? sp - kRedZone : 0);
            // The stack grows downwards, so callers lie above the start. If the 4 MiB limit
            // applies, the outermost callers are the ones cut off.
            const std::uint64_t end = std::min(mapping->end, thread.stackStart + kMaxStack);
            thread.stack.resize(static_cast<qsizetype>(end - thread.stackStart));
            m_process.ReadAvailable(thread.stackStart, thread.stack.data(),
                                    static_cast<std::size_t>(thread.stack.size()));
        }
        threads.push_back(thread);
    }
    const std::vector<Module> modules = ListModules(m_process, mappings);
    const QByteArray status = m_process.ProcFile("status");
    const QByteArray maps = m_process.ProcFile("maps");

    // Full memory: every page of the dumped mappings that was ever touched.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> memory;
    // Pairs of start and exclusive end. In a normal dump the list stays empty, and the copy loop
    // at the end has nothing to do.
    if (m_fullMemory)
        for (const auto& mapping : mappings)
            if (IsInFullDump(mapping))
                for (const auto& range : m_process.TouchedRanges(mapping.start, mapping.end))
                    memory.push_back(range);

    struct Entry
    {
        std::uint32_t type;
        Location location;
    };
    // Settled before the layout because the number of streams fixes the size of the directory: 7
    // or 8 rows of 12 bytes. Exactly as many entries must be pushed below; one more would
    // overwrite the data behind the directory.
    std::vector<std::uint32_t> types = { ThreadListStream, ModuleListStream };
    if (haveException)
        types.push_back(ExceptionStream);
    types.insert(types.end(), { SystemInfoStream, MiscInfoStream, LinuxProcStatusStream, LinuxMapsStream,
                                m_fullMemory ? Memory64ListStream : MemoryListStream });

    Front front;
    front.Put(kSignature);
    front.Put(kVersion);
    front.Put(static_cast<std::uint32_t>(types.size()));
    // Offset of the directory, which follows the header directly: six 4-byte fields and 8 bytes of
    // flags make 32. A change to the header's fields has to change this number.
    front.Put(static_cast<std::uint32_t>(32));
    front.Put(static_cast<std::uint32_t>(0));
    front.Put(static_cast<std::uint32_t>(std::time(nullptr)));
    front.Put(m_fullMemory ? kWithFullMemory : std::uint64_t{ 0 });
    const std::uint32_t directory = front.Rva();
    // Three zero words per stream keep the place until the entries are known.
    for (std::size_t i = 0; i < types.size() * 3; ++i)
        front.Put(static_cast<std::uint32_t>(0));
    std::vector<Entry> entries;

    // Thread contexts and stacks, then the thread list pointing at them.
    for (auto& thread : threads) {
        front.Align();
        thread.contextLocation = front.Bytes(&thread.context, sizeof thread.context);
        front.Align();
        thread.stackLocation = front.Bytes(thread.stack.constData(), static_cast<std::size_t>(thread.stack.size()));
    }
    front.Align();
    // The size is unknown until the rows are written and is then taken from the distance between
    // two RVAs. The other lists do the same.
    Location threadList{ 0, front.Rva() };
    front.Put(static_cast<std::uint32_t>(threads.size()));
    // A row is 48 bytes, so three threads make a list of 4 + 144 = 148 bytes.
    for (const auto& thread : threads) {
        front.Put(static_cast<std::uint32_t>(thread.id));
        front.Put(static_cast<std::uint32_t>(0)); // suspend count
        front.Put(static_cast<std::uint32_t>(0)); // priority class
        front.Put(static_cast<std::uint32_t>(0)); // priority
        front.Put(static_cast<std::uint64_t>(0)); // environment block
        front.Put(thread.stackStart);
        front.Put(thread.stackLocation);
        front.Put(thread.contextLocation);
    }
    threadList.size = front.Rva() - threadList.rva;
    entries.push_back({ ThreadListStream, threadList });

    // Modules: names and build ids first, then the list.
    std::vector<std::uint32_t> names;
    // Runs parallel to modules and names by index, so a module without a build id still gets an
    // empty location.
    std::vector<Location> codeViews;
    for (const auto& module : modules) {
        names.push_back(front.String(module.path));
        Location codeView;
        if (!module.buildId.isEmpty()) {
            front.Align();
            codeView.rva = front.Rva();
            // The id follows its signature without a length, which the reader derives from the
            // size: a 20-byte id gives 24.
            front.Put(kElfBuildIdSignature);
            front.Bytes(module.buildId.constData(), static_cast<std::size_t>(module.buildId.size()));
            codeView.size = front.Rva() - codeView.rva;
        }
        codeViews.push_back(codeView);
    }
    front.Align();
    Location moduleList{ 0, front.Rva() };
    front.Put(static_cast<std::uint32_t>(modules.size()));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        front.Put(modules[i].base);
        // Clamped because the field has 32 bits; a plain cast would turn a size of exactly 4 GiB
        // into 0.
        front.Put(static_cast<std::uint32_t>(std::min<std::uint64_t>(modules[i].size, 0xFFFFFFFFu)));
        front.Put(static_cast<std::uint32_t>(0)); // checksum
        front.Put(static_cast<std::uint32_t>(0)); // time stamp
        front.Put(names[i]);
        for (int word = 0; word < 13; ++word) // version information: none
            front.Put(static_cast<std::uint32_t>(0));
        front.Put(codeViews[i]);
        front.Put(Location{}); // misc record
        front.Put(static_cast<std::uint64_t>(0));
        front.Put(static_cast<std::uint64_t>(0));
    }
    moduleList.size = front.Rva() - moduleList.rva;
    entries.push_back({ ModuleListStream, moduleList });

    if (haveException) {
        Location contextLocation;
        for (const auto& thread : threads)
            if (thread.id == m_threadId)
                contextLocation = thread.contextLocation;
        // The failing thread was not among those listed, so its context is not in the front yet.
        // It is added here, before the exception record begins, as nothing may be appended in the
        // middle of a record.
        if (!contextLocation.size) {
            front.Align();
            contextLocation = front.Bytes(&exceptionContext, sizeof exceptionContext);
        }
        front.Align();
        Location exception{ 0, front.Rva() };
        front.Put(static_cast<std::uint32_t>(m_threadId));
        front.Put(static_cast<std::uint32_t>(0));
        front.Bytes(&record, sizeof record);
        front.Put(contextLocation);
        exception.size = front.Rva() - exception.rva;
        entries.push_back({ ExceptionStream, exception });
    }

    Location systemInfo;
    PutSystemInfo(front, systemInfo);
    entries.push_back({ SystemInfoStream, systemInfo });

    front.Align();
    Location misc{ 0, front.Rva() };
    // The record's own size: six 32-bit words, this one included.
    front.Put(static_cast<std::uint32_t>(24));
    front.Put(static_cast<std::uint32_t>(1)); // the process id is valid
    front.Put(static_cast<std::uint32_t>(m_process.ProcessId()));
    for (int i = 0; i < 3; ++i)
        front.Put(static_cast<std::uint32_t>(0));
    misc.size = front.Rva() - misc.rva;
    entries.push_back({ MiscInfoStream, misc });

    front.Align();
    entries.push_back(
        { LinuxProcStatusStream, front.Bytes(status.constData(), static_cast<std::size_t>(status.size())) });
    front.Align();
    entries.push_back({ LinuxMapsStream, front.Bytes(maps.constData(), static_cast<std::size_t>(maps.size())) });

    front.Align();
    // A normal dump lists the thread stacks, which are already in the front, so they are referred
    // to and not stored twice.
    if (!m_fullMemory) {
        Location list{ 0, front.Rva() };
        // The count precedes the rows, so it is worked out beforehand with the same condition as
        // the loop that writes them.
        std::uint32_t count = 0;
        for (const auto& thread : threads)
            count += thread.stackLocation.size ? 1 : 0;
        front.Put(count);
        for (const auto& thread : threads)
            if (thread.stackLocation.size) {
                front.Put(thread.stackStart);
                front.Put(thread.stackLocation);
            }
        list.size = front.Rva() - list.rva;
        entries.push_back({ MemoryListStream, list });
    } else {
        // The full-memory list comes last: its data follows the front directly.
        Location list{ 0, front.Rva() };
        // Where the memory bytes will begin: behind the 16-byte head and 16 bytes per range. At
        // RVA 5000 with 3 ranges that is 5064, the final size of the front, so nothing may be
        // appended after this list.
        const std::uint64_t baseRva = front.Rva() + 16 + 16 * memory.size();
        front.Put(static_cast<std::uint64_t>(memory.size()));
        front.Put(baseRva);
        for (const auto& range : memory) {
            front.Put(range.first);
            // The rows hold no offsets. A reader adds up the sizes before a range, so the copy
            // loop must keep this order and write each range at its full size.
            front.Put(range.second - range.first);
        }
        list.size = front.Rva() - list.rva;
        entries.push_back({ Memory64ListStream, list });
    }

    QByteArray bytes = front.Data();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t values[3] = { entries[i].type, entries[i].location.size, entries[i].location.rva };
        // Row i lies at directory + 12 * i, so the third starts at 32 + 24 = 56.
        std::memcpy(bytes.data() + directory + i * 12, values, sizeof values);
    }
    bool written = WriteAll(file, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::vector<char> chunk(1024 * 1024);
    for (const auto& range : memory) {
        // A range of 2.5 MiB is copied as 1, 1 and 0.5 MiB. After a failed write nothing more is
        // read or written.
        for (std::uint64_t at = range.first; written && at < range.second; at += chunk.size()) {
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), range.second - at));
            m_process.ReadAvailable(at, chunk.data(), size);
            written = WriteAll(file, chunk.data(), size);
        }
    }
    // Not earlier, because a full dump still reads the process's memory in the loop above.
    m_process.ResumeThreads();
    return written;
}
