/*
 * Turns the bytes of a minidump into a plain struct that tests can compare field by field. Parse
 * reads the header, then the directory into a map from stream type to size and position, and only
 * then looks up the streams it knows, so their order in the file does not matter. Reads go through
 * a bounds-checked copy that leaves its target unchanged when the bytes run out. A stream that is
 * absent leaves its fields at their defaults; a failed structural check ends parsing with an error
 * text.
 */
#pragma once
// Reads back what the tests check in a dump: header, stream directory, exception stream, thread list, process id
// and module names, each located through the directory as any minidump reader would.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

struct ParsedDump
{
    // Set only at the very end of Parse. After a failure it stays false, error says why, and
    // fields read before that point keep their values.
    bool ok = false;
    QString error;
    std::uint32_t signature = 0, version = 0, streamCount = 0, directoryRva = 0;
    std::uint64_t flags = 0;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams;   // type -> (size, rva)
    std::vector<std::uint32_t> threadIds;
    std::map<std::uint32_t, std::uint32_t> threadContextRva;
    // True only if stream 6 exists and is exactly 168 bytes long.
    bool hasException = false;
    std::uint32_t exceptionThread = 0, exceptionCode = 0, exceptionContextRva = 0;
    std::uint64_t exceptionAddress = 0;
    std::uint32_t processId = 0;
    QStringList modules;
    std::uint16_t processorArchitecture = 0;
    std::uint32_t platformId = 0;
    // Filled from stream 5 and stream 9 alike, in file order and without merging ranges.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> memory;   // (start, size) of the memory list(s)
    std::uint64_t memory64End = 0;                                 // where the full-memory data ends
    std::uint64_t exceptionStackPointer = 0;

    // Ranges are half open: start 0x1000 with size 0x10 covers 0x100F but not 0x1010. An empty
    // range covers nothing.
    bool HasMemoryAt(std::uint64_t address) const
    {
        for (const auto& [start, size] : memory)
            if (address >= start && address < start + size)
                return true;
        return false;
    }
};

namespace dumptest {
// Copies with memcpy because an offset in the file need not be aligned for T. T may also be an
// array: the directory entry of three 32-bit numbers is read as one 12-byte value. Numbers are
// taken in the host's byte order.
template <typename T>
bool At(const QByteArray& bytes, std::uint64_t offset, T& value)
{
    if (offset + sizeof(T) > static_cast<std::uint64_t>(bytes.size()))
        return false;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return true;
}

// The string is stored as a 32-bit length in bytes followed by UTF-16 text, so a length of 8
// yields four code units. A length that would run past the end gives a null string.
inline QString StringAt(const QByteArray& bytes, std::uint32_t rva)
{
    std::uint32_t length = 0;
    if (!At(bytes, rva, length) || rva + 4ULL + length > static_cast<std::uint64_t>(bytes.size()))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + rva + 4), length / 2);
}

inline ParsedDump Parse(const QByteArray& bytes)
{
    ParsedDump dump;
    // Returns a copy of the dump as filled so far, with the reason added.
    auto fail = [&](const char* why) { dump.error = QString::fromLatin1(why); return dump; };
    // The flags are eight bytes at offset 24, so fewer than 32 bytes in total count as a short
    // header.
    if (!At(bytes, 0, dump.signature) || !At(bytes, 4, dump.version) || !At(bytes, 8, dump.streamCount)
        || !At(bytes, 12, dump.directoryRva) || !At(bytes, 24, dump.flags))
        return fail("short header");
    for (std::uint32_t i = 0; i < dump.streamCount; ++i) {
        std::uint32_t entry[3];
        // An entry is 12 bytes: type, size, position. Entry 2 therefore starts 24 bytes after the
        // directory's beginning.
        if (!At(bytes, dump.directoryRva + i * 12ULL, entry))
            return fail("short directory");
        // Added in 64 bits: a size of 0xFFFFFFFF at position 1 would wrap to 0 in 32 bits and
        // pass.
        if (entry[2] + static_cast<std::uint64_t>(entry[1]) > static_cast<std::uint64_t>(bytes.size()))
            return fail("stream outside the file");
        // The map holds one entry per type, so a second one would silently replace the first.
        if (dump.streams.count(entry[0]))
            return fail("stream type twice");
        dump.streams[entry[0]] = {entry[1], entry[2]};
    }
    if (auto it = dump.streams.find(3); it != dump.streams.end()) {
        std::uint32_t count = 0;
        At(bytes, it->second.second, count);
        // A count, then 48 bytes per thread: two threads need 100 bytes. A longer stream is
        // accepted.
        if (4ULL + count * 48ULL > it->second.first)
            return fail("thread list larger than its stream");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = it->second.second + 4ULL + i * 48ULL;
            std::uint32_t id = 0, contextRva = 0;
            At(bytes, at, id);
            // The context's position is the last four bytes of the 48-byte entry.
            At(bytes, at + 44, contextRva);
            dump.threadIds.push_back(id);
            dump.threadContextRva[id] = contextRva;
        }
    }
    if (auto it = dump.streams.find(6); it != dump.streams.end()) {
        const std::uint32_t rva = it->second.second;
        dump.hasException = it->second.first == 168;
        At(bytes, rva, dump.exceptionThread);
        // The exception record starts 8 bytes into the stream, after the thread id and four bytes
        // that are not read.
        At(bytes, rva + 8, dump.exceptionCode);
        At(bytes, rva + 8 + 16, dump.exceptionAddress);
        // Behind the 152-byte record come the context's size and then its position, at 8 + 152 + 4
        // = 164, the last four bytes of the 168.
        At(bytes, rva + 8 + 152 + 4, dump.exceptionContextRva);
    }
    if (auto it = dump.streams.find(15); it != dump.streams.end())
        At(bytes, it->second.second + 8, dump.processId);
    if (auto it = dump.streams.find(4); it != dump.streams.end()) {
        std::uint32_t count = 0;
        At(bytes, it->second.second, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t nameRva = 0;
            // Module entries are 108 bytes apart, and offset 20 in each holds the position of the
            // name, not the name itself.
            At(bytes, it->second.second + 4ULL + i * 108ULL + 20, nameRva);
            dump.modules << StringAt(bytes, nameRva);
        }
    }
    if (auto it = dump.streams.find(7); it != dump.streams.end()) {
        At(bytes, it->second.second, dump.processorArchitecture);
        At(bytes, it->second.second + 20, dump.platformId);
    }
    // Has to follow the block for stream 6, which supplies the context's position.
    if (dump.hasException)
        At(bytes, dump.exceptionContextRva + 0x98ULL, dump.exceptionStackPointer);
    if (auto it = dump.streams.find(5); it != dump.streams.end()) {
        std::uint32_t count = 0;
        At(bytes, it->second.second, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t start = 0;
            std::uint32_t size = 0, rva = 0;
            // A descriptor is 16 bytes: a 64-bit start address, then a 32-bit size and a 32-bit
            // position of the data.
            const std::uint64_t at = it->second.second + 4ULL + i * 16ULL;
            At(bytes, at, start);
            At(bytes, at + 8, size);
            At(bytes, at + 12, rva);
            if (rva + static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(bytes.size()))
                return fail("memory outside the file");
            dump.memory.emplace_back(start, size);
        }
    }
    // Here the ranges carry no position of their own. Their data lies back to back from base, so
    // the end is base plus the sizes: base 0x1000 with ranges of 0x2000 and 0x1000 ends at 0x4000.
    if (auto it = dump.streams.find(9); it != dump.streams.end()) {
        std::uint64_t count = 0, base = 0;
        At(bytes, it->second.second, count);
        At(bytes, it->second.second + 8, base);
        if (16 + count * 16 > it->second.first)
            return fail("memory list larger than its stream");
        dump.memory64End = base;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t start = 0, size = 0;
            At(bytes, it->second.second + 16 + i * 16, start);
            At(bytes, it->second.second + 24 + i * 16, size);
            dump.memory.emplace_back(start, size);
            dump.memory64End += size;
        }
    }
    dump.ok = true;
    return dump;
}
} // namespace dumptest
