/*
 * Hands out zero-filled blocks with a header in front that records the usable size. Callers hold
 * the address just past the header, and resizing and freeing step back over it, so these functions
 * must not be mixed with plain malloc and free.
 */
#include "qorcore/foundation/ZeroedBlocks.h"

#include <cstdlib>
#include <cstring>

namespace {

struct ZeroedHeader
{
    std::size_t size;
    // Brings the header to 16 bytes where size_t has 8, so the caller's part keeps the alignment
    // calloc gave.
    std::size_t pad;
};

} // namespace

void* AllocZeroed(int size)
{
    if (size < 0)
        return nullptr;
    auto* header = static_cast<ZeroedHeader*>(std::calloc(1, sizeof(ZeroedHeader) + std::size_t(size)));
    if (!header)
        return nullptr;
    header->size = std::size_t(size);
    return header + 1;
}

void* ReallocZeroed(void* block, int size)
{
    if (!block)
        return nullptr;
    ZeroedHeader* header = static_cast<ZeroedHeader*>(block) - 1;
    if (size <= 0) {
        std::free(header);
        return nullptr;
    }
    const std::size_t old = header->size;
    auto* grown = static_cast<ZeroedHeader*>(std::realloc(header, sizeof(ZeroedHeader) + std::size_t(size)));
    if (!grown)
        return nullptr;
    // realloc leaves added bytes undefined. Growing from 8 to 20 clears bytes 8 to 19; shrinking
    // clears nothing.
    if (std::size_t(size) > old)
        std::memset(reinterpret_cast<char*>(grown + 1) + old, 0, std::size_t(size) - old);
    grown->size = std::size_t(size);
    return grown + 1;
}

void FreeZeroed(void* block)
{
    if (block)
        std::free(static_cast<ZeroedHeader*>(block) - 1);
}
