/*
 * Keeps one process-wide table from case-folded name to number, filled on demand under a lock.
 */
#include "platform/RegisteredMessages.h"

#include <map>
#include <mutex>

unsigned RegisterWindowMessage(const QString& name)
{
    constexpr unsigned kFirst = 0xC000;
    constexpr unsigned kLast = 0xFFFF;
    if (name.isEmpty())
        return 0;
    static std::mutex lock;
    static std::map<QString, unsigned> numbers;
    std::lock_guard<std::mutex> guard(lock);
    // Names compare without regard to case, as the window system's do.
    const QString key = name.toCaseFolded();
    const auto found = numbers.find(key);
    if (found != numbers.end())
        return found->second;
    // Entries are never removed, so the table's size gives the next free number: 0xC000 for the
    // first name, 0xC001 for the second.
    const unsigned next = kFirst + unsigned(numbers.size());
    if (next > kLast)
        return 0;
    numbers.emplace(key, next);
    return next;
}
